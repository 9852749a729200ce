# Checks shared by the installed-kit and release-package tests, sourced.
# Environment: TAVRIN_MINGW_TRIPLE (the kit's compiler), TAVRIN_TOOLCHAIN
# (its CMake toolchain file); $source is the source tree.
source "$(dirname "${BASH_SOURCE[0]}")/../check_fail.sh"

check_kit_layout() {
  local prefix=$1 file
  for file in bin/Tavrin.dll bin/tavrin-find.exe bin/tavrin-probe.exe bin/tavrin-check.exe \
    include/tavrin.h \
    lib/libTavrin.dll.a \
    lib/Tavrin.lib lib/cmake/Tavrin/TavrinConfig.cmake lib/cmake/Tavrin/TavrinConfigVersion.cmake \
    README.md CHANGELOG.md LICENSE docs/other-languages.md \
    bindings/Tavrin.cs bindings/Tavrin.bas bindings/Tavrin.pas bindings/tavrin.py; do
    [ -f "$prefix/$file" ] || fail "$prefix lacks $file"
  done
}

# Whatever links against the kit must import both functions from Tavrin.dll
# by their undecorated names.
imports_of() {
  "$TAVRIN_MINGW_TRIPLE-objdump" -p "$1" |
    awk '/DLL Name:/ { dll = $3; next } dll == "Tavrin.dll" && $2 ~ /^[0-9]+$/ && NF == 3 { print $3 }' |
    sort | tr '\n' ' '
}
expect_imports() {
  local program=$1 expected=$2 actual
  actual=$(imports_of "$program")
  [ "$actual" = "$expected" ] || fail "$(basename "$program") imports [$actual], expected [$expected]"
}

# check_consumer PREFIX WORK: a find_package(Tavrin) program in C and C++,
# built with the kit's own compiler.
check_consumer() {
  local prefix=$1 work=$2
  cmake -S "$source/tests/kit/consumer" -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TAVRIN_TOOLCHAIN" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work" >/dev/null
  expect_imports "$work/consumer_c.exe" "FindComDevice "
  expect_imports "$work/consumer_cpp.exe" "FindComDevice Init "
}
