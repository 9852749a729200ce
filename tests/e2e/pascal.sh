#!/usr/bin/env bash
# A Free Pascal program for 64-bit Windows that uses bindings/Tavrin.pas,
# built with Debian's fpc, finds the modem through the 64-bit DLL.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../bindings/fpc_win64.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)
e2e_begin pascal "2=modem:ABC123"
fpc_win64_build "$E2E_ROOT/fpc-win64-rtl" "$E2E_WORK/pascal" "$here/tests/bindings/find_port.pas" \
  "$here/bindings" || e2e_fail "the Pascal program did not build"
cp "$E2E_WORK/pascal/find_port.exe" "$E2E_WORK/bin/"
(cd "$E2E_WORK/bin" && wine find_port.exe) 2>/dev/null | tr -d '\r' >"$E2E_WORK/out" ||
  e2e_fail "find_port.exe exited with $?"
e2e_stop_sim
e2e_expect_line '^port 2$' "$E2E_WORK/out"
e2e_expect_line '^index 1 0$' "$E2E_WORK/out"
e2e_expect_line '^init 0$' "$E2E_WORK/out"
e2e_expect_commands 2 'AT AT&F2 ATI92 AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
