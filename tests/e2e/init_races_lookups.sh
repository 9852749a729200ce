#!/usr/bin/env bash
# A program loads the library and at once starts eight lookup threads while
# its main thread calls Init, in twelve prefixes at once, so that threads
# start late as on a loaded machine. No lookup may answer from a list that
# no scan has written yet.
source "$(dirname "$0")/lib.sh"
runs=12
pids=()
for run in $(seq 1 "$runs"); do
  (
    e2e_begin "init_races_lookups_$run" 3=modem:ABC123 5=modem:ABC123
    e2e_client "$E2E_WORK/out" threads ABC123 0 0 0 0 0 0 0 0 0 || e2e_fail "client exited with $?"
    e2e_stop_sim
    e2e_expect_line '^init 0$' "$E2E_WORK/out"
    wrong=$(awk '$1 == "thread" && !(($4 == 0 && $8 == 3) || ($4 == 1 && $8 == 5))' "$E2E_WORK/out")
    [ -z "$wrong" ] || e2e_fail "run $run, wrong answers: $(echo $wrong)"
    lookups=$(grep -c '^thread ' "$E2E_WORK/out" || true)
    [ "$lookups" = 8 ] || e2e_fail "run $run: $lookups lookups answered, expected 8"
    e2e_expect_settings
    [ "$e2e_failures" -eq 0 ]
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || e2e_fail "a run failed"; done
[ "$e2e_failures" -eq 0 ] || exit 1
echo "scenario passed"
