#!/usr/bin/env bash
# The library's main job, end to end: builds Tavrin.dll and tavrin-find.exe,
# attaches two simulated modems to COM2 and COM5 of a private Wine prefix,
# and lets tavrin-find, under Wine, tell on which port each one is.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "building Tavrin.dll, tavrin-find.exe and the modem simulator; readying Wine ..."
TAVRIN_DEPS=--demo source tests/e2e/standalone.sh demo
e2e_begin demo "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=modem:Zoom 3095 USB Mini Modem,echo"
echo "simulated modems: COM2 says 'ACME V.92 Data/Fax Modem ACME56K', COM5 says 'Zoom 3095 USB Mini Modem'"
for name in '*ACME56K' 'USB\Zoom 3095'; do
  echo
  echo "> tavrin-find \"$name\""
  (cd "$E2E_WORK/bin" && wine tavrin-find.exe "$name" 2>&1) | tr -d '\r'
done
e2e_end
