#!/usr/bin/env bash
# scripts/try.sh, as a developer runs it: their program under Wine with a
# simulated modem on COM3, and no other serial device anywhere in Wine.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$E2E_ROOT/${E2E_TAG:-}try_script
rm -rf "$work"
mkdir -p "$work/program" "$work/dll"
# The program in one folder, the DLL in another: --dll finds it.
cp "$E2E_BIN/tavrin-find.exe" "$E2E_BIN/tavrin-probe.exe" "$work/program/"
cp "$E2E_BIN/Tavrin.dll" "$work/dll/"
try() {
  local name=$1
  shift
  local status=0
  (cd "$work/program" && TAVRIN_TRY_DIR=$work/try bash "$here/scripts/try.sh" --arch "$WINEARCH" \
    "$@") >"$work/$name.out.raw" 2>"$work/$name.err" || status=$?
  tr -d '\r' <"$work/$name.out.raw" >"$work/$name.out"
  return "$status"
}

try find --dll "$work/dll" --port 3=modem:"ACME V.92 ACME56K" --port 5=error \
  -- tavrin-find.exe ACME56K || e2e_fail "tavrin-find under try.sh exited with $?: $(cat "$work/find.err")"
[ "$(cat "$work/find.out")" = COM3 ] || e2e_fail "tavrin-find printed [$(cat "$work/find.out")], not COM3"
e2e_expect_line '^try.sh: COM3 is simulated on /dev/pts/' "$work/find.err"
e2e_expect_line '^try.sh: COM3 received AT AT&F2 ATI92; left at baud=9600 stop=2 crtscts=0$' \
  "$work/find.err"
e2e_expect_line '^try.sh: COM5 received AT AT&F2; left at baud=9600 stop=2 crtscts=0$' "$work/find.err"
! grep -q WARNING "$work/find.err" || e2e_fail "try.sh warned: $(cat "$work/find.err")"
simulated=$(grep -c ' is simulated on ' "$work/find.err")
[ "$simulated" = 2 ] || e2e_fail "try.sh simulated $simulated ports, not 2"

# No port but COM3 had a device.
try probe --dll "$work/dll" --port 3=modem:ACME56K -- tavrin-probe.exe --json ||
  e2e_fail "tavrin-probe under try.sh exited with $?: $(cat "$work/probe.err")"
e2e_expect_line '^\{"port": "COM3", "status": "found"' "$work/probe.out"
others=$(grep -E '^\{"port": "COM[1-9]"' "$work/probe.out" | grep -v '"COM3"' |
  grep -c '"status": "found"' || true)
[ "$others" = 0 ] || e2e_fail "a port other than COM3 had a device"
# The program's own status comes back, and the usage is refused.
status=0
try usage --dll "$work/dll" -- tavrin-find.exe || status=$?
[ "$status" = 2 ] || e2e_fail "try.sh gave $status for tavrin-find's status 2"
status=0
try bad --bogus || status=$?
[ "$status" = 2 ] || e2e_fail "try.sh --bogus exited with $status"
e2e_expect_line '^usage: bash scripts/try.sh' "$work/bad.err"
# Without its Tavrin.dll, or with one it cannot load, the program cannot
# start: Wine's loader says so, and so does try.sh, in words.
mkdir -p "$work/not-a-dll"
echo "not a DLL" >"$work/not-a-dll/Tavrin.dll"
for case in missing:"$work/program" unloadable:"$work/not-a-dll"; do
  name=${case%%:*}
  status=0
  try "$name" --dll "${case#*:}" --port 3=modem:ACME56K -- tavrin-find.exe ACME56K || status=$?
  [ "$status" != 0 ] || e2e_fail "tavrin-find without a usable Tavrin.dll ($name) exited with 0"
  e2e_expect_line "^try.sh: Tavrin.dll could not be loaded: missing, or not the program's architecture" \
    "$work/$name.err"
  e2e_expect_line 'err:module:.*Tavrin\.dll' "$work/$name.err"
  # The DLL named is the program's architecture's, read from its header.
  e2e_expect_line "the program is ${WINEARCH#win}-bit: give it the $WINEARCH Tavrin\\.dll" \
    "$work/$name.err"
done
# Wine had no other COM port: every COM link of every run led to the
# simulator.
for links in "$work"/try/*/run.*/links; do
  other=$(awk '$2 !~ "^/dev/pts/"' "$links")
  [ -z "$other" ] || e2e_fail "a COM link led elsewhere than the simulator: $other"
done
[ -z "$(ls -d "$work"/try/*/run.*/prefix 2>/dev/null)" ] || e2e_fail "try.sh left a prefix behind"
[ "$e2e_failures" = 0 ] || { cat "$work"/*.err; exit 1; }
echo "scenario passed"
