#!/usr/bin/env bash
# Replies that are echoed, that trickle in byte by byte, that overflow the
# reply buffer.
source "$(dirname "$0")/lib.sh"
e2e_begin replies 1=modem:ECHOING,echo 2=modem:TRICKLING,gap=12 9=long
e2e_client "$E2E_WORK/out" lookup ECHOING 0 || e2e_fail "client exited with $?"
e2e_stop_sim

e2e_expect_line '^lookup ECHOING 0 port 1 ' "$E2E_WORK/out"
e2e_expect_commands 1 'AT AT&F2 ATI92 '
e2e_expect_commands 2 'AT AT&F2 ATI92 '
e2e_expect_commands 9 'AT AT&F2 ATI92 '
e2e_expect_settings
# A second process, after the first has gone, scans afresh: the trickling
# modem's record is there too, and the overlong one left none.
e2e_begin replies-again 2=modem:TRICKLING,gap=12 9=long
e2e_client "$E2E_WORK/out" lookup TRICKLING 0 1 || e2e_fail "client exited with $?"
(cd "$E2E_WORK/bin" && wine tavrin-find.exe LLLLLLLL) >"$E2E_WORK/find.out" 2>"$E2E_WORK/find.err" &&
  e2e_fail "tavrin-find found the overlong device"
e2e_stop_sim
e2e_expect_line '^lookup TRICKLING 0 port 2 ' "$E2E_WORK/out"
e2e_expect_line '^lookup TRICKLING 1 port 0 ' "$E2E_WORK/out"
e2e_finish
