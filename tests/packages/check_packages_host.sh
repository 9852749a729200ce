#!/usr/bin/env bash
# The NuGet package or the wheels from stand-in DLLs (a PE header of each
# machine type), as the release script makes them, checked as their users
# install them: see check_nupkg.sh and check_wheels.sh, which the release
# check runs on the real ones.
# Usage: check_packages_host.sh nupkg|wheels SOURCE_DIR WORK_DIR
set -euo pipefail
kind=$1
source=$2
work=$3
rm -rf "$work"
mkdir -p "$work/dist"
python3 "$source/tests/packages/stand_in_dlls.py" "$work"
export SOURCE_DATE_EPOCH=1700000000
case $kind in
  nupkg)
    python3 "$source/scripts/make_nupkg.py" "$work/dist" 9.8.7 "$work/x86.dll" "$work/x64.dll" \
      "$source" "$SOURCE_DATE_EPOCH" >/dev/null
    bash "$source/tests/packages/check_nupkg.sh" "$work/dist" "$work/check" "$work/x86.dll" \
      "$work/x64.dll" "$source"
    ;;
  wheels)
    for tag in win32:x86 win_amd64:x64; do
      /usr/bin/python3 "$source/scripts/make_wheel.py" "$work/dist" 9.8.7 "${tag%:*}" \
        "$work/${tag#*:}.dll" "$source" >/dev/null
    done
    bash "$source/tests/packages/check_wheels.sh" "$work/dist" "$work/check" "$work/x86.dll" \
      "$work/x64.dll"
    ;;
  *)
    echo "usage: check_packages_host.sh nupkg|wheels SOURCE_DIR WORK_DIR" >&2
    exit 2
    ;;
esac
