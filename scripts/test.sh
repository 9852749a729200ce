#!/usr/bin/env bash
# Builds everything and runs every test: the host unit tests, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the binary contract,
# installed kit and release package of the 32-bit and the 64-bit DLL, both
# under Wine against simulated modems (the 32-bit one in a 32-bit prefix and,
# through WOW64, in the 64-bit one), and bounded fuzzing runs.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
passed=0
failed=0
# run_preset PRESET [CTEST_JOBS]
run_preset() {
  local preset=$1 test_jobs=${2:-$jobs}
  echo "=== $preset"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    echo "build of $preset failed"
    failed=$((failed + 1))
    return
  fi
  local log
  log=$(mktemp)
  ctest --preset "$preset" -j "$test_jobs" 2>&1 | tee "$log"
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  rm -f "$log"
  if [ -z "$summary" ]; then
    echo "ctest for $preset reported nothing"
    failed=$((failed + 1))
    return
  fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

run_preset host
run_preset host-sanitize
run_preset windows-x86
run_preset windows-x64
# The scenarios spend their time waiting on the scan's pauses, not on the
# processor: more of them at once than there are cores.
run_preset e2e 10
run_preset e2e-x64 10
run_preset fuzz

echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
