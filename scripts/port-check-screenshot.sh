#!/usr/bin/env bash
# docs/images/port-check.png, the README's picture of Tavrin Port Check,
# made from the real program under Xvfb and Wine: a modem on COM2, a device
# answering ERROR on COM5, COM12 present, the other ports set to no device.
# Usage: port-check-screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/images/port-check.png}
source tests/e2e/standalone.sh screenshot >/dev/null
source tests/e2e/display.sh
# The display first: Wine's first start in the prefix decides where its
# windows go.
e2e_start_display
e2e_begin screenshot "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=error:Zoom 3095" \
  "12=modem:Zoom 3095 USB Mini Modem" >/dev/null
(cd "$E2E_WORK/bin" && wine tavrin-check.exe) >/dev/null 2>&1 &
check=$!
# The test's reader waits for the probe to end and selects COM5, whose text
# then shows; the picture is taken while it holds.
e2e_read_check_window "$E2E_WORK/reader" 4 3000 "$output" || true
kill "$check" 2>/dev/null || true
e2e_end
e2e_stop_display
echo "wrote $output"
