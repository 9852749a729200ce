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

# Tavrin Port Check: a window program with nothing to ship beside it, its
# manifest (common controls 6, per-monitor DPI awareness) and version.
check=$prefix/bin/tavrin-check.exe
check_headers=$("$TAVRIN_MINGW_TRIPLE-objdump" -p "$check")
grep -q 'Subsystem.*(Windows GUI)' <<<"$check_headers" || fail "tavrin-check.exe is not a GUI program"
check_dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$check_headers" | tr 'a-z' 'A-Z' | sort |
  tr '\n' ' ')
[ "$check_dlls" = "COMCTL32.DLL COMDLG32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL OLEACC.DLL OLEAUT32.DLL SHELL32.DLL USER32.DLL " ] ||
  fail "tavrin-check.exe imports [$check_dlls]"
# Each tool says what it is and which build in Explorer's Details, as the
# DLL does.
for tool in tavrin-find tavrin-probe tavrin-check; do
  resources=$(strings -el "$prefix/bin/$tool.exe")
  grep -qx "$tool.exe" <<<"$resources" && grep -qx FileDescription <<<"$resources" ||
    fail "$tool.exe has no version resource naming it"
done
for word in Microsoft.Windows.Common-Controls 'PerMonitorV2, PerMonitor' 'true/pm'; do
  grep -q -- "$word" <(strings "$check") || fail "tavrin-check.exe's manifest lacks $word"
done
check_version=$(strings -el "$check" | grep -A1 -x FileVersion | sed -n 2p)
[ "$check_version" = "$(sed -n 's/^#define TAVRIN_VERSION "\(.*\)"/\1/p' "$prefix/include/tavrin.h")" ] ||
  fail "tavrin-check.exe's FileVersion is '$check_version'"
strings -el "$check" | grep -qx 'Tavrin Port Check: shows why a modem-type device is or is not found' ||
  fail "tavrin-check.exe's version resource lacks its description"

# Its window is a dialog resource, and every block of its string table is
# there in English (1033) and German (1031).
resources=$(llvm-readobj --coff-resources "$check" | awk '
  /^  Type: / { type = $2 }
  type == "STRINGTABLE" && /^    Name: / { block = $3 }
  type == "STRINGTABLE" && /Language: / { languages[block] = languages[block] " " $3 }
  type == "DIALOG" && /^    Name: / { print "dialog " $3 }
  END { for (b in languages) print "strings " b languages[b] }')
grep -q '^dialog ' <<<"$resources" || fail "tavrin-check.exe has no dialog resource"
blocks=$(grep -c '^strings ' <<<"$resources" || true)
[ "$blocks" -ge 1 ] || fail "tavrin-check.exe has no string table"
if grep '^strings ' <<<"$resources" | grep -v ' 1031)' | grep -q . ||
  grep '^strings ' <<<"$resources" | grep -v ' 1033)' | grep -q .; then
  fail "tavrin-check.exe's string table is not whole in English and German: $resources"
fi

check_consumer "$prefix" "$work/consumer"
# Where a package manager puts the config: share/tavrin.
shared=$work/share-prefix
cp -r "$prefix" "$shared"
mkdir -p "$shared/share"
mv "$shared/lib/cmake/Tavrin" "$shared/share/tavrin"
rmdir "$shared/lib/cmake"
check_consumer "$shared" "$work/consumer-share"
expect_imports "$prefix/bin/tavrin-find.exe" "FindComDevice Init "

# A consumer of the other architecture does not take this kit: its version
# file says it is unsuitable, and why.
case $TAVRIN_ARCH in
  x86) other=x64 other_toolchain=mingw-x86_64.cmake bits=32 other_bytes=8 ;;
  *) other=x86 other_toolchain=mingw-i686.cmake bits=64 other_bytes=4 ;;
esac
if cmake -S "$source/tests/kit/consumer" -B "$work/consumer-$other" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/$other_toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/consumer-$other.log" 2>&1; then
  fail "an $other consumer configured against the $TAVRIN_ARCH kit"
else
  said=$(tr -s '\n ' '  ' <"$work/consumer-$other.log")
  grep -q "TavrinConfig.cmake, version: [0-9.]* (${bits}bit)" <<<"$said" ||
    fail "the $other consumer's failure does not say the kit is ${bits}-bit: $said"
fi
# Both architectures' kits on the path, the other one first: find_package
# steps over it to this one. (The other kit stands in as a copy of this one
# whose version file is the other architecture's.)
other_kit=$work/other-kit
rm -rf "$other_kit"
cp -r "$prefix" "$other_kit"
sed -i "s/CMAKE_SIZEOF_VOID_P STREQUAL \"[48]\"/CMAKE_SIZEOF_VOID_P STREQUAL \"$other_bytes\"/" \
  "$other_kit/lib/cmake/Tavrin/TavrinConfigVersion.cmake"
grep -q "VOID_P STREQUAL \"$other_bytes\"" "$other_kit/lib/cmake/Tavrin/TavrinConfigVersion.cmake" ||
  fail "the stand-in kit's version file was not made the other architecture's"
cmake -S "$source/tests/kit/consumer" -B "$work/consumer-both" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TAVRIN_TOOLCHAIN" "-DCMAKE_PREFIX_PATH=$other_kit;$prefix" \
  >"$work/consumer-both.log" 2>&1 && cmake --build "$work/consumer-both" >>"$work/consumer-both.log" 2>&1 ||
  fail "with both kits on the path the $TAVRIN_ARCH consumer did not build: $(tail -n 5 "$work/consumer-both.log")"
grep -q "Tavrin_DIR:PATH=$prefix/" "$work/consumer-both/CMakeCache.txt" ||
  fail "with both kits on the path the consumer took $(grep Tavrin_DIR "$work/consumer-both/CMakeCache.txt")"

clang --target="$TAVRIN_MSVC_TARGET" -c "$source/tests/kit/msvc_consumer.c" -o "$work/msvc_consumer.obj"
lld-link /nologo /entry:entry /subsystem:console /nodefaultlib /out:"$work/msvc_consumer.exe" \
  "$work/msvc_consumer.obj" "$prefix/lib/Tavrin.lib"
expect_imports "$work/msvc_consumer.exe" "FindComDevice Init "

if [ "$failures" -gt 0 ]; then
  echo "$failures kit check(s) failed"
  exit 1
fi
echo "the installed $TAVRIN_ARCH kit works for mingw-w64 (C, C++) and an MSVC-style linker"
