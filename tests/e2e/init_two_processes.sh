#!/usr/bin/env bash
# Two processes call Init: the first claims the flag one second after loading,
# while its own load-time scan still runs, and scans once that one is done;
# the second loads later, gets no scan of its own, and its Init returns 1 at
# once without touching a port.
source "$(dirname "$0")/lib.sh"
e2e_begin init_two_processes "2=modem:ABC123"
e2e_client "$E2E_WORK/first" init 1000 &
first=$!
sleep 3
e2e_client "$E2E_WORK/second" init 0 || e2e_fail "second client exited with $?"
wait "$first" || e2e_fail "first client exited with $?"
e2e_stop_sim

e2e_expect_line '^init 0 ' "$E2E_WORK/first"
e2e_expect_line '^init 1 ' "$E2E_WORK/second"
ended=$(awk '$1 == "init" { print $6 }' "$E2E_WORK/first")
# Its own load-time scan and then the Init scan, 13.5 s each at least.
[ "${ended:-0}" -ge 27000 ] || e2e_fail "the first Init ended after ${ended:-?} ms, before two scans could"
took=$(awk '$1 == "init" { print $6 - $4 }' "$E2E_WORK/second")
[ "${took:-99999}" -lt 1000 ] || e2e_fail "the second Init took ${took:-?} ms"
# Both dialogues are the first process's: the second sent nothing.
e2e_expect_commands 2 'AT AT&F2 ATI92 AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
