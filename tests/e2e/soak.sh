#!/usr/bin/env bash
# Many processes, each loading, scanning with and freeing a copy of its own
# twenty times, end with the handles and memory they had after the first
# cycle; and eight threads of lookups in one of them add nothing either.
source "$(dirname "$0")/lib.sh"
processes=${E2E_SOAK_PROCESSES:-12}
cycles=${E2E_SOAK_CYCLES:-20}
# Most a process's committed memory may move between its second cycle and
# its last (or between two rounds of lookups): the C library's and Wine's
# own bookkeeping, far below what a leak of a scan per cycle would add.
slack_kb=256

# expect_flat FILE KEY FROM TO LIMIT_KB: the handles equal, the memory
# within LIMIT_KB, between the lines "KEY FROM" and "KEY TO" of FILE.
expect_flat() {
  local file=$1 key=$2 from=$3 to=$4 limit=$5 a b
  a=$(awk -v k="$key" -v n="$from" '$1 == k && $2 == n { print $4, $6 }' "$file")
  b=$(awk -v k="$key" -v n="$to" '$1 == k && $2 == n { print $4, $6 }' "$file")
  [ -n "$a" ] && [ -n "$b" ] || { e2e_fail "$(basename "$file"): no '$key $from' or '$key $to' line"; return; }
  read -r handles_a kb_a <<<"$a"
  read -r handles_b kb_b <<<"$b"
  [ "$handles_a" -ge 0 ] || e2e_fail "$(basename "$file"): the handles could not be counted"
  [ "$handles_b" = "$handles_a" ] ||
    e2e_fail "$(basename "$file"): $handles_a handles after $key $from, $handles_b after $key $to"
  [ $((kb_b - kb_a)) -le "$limit" ] ||
    e2e_fail "$(basename "$file"): memory grew from $kb_a KiB after $key $from to $kb_b KiB after $key $to"
}

e2e_begin soak
# Ports that do not exist, so that each open fails at once and the lock is
# given up before the pause: the processes do not queue at the locks, and
# twenty cycles cost what twenty scans cost.
for number in 1 2 3 4 5 6 7 8 9; do echo "$number /nonexistent/tavrin-soak-com$number"; done >"$E2E_WORK/no-ports"
wineserver -w
e2e_set_ports "$WINEPREFIX" "$E2E_WORK/no-ports"
wine cmd /c exit >/dev/null 2>&1 || true
e2e_check_links "$WINEPREFIX" "$E2E_WORK/no-ports" || exit 1
pids=()
for k in $(seq "$processes"); do
  mkdir "$E2E_WORK/bin$k"
  cp "$E2E_BIN/Tavrin.dll" "$E2E_BIN/e2e_client.exe" "$E2E_WORK/bin$k/"
  (cd "$E2E_WORK/bin$k" && exec wine e2e_client.exe soak "$cycles" X 0 0) >"$E2E_WORK/out$k.raw" 2>/dev/null &
  pids+=($!)
done
for k in $(seq "$processes"); do
  wait "${pids[$((k - 1))]}" || e2e_fail "process $k exited with $?"
  tr -d '\r' <"$E2E_WORK/out$k.raw" >"$E2E_WORK/out$k"
  [ "$(grep -c '^after_cycle ' "$E2E_WORK/out$k")" = "$cycles" ] || e2e_fail "process $k ran $(grep -c '^after_cycle ' "$E2E_WORK/out$k") cycles"
  # The first cycle loads what stays for the process's life (winmm among
  # it); from then on nothing may grow.
  expect_flat "$E2E_WORK/out$k" after_cycle 1 "$cycles" 100000
  expect_flat "$E2E_WORK/out$k" after_cycle 2 "$cycles" "$slack_kb"
done
soak_work=$E2E_WORK

# Lookups by eight threads at once, after a scan that found a modem.
e2e_begin soak_lookups "2=modem:ABC123"
e2e_client "$E2E_WORK/out" soak 2 ABC123 8 100000 || e2e_fail "lookup client exited with $?"
[ "$(grep -c '^lookups 800000 answered 800000 ' "$E2E_WORK/out")" = 2 ] ||
  e2e_fail "not every lookup answered: $(grep '^lookups' "$E2E_WORK/out" | tr '\n' '|')"
expect_flat "$E2E_WORK/out" after_lookups 1 2 "$slack_kb"
before=$(awk '$1 == "before_lookups" { print $4 }' "$E2E_WORK/out")
after=$(awk '$1 == "after_lookups" && $2 == 2 { print $4 }' "$E2E_WORK/out")
[ "$before" = "$after" ] || e2e_fail "$before handles before the lookups, $after after"
e2e_stop_sim
grep -h '^after_cycle\|^lookups' "$soak_work/out1" "$E2E_WORK/out" | sed -n '1p;$p'
e2e_finish
