#!/usr/bin/env bash
# tavrin-probe stopped by Ctrl+C in the middle of a port's dialogue: it sends
# nothing more, puts the port back as found and ends at once.
source "$(dirname "$0")/lib.sh"
# The modem answers 3 s after each command: 4 s in, the probe is waiting for
# the reply to AT, with the port at the probe's settings.
e2e_begin probe_interrupted "2=modem:ACME56K,delay=3000"
e2e_probe_waiting_on_com2
interrupted_at=$(date +%s%N)
kill -INT "$probe"
status=0
wait "$probe" || status=$?
ended_ms=$((($(date +%s%N) - interrupted_at) / 1000000))
[ "$status" != 0 ] || e2e_fail "tavrin-probe exited with 0 after Ctrl+C"
[ "$ended_ms" -lt 3000 ] || e2e_fail "tavrin-probe took $ended_ms ms to end after Ctrl+C"
e2e_stop_sim
e2e_expect_commands 2 "AT "
e2e_expect_settings
e2e_finish
