#!/usr/bin/env bash
# Four processes load the library at the same moment: the shared words let
# exactly one of them start a scan, so the modem hears the dialogue once,
# one process finds it and the other three answer 0 without waiting. Wine
# starts them a few milliseconds apart at best, so the instant race of two
# attaches is the host test's to prove.
source "$(dirname "$0")/lib.sh"
e2e_begin loads_at_once "2=modem:ABC123"
pids=()
for n in 1 2 3 4; do
  e2e_client "$E2E_WORK/client$n" lookup ABC123 0 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || e2e_fail "a client exited with $?"; done
e2e_stop_sim

found=$(cat "$E2E_WORK"/client? | grep -c '^lookup ABC123 0 port 2 ' || true)
none=$(cat "$E2E_WORK"/client? | grep -c '^lookup ABC123 0 port 0 ' || true)
[ "$found" = 1 ] && [ "$none" = 3 ] ||
  e2e_fail "$found processes found the modem and $none answered 0, expected 1 and 3"
e2e_expect_commands 2 'AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
