#!/usr/bin/env bash
# Checks the built DLL's binary contract: a 32-bit PE DLL that exports exactly
# the given ordinal:name pairs, imports only the system DLLs a user already
# has, carries its shared section and a version resource.
# Usage: check_dll.sh DLL ORDINAL:NAME...
set -euo pipefail
dll=$1
shift
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

headers=$("$objdump" -p "$dll")
sections=$("$objdump" -h "$dll")

grep -q 'file format pei-i386' <<<"$sections" || fail "not a 32-bit PE file"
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

# Imports: nothing a user would have to ship beside the DLL.
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL USER32.DLL " ] || fail "imports are [$imports]"

# The shared section: 8 bytes (a handle, then a 32-bit flag), writable, shared, zero.
shared=$(grep -A1 ' \.NAMESEG ' <<<"$sections" || true)
[ -n "$shared" ] || fail "no .NAMESEG section"
size=$(awk 'NR == 1 { print $3 }' <<<"$shared")
[ "$((16#${size:-0}))" = 8 ] || fail ".NAMESEG is 0x$size bytes, expected 8"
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

if [ "$failures" -gt 0 ]; then
  echo "$failures contract check(s) failed for $dll"
  exit 1
fi
echo "DLL contract holds for $dll"
