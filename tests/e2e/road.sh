#!/usr/bin/env bash
# The road of one lookup: a modem on COM2 and a client asking for *ABC123.
source "$(dirname "$0")/lib.sh"
e2e_begin road "2=modem:Tavrin test modem ABC123 v1.0"
e2e_client "$E2E_WORK/out" lookup '*ABC123' 0 1 || e2e_fail "client exited with $?"
e2e_stop_sim

e2e_expect_line '^ordinals_match 1$' "$E2E_WORK/out"
e2e_expect_line '^lookup \*ABC123 0 port 2 ' "$E2E_WORK/out"
e2e_expect_line '^lookup \*ABC123 1 port 0 ' "$E2E_WORK/out"
answered=$(awk '$1 == "lookup" && $3 == 0 { print $7 }' "$E2E_WORK/out")
[ "${answered:-0}" -ge 13500 ] || e2e_fail "the first lookup answered after ${answered:-?} ms, before the scan could end"
e2e_expect_commands 2 'AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
