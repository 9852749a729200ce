#!/usr/bin/env bash
# The pictures of Tavrin Port Check, made from the real program under Xvfb
# and Wine: a modem on COM2, a modem without ATI92 on COM5, a GPS receiver
# on COM7, COM12 present, the other ports set to no device, and COM5
# selected.
#   port-check.png        English, at 96 DPI (the README's and diagnosing.md's)
#   port-check-de.png     German, with another program holding a Tavrin.dll
#                         (docs/translating.md's)
#   port-check-144dpi.png English at 144 DPI (150 %)
# Usage: port-check-screenshot.sh [FOLDER]   (default docs/images)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs/images}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
source tests/e2e/standalone.sh screenshot >/dev/null
source tests/e2e/display.sh
# The display first: Wine's first start in the prefix decides where its
# windows go.
e2e_start_display

# picture NAME LANG DPI HOLDER(yes|no)
picture() {
  e2e_begin "screenshot-$1" "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=noid:Zoom 3095" \
    "7=nmea" "12=modem:Zoom 3095 USB Mini Modem" >/dev/null
  [ "$3" = 96 ] || e2e_set_dpi "$3"
  local holder=
  if [ "$4" = yes ]; then
    (cd "$E2E_WORK/bin" && wine e2e_client.exe exit 120000) >/dev/null 2>&1 &
    holder=$!
    sleep 2
  fi
  (cd "$E2E_WORK/bin" && LANG=$2 wine tavrin-check.exe) >/dev/null 2>&1 &
  local check=$!
  # The reader waits for the probe to end and selects COM5, the modem that
  # refuses ATI92, whose text then shows; the picture is taken while it
  # holds.
  e2e_read_check_window "$E2E_WORK/reader" 4 3000 "$folder/$1.png" || true
  kill "$check" 2>/dev/null || true
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  e2e_end
  echo "wrote $folder/$1.png"
}

picture port-check en_US.UTF-8 96 no
picture port-check-de de_DE.UTF-8 96 yes
picture port-check-144dpi en_US.UTF-8 144 no
e2e_stop_display
