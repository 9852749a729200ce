#!/usr/bin/env bash
# Builds everything and runs every test: the host unit tests, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the binary contract,
# installed kit and release package of the 32-bit and the 64-bit DLL, both
# under Wine against simulated modems (the 32-bit one in a 32-bit prefix and,
# through WOW64, in the 64-bit one), and bounded fuzzing runs.
#
#   bash scripts/test.sh            everything: before a change is submitted
#   bash scripts/test.sh --quick    no Wine and no fuzzing: while working
#
# --quick runs the host unit tests, plain and under the sanitizers (the
# host-built tools' tests among them), and both DLLs' binary contract.
#
# The Wine scenarios spend their time waiting on the scan's pauses, not on
# the processor, so both Wine presets and the fuzzing run side by side,
# after the tests that compute. Each preset's output is shown whole, in a
# fixed order, once it is done.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
case ${1:-} in
  "") ;;
  --quick) quick=1 ;;
  -h | --help)
    sed -n '8,9p' "$0" | sed 's/^# *//'
    exit 0
    ;;
  *)
    echo "usage: bash scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

if [ "$quick" = 1 ]; then
  bash scripts/install-deps.sh --quick || exit 1
else
  bash scripts/install-deps.sh || exit 1
fi

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0

# build PRESET: configures and builds it, its output kept for the report.
build() {
  local preset=$1
  {
    echo "=== build $preset"
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"
  } >"$logs/$preset.build" 2>&1
  echo $? >"$logs/$preset.build-status"
}

# check PRESET [CTEST_ARGUMENTS...]: runs its tests once it has built, at
# the niceness that $niceness gives (0 unless set).
check() {
  local preset=$1
  shift
  {
    echo "=== $preset"
    if [ "$(cat "$logs/$preset.build-status")" != 0 ]; then
      echo "build of $preset failed"
    else
      nice -n "${niceness:-0}" ctest --preset "$preset" "$@" 2>&1
    fi
  } >"$logs/$preset.test"
}

# Adds a preset's result to the totals and shows its output.
report() {
  local preset=$1
  if [ "$(cat "$logs/$preset.build-status")" != 0 ]; then
    cat "$logs/$preset.build"
  fi
  cat "$logs/$preset.test"
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$preset.test" | tail -n1)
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

computing=(host host-sanitize windows-x86 windows-x64)
waiting=()
[ "$quick" = 1 ] || waiting=(e2e e2e-x64 fuzz)

# run_together COMMAND...: the commands (one string each, such as
# "check host -j 4") at once, until all have ended.
run_together() {
  local pids=() command
  for command in "$@"; do
    eval "$command" &
    pids+=($!)
  done
  wait "${pids[@]}"
}

# The builds are independent of each other, but for the Wine presets, which
# run the Windows builds.
run_together "${computing[@]/#/build }"
waiting_builds=()
for preset in "${waiting[@]}"; do
  build "$preset" &
  waiting_builds+=($!)
done

if [ "$quick" = 1 ]; then
  run_together "check host -j $jobs" "check host-sanitize -j $jobs" \
    "check windows-x86 -L contract" "check windows-x64 -L contract"
else
  run_together "check host -j $jobs" "check host-sanitize -j $jobs"
  # The kit and package checks compile and link; both at once.
  run_together "check windows-x86 -j $jobs" "check windows-x64 -j $jobs"
  wait "${waiting_builds[@]}"
  # More scenarios at once than there are cores, since they mostly wait:
  # ten a preset where there are cores enough, fewer on a small machine,
  # where twenty Wine programs at once would starve the scenarios that time
  # their steps. The fuzzers compute, so they take only what the scenarios
  # leave.
  wine_jobs=10
  [ "$jobs" -ge 8 ] || wine_jobs=$((jobs * 2 > 3 ? jobs * 2 : 3))
  run_together "check e2e -j $wine_jobs" "check e2e-x64 -j $wine_jobs" \
    "niceness=19 check fuzz -j $jobs"
fi

for preset in "${computing[@]}" "${waiting[@]}"; do report "$preset"; done
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
