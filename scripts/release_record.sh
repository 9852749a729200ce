#!/usr/bin/env bash
# One version, one content: RELEASES records each published version with
# the commit it was built from. A recorded version is built again only from
# a tree whose content is that commit's (RELEASES itself aside, since the
# record is written after the release); any other commit is refused, so
# that no two contents ever carry one version number, which package caches
# (NuGet's global folder, pip's) would never tell apart.
# Usage: release_record.sh VERSION [COMMIT]
#   COMMIT: the commit being built, when this folder is an archive rather
#   than a clone (its content is then that commit's).
set -euo pipefail
cd "$(dirname "$0")/.."
version=$1
building=${2:-}
records=${TAVRIN_RELEASES:-RELEASES}
recorded=$(awk -v v="$version" '$1 == v { print $2 }' "$records" 2>/dev/null || true)
if [ -z "$recorded" ]; then
  echo "release_record.sh: $version is not in RELEASES yet; once it is published, record it" \
    "there with its commit ($(git rev-parse --short=12 HEAD 2>/dev/null || echo "${building:0:12}"))."
  exit 0
fi
if [ -n "$building" ]; then
  same=0
  [ "$(git rev-parse "$building" 2>/dev/null || echo "$building")" = \
    "$(git rev-parse "$recorded" 2>/dev/null || echo "$recorded")" ] && same=1
elif git cat-file -e "$recorded^{commit}" 2>/dev/null &&
  git diff --quiet "$recorded" HEAD -- . ':(exclude)RELEASES'; then
  same=1
else
  same=0
fi
if [ "$same" != 1 ]; then
  echo "release_record.sh: $version was released from commit $recorded, and this tree differs" >&2
  echo "from it. A version names one content: build $version from that commit, or give" >&2
  echo "this one a new version (project(Tavrin VERSION ...) in CMakeLists.txt, and the CHANGELOG)." >&2
  exit 1
fi
echo "release_record.sh: $version is the content of its recorded commit $recorded."
