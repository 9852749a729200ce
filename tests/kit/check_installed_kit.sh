#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses the result as a user
# would: the layout, a CMake consumer in C and in C++, and Tavrin.lib under
# an MSVC-style linker.
# Usage: check_installed_kit.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$build/kit-check
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for file in bin/Tavrin.dll bin/tavrin-find.exe include/tavrin.h lib/libTavrin.dll.a \
  lib/Tavrin.lib lib/cmake/Tavrin/TavrinConfig.cmake lib/cmake/Tavrin/TavrinConfigVersion.cmake; do
  [ -f "$prefix/$file" ] || fail "the installed tree lacks $file"
done

# Whatever links against the kit must import both functions from Tavrin.dll
# by their undecorated names.
imports_of() {
  i686-w64-mingw32-objdump -p "$1" |
    awk '/DLL Name:/ { dll = $3; next } dll == "Tavrin.dll" && $2 ~ /^[0-9]+$/ && NF == 3 { print $3 }' |
    sort | tr '\n' ' '
}
expect_imports() {
  local program=$1 expected=$2 actual
  actual=$(imports_of "$program")
  [ "$actual" = "$expected" ] || fail "$(basename "$program") imports [$actual], expected [$expected]"
}

cmake -S "$source/tests/kit/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
expect_imports "$work/consumer/consumer_c.exe" "FindComDevice "
expect_imports "$work/consumer/consumer_cpp.exe" "FindComDevice Init "
expect_imports "$prefix/bin/tavrin-find.exe" "FindComDevice Init "

clang --target=i686-pc-windows-msvc -c "$source/tests/kit/msvc_consumer.c" -o "$work/msvc_consumer.obj"
lld-link /nologo /entry:entry /subsystem:console /nodefaultlib /out:"$work/msvc_consumer.exe" \
  "$work/msvc_consumer.obj" "$prefix/lib/Tavrin.lib"
expect_imports "$work/msvc_consumer.exe" "FindComDevice Init "

if [ "$failures" -gt 0 ]; then
  echo "$failures kit check(s) failed"
  exit 1
fi
echo "the installed kit works for mingw-w64 (C, C++) and an MSVC-style linker"
