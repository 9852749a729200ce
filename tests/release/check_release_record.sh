#!/usr/bin/env bash
# release_record.sh: a version recorded with this commit builds, one
# recorded with another content is refused with words that say what to do,
# and one not recorded yet builds with a note.
# Usage: check_release_record.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source "$1/tests/check_fail.sh"
cd "$1"
work=$2
mkdir -p "$work"
git rev-parse -q --verify HEAD >/dev/null || { echo "not a git clone: nothing to check"; exit 0; }
head=$(git rev-parse HEAD)
# The first commit's content differs from every later one's.
first=$(git rev-list --max-parents=0 HEAD | tail -1)
printf '9.9.1 %s\n9.9.2 %s\n' "$head" "$first" >"$work/RELEASES"
run() { TAVRIN_RELEASES=$work/RELEASES bash scripts/release_record.sh "$@" >"$work/out" 2>&1; }

run 9.9.1 || fail "a version recorded with this commit was refused: $(cat "$work/out")"
if [ "$first" != "$head" ]; then
  run 9.9.2 && fail "a version recorded with another content was built: $(cat "$work/out")"
  grep -q "was released from commit $first" "$work/out" ||
    fail "the refusal does not name the recorded commit: $(cat "$work/out")"
  # From an archive of another commit: refused too.
  run 9.9.1 "$first" && fail "an archive of another commit built a recorded version"
fi
run 9.9.3 || fail "a version not recorded yet was refused: $(cat "$work/out")"
grep -q "not in RELEASES yet" "$work/out" || fail "no note for a version not recorded: $(cat "$work/out")"
[ "$failures" = 0 ] || exit 1
echo "release records checked"
