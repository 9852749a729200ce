#!/usr/bin/env bash
# Measures the shipped DLL under Wine against simulated modems and prints:
#   - the scan's wall time against its floor (9 x 1500 ms plus the modems'
#     reply delays), and the overhead over that floor;
#   - how soon after a reply's last byte the next command follows, as the
#     simulator sees it (the read's reaction time);
#   - the CPU time of the scan: the client's, less an idle client's that
#     lives as long;
#   - how long LoadLibraryA takes, beside a DLL that imports the same system
#     DLLs and does nothing.
# A benchmark, not a test: it reports and does not judge.
# Usage: bench/scan_under_wine.sh [x86|x64]   (without an argument, both, x86
# first; the 64-bit DLL runs in a 64-bit prefix)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  bash "$0" x86
  echo
  exec bash "$0" x64
fi
arch=$1
source tests/e2e/standalone.sh bench "$arch"

# Three modems whose reply delays are no multiples of the 5 ms poll, so that
# replies land anywhere in a poll interval: 0 ms (a device that answers at
# once waits for the next poll), 7 ms and 23 ms before each reply.
delay_a=0
delay_b=7
delay_c=23
floor_ms=$((9 * 1500 + 3 * (delay_a + delay_b + delay_c)))
e2e_begin scan "2=modem:BENCH-A,delay=$delay_a" "5=modem:BENCH-B,echo,delay=$delay_b" \
  "8=modem:BENCH-C,delay=$delay_c"
e2e_client "$E2E_ROOT/scan.out" lookup BENCH-C 0 &
scan=$!
e2e_client "$E2E_ROOT/idle.out" idle 13800
wait "$scan"
e2e_stop_sim
wall_us=$(awk '$1 == "lookup" { print $9 }' "$E2E_ROOT/scan.out")
load_us=$(e2e_value load_us "$E2E_ROOT/scan.out")
scan_cpu=$(e2e_value cpu_ms "$E2E_ROOT/scan.out")
idle_cpu=$(e2e_value cpu_ms "$E2E_ROOT/idle.out")
# From the last byte of one reply to the first byte of the next command.
reactions=$(awk '$1 == "tx" { last[$2] = $3 }
                 $1 == "rx" && ($2 in last) { print $3 - last[$2]; delete last[$2] }' "$E2E_WORK/sim.log")

# LoadLibraryA, five fresh processes each, with no ports at all.
e2e_begin load
load_times() {
  for _ in 1 2 3 4 5; do
    e2e_client "$E2E_ROOT/load.out" loadtime "$1"
    e2e_value load_us "$E2E_ROOT/load.out"
  done | sort -n | sed -n 3p
}
tavrin_load=$(load_times Tavrin.dll)
null_load=$(load_times NullDll.dll)
e2e_end

awk -v wall="$wall_us" -v floor="$floor_ms" -v scpu="$scan_cpu" -v icpu="$idle_cpu" \
  -v tl="$tavrin_load" -v nl="$null_load" -v ll="$load_us" -v reactions="$(echo $reactions)" '
BEGIN {
  wall_ms = wall / 1000
  printf "scan wall time      %.1f ms, floor %d ms, overhead %.1f ms = %.2f%% (target < 0.6%%)\n", \
    wall_ms, floor, wall_ms - floor, 100 * (wall_ms - floor) / floor
  n = split(reactions, r, " "); max = 0; sum = 0
  for (i = 1; i <= n; i++) { sum += r[i]; if (r[i] > max) max = r[i] }
  printf "read reaction       mean %.1f ms, max %d ms over the %d replies a command followed (target: within one 5 ms poll)\n", \
    sum / n, max, n
  printf "scan CPU time       %.1f ms less idle %.1f ms = %.1f ms = %.2f%% of the wall time (target < 0.5%%)\n", \
    scpu, icpu, scpu - icpu, 100 * (scpu - icpu) / wall_ms
  printf "LoadLibraryA        Tavrin.dll %d us, a DLL that does nothing %d us (median of 5); in the scan run %d us\n", \
    tl, nl, ll
}'
echo "architecture: $arch DLL in a $E2E_WINEARCH prefix"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(wine --version)"
