#!/usr/bin/env bash
# A program dies in the middle of COM1's dialogue while another program,
# with a copy of its own, waits for COM1's lock. The lock is abandoned
# before the dead program's exit notification has put the port back, and
# its last command's reply is still on its way: the second program must
# still find the modem, with a dialogue of its own that is not one reply
# behind.
source "$(dirname "$0")/lib.sh"
# Replies after 2 s: the first program's AT goes out 1.5 s after its load,
# it exits at 3 s, and the reply arrives at 3.5 s, during the second
# program's pause. The second starts once the first's AT has gone out, so
# that the first surely holds COM1, and waits for COM1's lock when the
# first dies.
e2e_begin exit_hands_over "1=modem:ABC123,delay=2000"
mkdir "$E2E_WORK/bin2"
cp "$E2E_BIN/Tavrin.dll" "$E2E_BIN/e2e_client.exe" "$E2E_WORK/bin2/"
(cd "$E2E_WORK/bin" && exec wine e2e_client.exe exit 3000) >"$E2E_WORK/first.raw" 2>/dev/null &
first=$!
first_command_arrived() { [ -n "$(e2e_commands 1)" ]; }
e2e_wait_for "the first program's AT on COM1" first_command_arrived || true
(cd "$E2E_WORK/bin2" && exec wine e2e_client.exe lookup ABC123 0) >"$E2E_WORK/second.raw" 2>/dev/null ||
  e2e_fail "second client exited with $?"
wait "$first" || e2e_fail "first client exited with $?"
tr -d '\r' <"$E2E_WORK/first.raw" >"$E2E_WORK/first"
tr -d '\r' <"$E2E_WORK/second.raw" >"$E2E_WORK/second"
e2e_stop_sim

e2e_expect_line '^exiting_ms ' "$E2E_WORK/first"
e2e_expect_line '^lookup ABC123 0 port 1 ' "$E2E_WORK/second"
e2e_expect_commands 1 'AT AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
