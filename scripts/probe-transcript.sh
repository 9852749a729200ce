#!/usr/bin/env bash
# The tavrin-probe transcript of docs/diagnosing.md, made anew from the current tool:
# under Wine, a modem on COM2, a device answering ERROR on COM5, a modem on
# COM12 and COM1, COM3, COM4 and COM6 to COM9 set to no device.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/e2e/standalone.sh transcript >/dev/null
e2e_begin transcript "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=error:Zoom 3095" \
  "12=modem:Zoom 3095 USB Mini Modem" >/dev/null
(cd "$E2E_WORK/bin" && wine tavrin-probe.exe "*Zoom 3095" 0 2>&1) | tr -d '\r' || true
e2e_end
