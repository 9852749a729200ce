#!/usr/bin/env bash
# The NuGet package from stand-in DLLs (a PE header of each machine type),
# as the release script makes it, checked as its users install it: see
# check_nupkg.sh, which the release check runs on the real one.
# Usage: check_nupkg_host.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work/dist"
python3 "$source/tests/packages/stand_in_dlls.py" "$work"
python3 "$source/scripts/make_nupkg.py" "$work/dist" 9.8.7 "$work/x86.dll" "$work/x64.dll" "$source" \
  1700000000 >/dev/null
bash "$source/tests/packages/check_nupkg.sh" "$work/dist" "$work/check" "$work/x86.dll" \
  "$work/x64.dll" "$source"
