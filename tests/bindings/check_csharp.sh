#!/usr/bin/env bash
# Compiles bindings/Tavrin.cs with Mono's C# compiler and reads its P/Invoke
# metadata back: each entry point by name, stdcall, ANSI strings, int results;
# then compiles the other-languages page's C# example against it.
# Usage: check_csharp.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
mkdir -p "$work"
mcs -nologo -warnaserror -target:library -out:"$work/Tavrin.Bindings.dll" "$source/bindings/Tavrin.cs"
il=$(monodis "$work/Tavrin.Bindings.dll")
failures=0
expect() {
  local what=$1 pattern=$2
  grep -Eq -- "$pattern" <<<"$(tr -s ' \n\t' '   ' <<<"$il")" || {
    echo "FAIL: $what"
    failures=$((failures + 1))
  }
}
expect "FindComDevice: stdcall, ANSI, int (string lpstr, int)" \
  'pinvokeimpl \("Tavrin.dll" as "FindComDevice" ansi stdcall nomangle \) default int32 FindComDevice \(string marshal \(lpstr\) name, int32 index\)'
expect "Init: stdcall, int ()" \
  'pinvokeimpl \("Tavrin.dll" as "Init" stdcall nomangle \) default int32 Init \(\)'
expect "FindPort helper" 'default int32 FindPort \(string identity\)'
# The page's C# example compiles against the binding as it stands.
awk '/^```csharp/ { inside = 1; next } /^```/ { inside = 0 } inside' \
  "$source/docs/other-languages.md" >"$work/Example.cs"
mcs -nologo -warnaserror -target:library -out:"$work/Example.dll" "$work/Example.cs" \
  "$source/bindings/Tavrin.cs" || { echo "FAIL: the page's C# example does not compile"; failures=$((failures + 1)); }
if [ "$failures" -gt 0 ]; then
  echo "--- monodis"
  echo "$il"
  exit 1
fi
echo "Tavrin.cs compiles and declares both functions as tavrin.h does"
