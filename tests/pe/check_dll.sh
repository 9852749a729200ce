#!/usr/bin/env bash
# Checks the built DLL's binary contract: a PE DLL of the given format and
# pointer size that exports exactly the given ordinal:name pairs, imports
# only the system DLLs a user already has, carries its shared section and a
# version resource whose FileVersion is the given version.
# Usage: check_dll.sh DLL PE_FORMAT POINTER_BYTES VERSION ORDINAL:NAME...
#   PE_FORMAT is objdump's name for it: pei-i386 (x86) or pei-x86-64 (x64).
set -euo pipefail
dll=$1
format=$2
pointer_bytes=$3
version=$4
shift 4
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
source "$(dirname "${BASH_SOURCE[0]}")/../check_fail.sh"

headers=$("$objdump" -p "$dll")
sections=$("$objdump" -h "$dll")

grep -q "file format $format\$" <<<"$sections" || fail "not a $format file: $(grep 'file format' <<<"$sections")"
# The machine type in the file header, and the optional header's magic.
case $pointer_bytes in
  4) machine=i386 magic='010b[[:space:]]+\(PE32\)' ;;
  8) machine=i386:x86-64 magic='020b[[:space:]]+\(PE32\+\)' ;;
  *) fail "no machine type known for $pointer_bytes-byte pointers" ;;
esac
grep -q "^architecture: $machine," <<<"$("$objdump" -f "$dll")" || fail "machine type is not $machine"
grep -qEx "Magic[[:space:]]+$magic" <<<"$headers" || fail "optional header magic is not $magic"
grep -qE '^Characteristics .*' <<<"$headers" || fail "no characteristics"
grep -q 'DLL$' <<<"$(sed -n '/^Characteristics/,/^$/p' <<<"$headers")" || fail "not marked as a DLL"

# Exports: ordinal = base + index of the address table entry.
base=$(sed -n "s/.*Ordinal Base[[:space:]]*\([0-9][0-9]*\).*/\1/p" <<<"$headers" | head -n1)
actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\(.*\)$/\1 \2/p' |
  while read -r index name; do echo "$((base + index)):$name"; done | sort)
expected=$(printf '%s\n' "$@" | sort)
[ "$actual" = "$expected" ] || fail "exports are [$(echo $actual)], expected [$(echo $expected)]"
entries=$(sed -n '/Export Address Table -- Ordinal Base/,/^$/p' <<<"$headers" | grep -c '+base\[' || true)
[ "$entries" = "$#" ] || fail "$entries export address entries, expected $# (no unnamed ordinals)"
lowest=$(printf '%s\n' "$@" | cut -d: -f1 | sort -n | head -n1)
[ "$base" = "$lowest" ] || fail "ordinal base $base, expected $lowest"

# Imports: nothing a user would have to ship beside the DLL, and exactly the
# functions imports.txt lists for this architecture.
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL USER32.DLL " ] || fail "imports are [$imports]"
case $pointer_bytes in 4) arch=x86 ;; *) arch=x64 ;; esac
functions=$(awk '/DLL Name:/ { dll = toupper($3) }
  /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll, $3 }' <<<"$headers" | sort)
listed=$(awk -v arch="$arch" '!/^#/ && NF >= 2 && (NF == 2 || $3 == arch) { print $1, $2 }' \
  "$(dirname "$0")/imports.txt" | sort)
[ "$functions" = "$listed" ] ||
  fail "imported functions differ from imports.txt: $(diff <(echo "$listed") <(echo "$functions") | grep '^[<>]' | tr '\n' ' ')"

# The shared section: a handle, then a 32-bit flag, padded to the handle's
# alignment (8 bytes on x86, 16 on x64); writable, shared, zero.
shared=$(grep -A1 ' \.NAMESEG ' <<<"$sections" || true)
[ -n "$shared" ] || fail "no .NAMESEG section"
size=$(awk 'NR == 1 { print $3 }' <<<"$shared")
[ "$((16#${size:-0}))" = $((2 * pointer_bytes)) ] || fail ".NAMESEG is 0x$size bytes, expected $((2 * pointer_bytes))"
flags=$(sed -n 2p <<<"$shared")
grep -q 'SHARED' <<<"$flags" || fail ".NAMESEG is not shared: $flags"
grep -q 'DATA' <<<"$flags" || fail ".NAMESEG is not data: $flags"
if grep -q 'READONLY' <<<"$flags"; then fail ".NAMESEG is read-only: $flags"; fi
content=$("$objdump" -s -j .NAMESEG "$dll" | sed -n 's/^ [0-9a-f]\{8\} \(.\{35\}\).*/\1/p' | tr -d ' 0\n')
[ -z "$content" ] || fail ".NAMESEG does not start zeroed"

# Version resource, as Explorer's file properties show it.
version_strings=$(strings -el "$dll")
for key in FileVersion ProductVersion ProductName FileDescription; do
  grep -qx "$key" <<<"$version_strings" || fail "version resource lacks $key"
done
grep -qx 'Tavrin' <<<"$version_strings" || fail "version resource lacks the product name"
# Both DLLs are Tavrin.dll: the description says which one this is.
description=$(grep -A1 -x FileDescription <<<"$version_strings" | sed -n 2p)
[[ "$description" == *" ($((pointer_bytes * 8))-bit)" ]] ||
  fail "FileDescription is '$description', expected it to end in ($((pointer_bytes * 8))-bit)"
file_version=$(grep -A1 -x FileVersion <<<"$version_strings" | sed -n 2p)
[ "$file_version" = "$version" ] || fail "FileVersion is '$file_version', expected '$version'"
# The product version names the build too: the commit, or that it is not known.
product_version=$(grep -A1 -x ProductVersion <<<"$version_strings" | sed -n 2p)
grep -Eqx "$version \(([0-9a-f]{12}(-dirty)?|unknown build)\)" <<<"$product_version" ||
  fail "ProductVersion is '$product_version', expected '$version (<commit>)'"

if [ "$failures" -gt 0 ]; then
  echo "$failures contract check(s) failed for $dll"
  exit 1
fi
echo "DLL contract holds for $dll"
