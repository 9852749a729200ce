#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses the result as a user
# would: the layout, a CMake consumer in C and in C++, Tavrin.lib under an
# MSVC-style linker, and a consumer of the other architecture, which must be
# turned away when it configures.
# Usage: check_installed_kit.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$build/kit-check
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
source "$source/tests/kit/kit_checks.sh"

check_kit_layout "$prefix"

check_consumer "$prefix" "$work/consumer"
expect_imports "$prefix/bin/tavrin-find.exe" "FindComDevice Init "

# A consumer of the other architecture fails at configure time, told why.
case $TAVRIN_ARCH in
  x86) other=x64 other_toolchain=mingw-x86_64.cmake ;;
  *) other=x86 other_toolchain=mingw-i686.cmake ;;
esac
if cmake -S "$source/tests/kit/consumer" -B "$work/consumer-$other" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/$other_toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/consumer-$other.log" 2>&1; then
  fail "an $other consumer configured against the $TAVRIN_ARCH kit"
else
  # CMake wraps the message over several lines.
  said=$(tr -s '\n ' '  ' <"$work/consumer-$other.log")
  grep -q "is for $TAVRIN_ARCH .* builds for $other" <<<"$said" ||
    fail "the $other consumer's failure does not name both architectures: $said"
fi

clang --target="$TAVRIN_MSVC_TARGET" -c "$source/tests/kit/msvc_consumer.c" -o "$work/msvc_consumer.obj"
lld-link /nologo /entry:entry /subsystem:console /nodefaultlib /out:"$work/msvc_consumer.exe" \
  "$work/msvc_consumer.obj" "$prefix/lib/Tavrin.lib"
expect_imports "$work/msvc_consumer.exe" "FindComDevice Init "

if [ "$failures" -gt 0 ]; then
  echo "$failures kit check(s) failed"
  exit 1
fi
echo "the installed $TAVRIN_ARCH kit works for mingw-w64 (C, C++) and an MSVC-style linker"
