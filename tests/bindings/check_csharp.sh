#!/usr/bin/env bash
# Compiles bindings/Tavrin.cs with Mono's C# compiler and reads its P/Invoke
# metadata back: each entry point by name, stdcall, ANSI strings, int results.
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
if [ "$failures" -gt 0 ]; then
  echo "--- monodis"
  echo "$il"
  exit 1
fi
echo "Tavrin.cs compiles and declares both functions as tavrin.h does"
