#!/usr/bin/env bash
# The wheels from stand-in DLLs (a PE header of each machine type), as the
# release script makes them, checked as a user installs them: see
# check_wheels.sh, which the release check runs on the real ones.
# Usage: check_wheels_host.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work/dist"
python3 "$source/tests/packages/stand_in_dlls.py" "$work"
export SOURCE_DATE_EPOCH=1700000000
/usr/bin/python3 "$source/scripts/make_wheel.py" "$work/dist" 9.8.7 win32 "$work/x86.dll" "$source" >/dev/null
/usr/bin/python3 "$source/scripts/make_wheel.py" "$work/dist" 9.8.7 win_amd64 "$work/x64.dll" "$source" >/dev/null
bash "$source/tests/packages/check_wheels.sh" "$work/dist" "$work/check" "$work/x86.dll" "$work/x64.dll"
