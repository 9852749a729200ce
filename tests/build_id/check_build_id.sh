#!/usr/bin/env bash
# The build id names the commit built and nothing else: a clean clone gives
# the commit's first 12 hex digits, an edited tree the same with -dirty, an
# archive unpacked inside another repository its own commit, never that
# repository's, and a copy without git or archive "(unknown build)".
# release.sh refuses an edited tree and a copy that cannot name its commit.
#   check_build_id.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../check_fail.sh"
# build_id DIR: the id build_id.cmake writes for the sources in DIR.
build_id() {
  rm -f "$work/build.h"
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$work/build.h" -DVERSION=9.8.7 \
    -P "$source_dir/cmake/build_id.cmake" || return 1
  sed -n 's/^#define TAVRIN_VERSION_BUILD "\(.*\)"$/\1/p' "$work/build.h"
}
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t

git clone -q "$source_dir" "$work/clone" || exit 1
commit=$(git -C "$work/clone" rev-parse HEAD)
expected="9.8.7 (${commit:0:12})"
[ "$(build_id "$work/clone")" = "$expected" ] ||
  fail "a clean clone is '$(build_id "$work/clone")', expected '$expected'"

# A file git does not track (a build folder, an editor's) edits nothing.
touch "$work/clone/untracked-note.txt"
[ "$(build_id "$work/clone")" = "$expected" ] ||
  fail "an untracked file made the id '$(build_id "$work/clone")', expected '$expected'"
rm "$work/clone/untracked-note.txt"

echo "// edited" >>"$work/clone/lookup/search.h"
[ "$(build_id "$work/clone")" = "9.8.7 (${commit:0:12}-dirty)" ] ||
  fail "an edited tree is '$(build_id "$work/clone")', expected the commit with -dirty"
status=0
TAVRIN_RELEASE_CHECKS=0 bash "$work/clone/scripts/release.sh" >"$work/release.out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "release.sh built a release of an edited tree"
grep -q 'changes that are not committed' "$work/release.out" ||
  fail "release.sh did not say why it refused an edited tree: $(head -c 300 "$work/release.out")"
[ ! -d "$work/clone/dist" ] || fail "release.sh made dist/ for an edited tree"
git -C "$work/clone" checkout -q -- lookup/search.h

# Unpacked from git archive inside another repository.
git init -q "$work/other"
git -C "$work/other" commit -q --allow-empty -m other
other=$(git -C "$work/other" rev-parse HEAD)
mkdir "$work/other/vendor"
git -C "$work/clone" archive --prefix=tavrin/ HEAD | tar -x -C "$work/other/vendor"
archived=$(build_id "$work/other/vendor/tavrin")
[ "$archived" = "$expected" ] ||
  fail "an archive inside another repository is '$archived', expected '$expected' (that repository is ${other:0:12})"

# A copy with neither git nor a substituted commit.
mkdir "$work/copy"
git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$work/copy")
[ "$(build_id "$work/copy")" = "9.8.7 (unknown build)" ] ||
  fail "a plain copy is '$(build_id "$work/copy")', expected '(unknown build)'"
status=0
TAVRIN_RELEASE_CHECKS=0 bash "$work/copy/scripts/release.sh" >"$work/copy.out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "release.sh built a release that cannot name its commit"
grep -q 'git archive' "$work/copy.out" ||
  fail "release.sh did not say how to build from a tarball: $(head -c 300 "$work/copy.out")"

[ "$failures" = 0 ] && echo "build id: all checks passed"
exit $((failures > 0))
