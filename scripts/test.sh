#!/usr/bin/env bash
# Builds everything and runs every test: the host unit tests, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows DLL's binary
# contract and installed kit, the DLL under Wine against simulated modems,
# and bounded fuzzing runs.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
passed=0
failed=0
run_preset() {
  local preset=$1
  echo "=== $preset"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    echo "build of $preset failed"
    failed=$((failed + 1))
    return
  fi
  local log
  log=$(mktemp)
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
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
run_preset e2e
run_preset fuzz

echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
