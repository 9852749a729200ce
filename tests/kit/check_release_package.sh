#!/usr/bin/env bash
# Packs the build with CPack, unpacks the zip as a user would and builds a
# find_package(Tavrin) consumer against what it holds.
# Usage: check_release_package.sh BUILD_DIR SOURCE_DIR PACKAGE_NAME
set -euo pipefail
build=$1
source=$2
name=$3
work=$build/package-check
rm -rf "$work"
mkdir -p "$work/unpacked"
(cd "$build" && cpack -G ZIP -B "$work" >/dev/null)
source "$source/tests/kit/kit_checks.sh"

zip=$work/$name.zip
[ -f "$zip" ] || { echo "FAIL: cpack made no $name.zip"; exit 1; }
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top=$(ls "$work/unpacked")
[ "$top" = "$name" ] || fail "the zip unpacks into [$(echo $top)], expected one folder $name"
folder=$work/unpacked/$name
check_kit_layout "$folder"
for file in LICENSE README.md CHANGELOG.md; do
  cmp -s "$folder/$file" "$source/$file" || fail "$name/$file is not the source tree's"
done
check_consumer "$folder" "$work/consumer"

if [ "$failures" -gt 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "$name.zip unpacks into one folder that holds a working kit"
