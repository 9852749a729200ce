#!/usr/bin/env bash
# The library's main job, end to end: builds Tavrin.dll and tavrin-find.exe,
# attaches two simulated modems to COM2 and COM5 of a private Wine prefix,
# and lets tavrin-find, under Wine, tell on which port each one is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "building Tavrin.dll and tavrin-find.exe ..."
cmake --preset windows-x86 >/dev/null && cmake --build --preset windows-x86 >/dev/null
cmake --preset e2e >/dev/null && cmake --build --preset e2e --target modem_sim >/dev/null
export E2E_BIN=$PWD/build/windows-x86 E2E_SIM=$PWD/build/e2e/modem_sim
export E2E_ROOT=$PWD/build/e2e/demo
mkdir -p "$E2E_ROOT"
source tests/e2e/lib.sh
if [ ! -d "$E2E_TEMPLATE" ]; then
  echo "making a private Wine prefix ..."
  e2e_make_template
fi
e2e_begin demo "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=modem:Zoom 3095 USB Mini Modem,echo"
echo "simulated modems: COM2 says 'ACME V.92 Data/Fax Modem ACME56K', COM5 says 'Zoom 3095 USB Mini Modem'"
for name in '*ACME56K' 'USB\Zoom 3095'; do
  echo
  echo "> tavrin-find \"$name\""
  (cd "$E2E_WORK/bin" && wine tavrin-find.exe "$name" 2>&1) | tr -d '\r'
done
e2e_end
