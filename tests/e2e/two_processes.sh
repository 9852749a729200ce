#!/usr/bin/env bash
# A second process loads the library while the first one's scan runs: the
# shared state tells it a scan exists, it must not wait on the other
# process's thread, and no second scan starts.
source "$(dirname "$0")/lib.sh"
e2e_begin two_processes "2=modem:ABC123"
e2e_client "$E2E_WORK/first" lookup ABC123 0 &
first=$!
# The first process is loaded and its scan is at COM2, with six ports to go.
e2e_wait_for "the first process's scan on COM2" grep -q '^rx 2 ' "$E2E_WORK/sim.log"
e2e_client "$E2E_WORK/second" lookup ABC123 0 || e2e_fail "second client exited with $?"
wait "$first" || e2e_fail "first client exited with $?"
e2e_stop_sim

e2e_expect_line '^lookup ABC123 0 port 2 ' "$E2E_WORK/first"
e2e_expect_line '^lookup ABC123 0 port 0 ' "$E2E_WORK/second"
answered=$(awk '$1 == "lookup" { print $7 }' "$E2E_WORK/second")
[ "${answered:-99999}" -lt 1000 ] || e2e_fail "the second process waited ${answered:-?} ms"
# One scan only: the first process's.
e2e_expect_commands 2 'AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
