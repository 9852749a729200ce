#!/usr/bin/env bash
# Runs a Windows program of yours under Wine against simulated serial
# devices, in a private Wine prefix whose COM ports lead only to them, so
# that no serial device of this machine is ever opened. COM1 to COM9 are
# set, to a simulated device or to nothing; Wine gives the machine's own
# devices (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*) the numbers above, and
# those links are removed before the program starts. The prefix's
# wineserver stays up for the whole run, so Wine does not lay them out
# again; the links are checked once more after the program.
#
#   bash scripts/try.sh [--arch win32|win64] [--dll FOLDER] --port N=KIND[,OPTION...]...
#                       -- PROGRAM.exe [ARGUMENTS...]
#
# N is 1 to 99 (a port above 9 is one the library never probes). KIND and
# OPTION are the modem simulator's: bash scripts/try.sh --kinds lists them.
# --dll FOLDER puts FOLDER on the program's DLL search path, for a program
# without its own Tavrin.dll beside it. The program runs in the current
# folder with the exit status it gives; then each port's commands, and the
# settings the port was left in, are shown on stderr.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  local to=2
  [ "${1:-2}" != 0 ] || to=1
  cat >&"$to" <<'TEXT'
usage: bash scripts/try.sh [--arch win32|win64] [--dll FOLDER] --port N=KIND[,OPTION...]...
                           -- PROGRAM.exe [ARGUMENTS...]
  Runs PROGRAM under Wine with simulated devices on the given COM ports and
  nothing on any other. --kinds lists the devices and their options.
TEXT
  exit "${1:-2}"
}

arch=win32
dll_folder=
devices=()
while [ $# -gt 0 ]; do
  case $1 in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --dll) [ $# -ge 2 ] || usage; dll_folder=$(cd "$2" && pwd); shift 2 ;;
    --port) [ $# -ge 2 ] || usage; devices+=("$2"); shift 2 ;;
    --port=*) devices+=("${1#--port=}"); shift ;;
    --kinds) kinds=1; shift ;;
    -h|--help) usage 0 ;;
    --) shift; break ;;
    *) echo "try.sh: unknown argument $1" >&2; usage ;;
  esac
done
case $arch in win32|win64) ;; *) echo "try.sh: --arch is win32 or win64" >&2; exit 2 ;; esac

work=${TAVRIN_TRY_DIR:-$here/build/try}
mkdir -p "$work"
# The simulator alone, without the test build's libraries.
sim=$work/modem_sim
if [ ! -x "$sim" ] || [ "$here/tests/e2e/modem_sim.cpp" -nt "$sim" ]; then
  command -v g++ >/dev/null || bash "$here/scripts/install-deps.sh"
  g++ -std=c++20 -O2 -Wall -Wextra -o "$sim" "$here/tests/e2e/modem_sim.cpp"
fi
if [ "${kinds:-0}" = 1 ]; then
  "$sim" --help
  exit 0
fi
[ $# -ge 1 ] || { echo "try.sh: no program given after --" >&2; usage; }
[ ${#devices[@]} -ge 1 ] || echo "try.sh: no --port given: every COM port is empty" >&2
command -v wine >/dev/null || bash "$here/scripts/install-deps.sh"

export E2E_ROOT=$work/$arch E2E_WINEARCH=$arch
mkdir -p "$E2E_ROOT"
source "$here/tests/e2e/lib.sh"
# The prefix is made once and copied for each run, so a run starts in a
# prefix that no earlier program has changed.
[ -d "$E2E_TEMPLATE" ] || { echo "try.sh: making a $arch Wine prefix, once ..." >&2; e2e_make_template; }
run=$(mktemp -d "$E2E_ROOT/run.XXXXXX")
export WINEPREFIX=$run/prefix
e2e_copy_template "$WINEPREFIX"

"$sim" --ports "$run/ports" --log "$run/sim.log" --max-seconds 86400 "${devices[@]}" &
sim_pid=$!
finish() {
  wineserver -k 2>/dev/null || true
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  # What Wine's COM names led to, for whoever wants to check.
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ ! -L "$link" ] || echo "${link##*/} $(readlink "$link")"
  done >"$run/links"
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
for _ in $(seq 1 100); do
  [ -f "$run/ports" ] && break
  kill -0 "$sim_pid" 2>/dev/null || exit 2  # the simulator said why
  sleep 0.05
done
[ -f "$run/ports" ] || { echo "try.sh: the modem simulator did not start" >&2; exit 1; }
e2e_set_ports "$WINEPREFIX" "$run/ports"
# Wine's mount manager lays the COM links out when the prefix's wineserver
# starts, beside the first program; a server that stays up does so once.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true
simulated() { awk -v n="$1" -v t="$2" '$1 == n && $2 == t { found = 1 } END { exit !found }' "$run/ports"; }
# Every COM link of the prefix must lead to a simulated device.
links_are_simulated() {
  local link target number
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    number=${link##*/com}
    target=$(readlink "$link")
    simulated "$number" "$target" || { echo "COM$number leads to $target"; return 1; }
  done
  for number in $(awk '{ print $1 }' "$run/ports"); do
    [ -L "$WINEPREFIX/dosdevices/com$number" ] || { echo "COM$number is not there yet"; return 1; }
  done
}
for _ in $(seq 1 100); do
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    simulated "${link##*/com}" "$(readlink "$link")" || rm -f "$link"
  done
  links_are_simulated >/dev/null && break
  sleep 0.1
done
if ! problem=$(links_are_simulated); then
  echo "try.sh: stopped before running the program: $problem" >&2
  exit 1
fi
awk '{ printf "try.sh: COM%s is simulated on %s\n", $1, $2 }' "$run/ports" >&2

status=0
# Wine's loader says why a program could not start (err:module), on its
# stderr, which is kept to tell the user in words.
WINEDEBUG=-all,err+module WINEPATH=${dll_folder:+$(winepath -w "$dll_folder")} wine "$@" \
  2> >(tee "$run/program.err" >&2) || status=$?
tee_pid=$!
if ! problem=$(links_are_simulated); then
  echo "try.sh: WARNING: during the run Wine laid out a link to a real device: $problem" >&2
  status=1
fi

finish
trap - EXIT
# Wine's own processes hold the program's stderr until the wineserver has
# gone: only then is the copy whole.
wait "$tee_pid" 2>/dev/null || true
# The DLL a program needs is of the program's own architecture, whatever
# the prefix's: a 32-bit program in a win64 prefix needs the win32 DLL. Its
# PE header says which (the machine type at the offset 0x3C gives).
program_dll() {
  local offset machine
  [ -f "$1" ] || { echo "$arch"; return; }
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  machine=$(od -An -tx2 -j$((${offset:-0} + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  case $machine in
    014c) echo win32 ;;
    8664) echo win64 ;;
    *) echo "$arch" ;;
  esac
}
if grep -q 'Tavrin\.dll (which is needed by' "$run/program.err" 2>/dev/null; then
  needed=$(program_dll "$1")
  echo "try.sh: Tavrin.dll could not be loaded: missing, or not the program's architecture" \
    "(the program is ${needed#win}-bit: give it the $needed Tavrin.dll, beside it or with" \
    "--dll FOLDER)" >&2
fi
# What each port was sent, and what it was left at.
awk '$1 == "rx" { sent[$2] = sent[$2] " " $5 }
     $1 == "final" { final[$2] = $3 " " $4 " " $5 }
     END { for (n in final) printf "try.sh: COM%s received%s; left at %s\n", n,
                                   (n in sent) ? sent[n] : " nothing", final[n] }' \
  "$run/sim.log" | sort -t M -k2 -n >&2
echo "try.sh: the simulator's log is $run/sim.log, the COM links were $run/links" >&2
exit "$status"
