#!/usr/bin/env bash
# Builds Tavrin.dll for 32-bit Windows and shows what it offers a program:
# its exported functions with their ordinals, and the DLLs it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j "$(nproc)" >/dev/null
dll=build/windows-x86/Tavrin.dll
headers=$(i686-w64-mingw32-objdump -p "$dll")
echo "Built $dll ($(stat -c %s "$dll") bytes)"
echo "Exports (ordinal base and names):"
sed -n '/Ordinal Base/p;/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed '/^$/d'
echo "Needs only:"
sed -n 's/^[[:space:]]*DLL Name: /  /p' <<<"$headers"
