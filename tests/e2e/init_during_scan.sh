#!/usr/bin/env bash
# Init while the load-time scan runs, with lookups from eight threads before
# and during the Init scan: one scan at a time, and every lookup right.
source "$(dirname "$0")/lib.sh"
e2e_begin init_during_scan 3=modem:ABC123 5=modem:ABC123
# Init after 3 s; lookups at 0 to 10 s (the first scan) and 17 to 27 s (the
# Init scan, which starts when the first ends at about 13.5 s).
e2e_client "$E2E_WORK/out" threads ABC123 3000 0 1000 5000 10000 17000 20000 24000 27000 ||
  e2e_fail "client exited with $?"
e2e_stop_sim

e2e_expect_line '^init 0$' "$E2E_WORK/out"
lookups=$(grep -c '^thread ' "$E2E_WORK/out" || true)
[ "$lookups" = 8 ] || e2e_fail "$lookups lookups answered, expected 8"
wrong=$(awk '$1 == "thread" && !(($4 == 0 && $8 == 3) || ($4 == 1 && $8 == 5))' "$E2E_WORK/out")
[ -z "$wrong" ] || e2e_fail "wrong answers: $wrong"
e2e_expect_commands 3 'AT AT&F2 ATI92 AT AT&F2 ATI92 '
e2e_expect_commands 5 'AT AT&F2 ATI92 AT AT&F2 ATI92 '
# The scans never overlapped: the second began after the first had ended.
order=$(awk '$1 == "rx" && $5 == "AT" { printf "%s ", $2 }' "$E2E_WORK/sim.log")
[ "$order" = "3 5 3 5 " ] || e2e_fail "the scans overlapped: AT went to ports $order"
e2e_expect_settings
e2e_finish
