#!/usr/bin/env bash
# Compiles bindings/Tavrin.cs with Mono's C# compiler, for x86 and for x64,
# with its XML documentation, and reads its P/Invoke metadata back: each
# entry point by name, stdcall, ANSI strings, int results. Runs its own
# logic under Mono, and its calls against a stand-in library (the runtime
# binds "Tavrin.dll" to libTavrin.so there); then compiles the
# other-languages page's C# example against it.
# Usage: check_csharp.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
mkdir -p "$work"
# Mono's compiler knows C# up to 7.2; nothing here needs more.
for platform in x86 x64; do
  mcs -nologo -warnaserror -langversion:7.2 -platform:"$platform" -target:library \
    -doc:"$work/Tavrin.$platform.xml" -out:"$work/Tavrin.$platform.dll" "$source/bindings/Tavrin.cs"
done
il=$(monodis "$work/Tavrin.x86.dll")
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
expect "the namespace Tavrin, the internal class ComDevices" '\.class private auto ansi abstract sealed beforefieldinit ComDevices|Tavrin\.ComDevices'
expect "Find (string, int = 0)" 'default int32 Find \(string name, \[opt\] int32 index\)'
expect "FindAsync, a Task<int>" 'Task`1<int32> FindAsync \(string name, \[opt\] int32 index\)'
for member in 'M:Tavrin.ComDevices.Find(System.String,System.Int32)' \
  'M:Tavrin.ComDevices.FindAsync(System.String,System.Int32)' 'M:Tavrin.ComDevices.Init' \
  'T:Tavrin.ComDevices'; do
  grep -qF "name=\"$member\"" "$work/Tavrin.x86.xml" || {
    echo "FAIL: no XML documentation for $member"
    failures=$((failures + 1))
  }
done
grep -q 'ANSI' "$work/Tavrin.x86.xml" || {
  echo "FAIL: the documentation does not state the ANSI marshalling"
  failures=$((failures + 1))
}

cc -shared -fPIC -o "$work/libTavrin.so" "$source/tests/bindings/stand_in_tavrin.c"
mcs -nologo -warnaserror -langversion:7.2 -out:"$work/ComDevicesTest.exe" \
  "$source/bindings/Tavrin.cs" "$source/tests/bindings/ComDevicesTest.cs"
if ! (cd "$work" && TAVRIN_STAND_IN=1 LD_LIBRARY_PATH=$work mono ComDevicesTest.exe \
  >"$work/logic.log" 2>"$work/received"); then
  echo "FAIL: Tavrin.cs's logic:"
  cat "$work/logic.log"
  failures=$((failures + 1))
fi
# What the stand-in received: the names as 8-bit text, and the indexes.
for call in 'FindComDevice "*ABC123" 0' 'FindComDevice "ABC123" 1' 'Init'; do
  grep -qxF "$call" "$work/received" || {
    echo "FAIL: the stand-in did not receive [$call]: $(tr '\n' '|' <"$work/received")"
    failures=$((failures + 1))
  }
done

# The page's C# example compiles against the binding as it stands.
awk '/^```csharp/ { inside = 1; next } /^```/ { inside = 0 } inside' \
  "$source/docs/other-languages.md" >"$work/Example.cs"
mcs -nologo -warnaserror -target:library -out:"$work/Example.dll" "$work/Example.cs" \
  "$source/bindings/Tavrin.cs" || { echo "FAIL: the page's C# example does not compile"; failures=$((failures + 1)); }
# Two libraries that each compile the API, and a program that compiles it
# too and uses both: one class each, no clash (CS0433 for a public one).
for library in First Second; do
  printf 'public static class %s { public static int Port() { return Tavrin.ComDevices.Find("%s"); } }\n' \
    "$library" "$library" >"$work/$library.cs"
  mcs -nologo -warnaserror -langversion:7.2 -target:library -out:"$work/$library.dll" \
    "$work/$library.cs" "$source/bindings/Tavrin.cs"
done
printf 'static class Program { static int Main() { return First.Port() + Second.Port() + Tavrin.ComDevices.Find("X"); } }\n' \
  >"$work/Program.cs"
mcs -nologo -warnaserror -langversion:7.2 -out:"$work/Program.exe" -r:"$work/First.dll" \
  -r:"$work/Second.dll" "$work/Program.cs" "$source/bindings/Tavrin.cs" ||
  { echo "FAIL: two libraries and a program that each compile Tavrin.cs do not build together"; failures=$((failures + 1)); }
if [ "$failures" -gt 0 ]; then
  echo "--- monodis"
  echo "$il"
  exit 1
fi
echo "Tavrin.cs compiles for x86 and x64 and declares both functions as tavrin.h does"
