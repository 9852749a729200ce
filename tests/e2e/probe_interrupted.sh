#!/usr/bin/env bash
# tavrin-probe stopped by Ctrl+C in the middle of a port's dialogue: it sends
# nothing more, puts the port back as found and ends at once.
source "$(dirname "$0")/lib.sh"
# The modem answers 3 s after each command: 4 s in, the probe is waiting for
# the reply to AT, with the port at the probe's settings.
e2e_begin probe_interrupted "2=modem:ACME56K,delay=3000"
# Wine turns a SIGINT into Ctrl+C for the process that gets it. Debian's
# wine, the 32-bit loader, starts a 64-bit program as a process of its own
# behind start.exe, which would get the signal instead: the 64-bit loader
# runs it as itself.
loader=wine
[ "$WINEARCH" != win64 ] || loader=/usr/lib/wine/wine64
(cd "$E2E_WORK/bin" && exec "$loader" tavrin-probe.exe --port 2) >"$E2E_WORK/out" 2>&1 &
probe=$!
e2e_wait_for "the AT on COM2" grep -q '^rx 2 .* AT ' "$E2E_WORK/sim.log"
sleep 1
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
