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
for file in LICENSE CHANGELOG.md docs/other-languages.md bindings/Tavrin.cs bindings/Tavrin.bas \
  bindings/Tavrin.pas bindings/tavrin.py; do
  cmp -s "$folder/$file" "$source/$file" || fail "$name/$file is not the source tree's"
done
# The VBA editor mis-imports a module without CR LF line ends.
[ "$(grep -c $'\r$' "$folder/bindings/Tavrin.bas")" = "$(wc -l <"$folder/bindings/Tavrin.bas")" ] ||
  fail "$name/bindings/Tavrin.bas has lines that do not end in CR LF"
cmp -s "$folder/README.md" "$build/kit-README.md" || fail "$name/README.md is not the kit's README"
grep -Eq '@[A-Z_]+@' "$folder/README.md" && fail "$name/README.md has an unfilled @...@ field"
# Its links lead to the zip's own pages.
python3 "$source/tests/docs/check_links.py" "$folder" >"$work/links.log" ||
  fail "the zip's pages have broken links: $(grep FAIL "$work/links.log" | tr '\n' '|')"
# Every file the kit README's list names is there, and everything there is named.
listed=$(sed -n '/^## What is in this folder/,/^## /p' "$folder/README.md" |
  awk '/^```/ { inside = !inside; next } inside && $1 !~ /^ *$/ && $0 !~ /^  / { print $1 }' | sort)
present=$(cd "$folder" && find . -type f | sed 's|^\./||' |
  sed -E 's|^(lib/cmake/Tavrin)/.*|\1/|; s|^(bindings)/.*|\1/|' | sort -u)
[ "$listed" = "$present" ] ||
  fail "the kit README lists [$(echo $listed)], the zip holds [$(echo $present)]"
check_consumer "$folder" "$work/consumer"

# The consumer of the kit README, built the way it says, with the
# toolchain file the README spells out (its lines are for the 32-bit kit;
# the 64-bit one takes the other triple and processor, as it says), then
# run under Wine.
sed -n '/^Point CMake/,/^## /p' "$folder/README.md" |
  awk '/^```cmake/ { inside = 1; next } /^```/ { inside = 0 } inside' >"$work/usual-toolchain.cmake"
grep -q 'CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY' "$work/usual-toolchain.cmake" ||
  fail "the kit README spells out no toolchain file"
if [ "$TAVRIN_ARCH" = x64 ]; then
  sed -i 's/i686-w64-mingw32/x86_64-w64-mingw32/g; s/PROCESSOR x86)/PROCESSOR x86_64)/' \
    "$work/usual-toolchain.cmake"
fi
sed -n '/^## With CMake/,/^Point CMake/p' "$folder/README.md" |
  awk '/^```cmake/ { inside = 1; next } /^```/ { inside = 0 } inside' >"$work/readme-CMakeLists.txt"
cmp -s "$work/readme-CMakeLists.txt" <(grep -v '^#' "$source/tests/kit/app/CMakeLists.txt") ||
  fail "tests/kit/app/CMakeLists.txt is not the kit README's"
cmake -S "$source/tests/kit/app" -B "$work/app" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/usual-toolchain.cmake" -DTavrin_DIR="$folder/lib/cmake/Tavrin" \
  >"$work/app.log" 2>&1 || fail "the README's consumer did not configure: $(tail -n 5 "$work/app.log")"
cmake --build "$work/app" >>"$work/app.log" 2>&1 || fail "the README's consumer did not build"
[ -f "$work/app/Tavrin.dll" ] || fail "the post-build command put no Tavrin.dll next to app.exe"
if [ -f "$work/app/app.exe" ]; then
  # A private prefix whose COM1 to COM9 are set to nothing, so that the
  # DLL's scan opens no serial device of this machine.
  E2E_ROOT=$work
  E2E_WINEARCH=$([ "$TAVRIN_ARCH" = x86 ] && echo win32 || echo win64)
  source "$source/tests/e2e/lib.sh"
  set +e
  : >"$work/no-ports"
  export WINEPREFIX=$work/prefix
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  e2e_set_ports "$WINEPREFIX" "$work/no-ports"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  if e2e_check_links "$WINEPREFIX" "$work/no-ports"; then
    output=$(cd "$work/app" && wine app.exe 2>/dev/null | tr -d '\r')
    [ "$output" = "port 0" ] || fail "the README's consumer printed [$output] under Wine"
  else
    fail "the prefix for the README's consumer maps a serial device"
  fi
  wineserver -k 2>/dev/null
  set -e
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "$name.zip unpacks into one folder that holds a working kit"
