#!/usr/bin/env bash
# bindings/Tavrin.pas where Debian has no compiler for 32-bit Windows: built
# for Linux against a stand-in library, and called for real, so that the
# unit compiles and passes its arguments as declared.
# Usage: check_pascal_linux.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2
mkdir -p "$work"
cc -shared -fPIC -o "$work/libtavrin.so" "$source/tests/bindings/stand_in_tavrin.c"
fpc -vw -Sew -FE"$work" -FU"$work" -Fu"$source/bindings" -Fl"$work" \
  "$source/tests/bindings/find_port.pas" >"$work/fpc.log" 2>&1 || { cat "$work/fpc.log"; exit 1; }
# The stand-in says on stderr what it received, the program on stdout what
# it was answered.
output=$(LD_LIBRARY_PATH=$work "$work/find_port" 2>"$work/received")
received=$(cat "$work/received")
expected_output='port 7
index 1 7
init 1'
expected_received='FindComDevice "*ABC123" 0
FindComDevice "ABC123" 1
Init'
if [ "$output" != "$expected_output" ] || [ "$received" != "$expected_received" ]; then
  echo "FAIL: the program printed [$output], the library received [$received]"
  exit 1
fi
echo "Tavrin.pas compiles and passes its arguments as declared"
