# Shared steps of the end-to-end scenarios: a private Wine prefix whose COM1
# to COM9 are pseudo-terminals of modem_sim (or nothing), the real DLL and a
# client program beside each other, and checks on what happened.
#
# Environment: E2E_BIN (the Windows build: Tavrin.dll, e2e_client.exe, ...),
# E2E_SIM (modem_sim), E2E_ROOT (a scratch folder in the build tree),
# E2E_WINEARCH (win32, the default, or win64: a 64-bit prefix, which runs
# 64-bit programs and, through WOW64, 32-bit ones), E2E_TAG (optional, set
# apart the work folders of one scenario run twice in one build tree).
set -euo pipefail

export WINEARCH=${E2E_WINEARCH:-win32} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
E2E_TEMPLATE=$E2E_ROOT/template-prefix
e2e_failures=0

e2e_fail() {
  echo "FAIL: $*"
  e2e_failures=$((e2e_failures + 1))
}

# The registry block that gives COM1 to COM9 their devices. An empty value
# leaves the port without one; without the values Wine would map the
# machine's own serial devices (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*).
# Arguments: lines "N PATH" on standard input.
e2e_ports_block() {
  local -A path=()
  local number device
  while read -r number device; do path[$number]=$device; done
  printf '[Software\\\\Wine\\\\Ports] 1766400000\n'
  for number in 1 2 3 4 5 6 7 8 9; do printf '"COM%d"="%s"\n' "$number" "${path[$number]:-}"; done
  # Ports above 9 only where a scenario asks for one.
  for number in "${!path[@]}"; do
    [ "$number" -le 9 ] || printf '"COM%d"="%s"\n' "$number" "${path[$number]}"
  done
  printf '\n'
}

# Replaces the ports block of a prefix's system.reg; Wine must not be running
# on the prefix, or it would write its own copy back over ours.
e2e_set_ports() {
  local prefix=$1 ports=$2 registry=$1/system.reg
  if [ -f "$registry" ]; then
    awk 'BEGIN { skip = 0 }
         /^\[Software\\\\Wine\\\\Ports\]/ { skip = 1; next }
         skip && /^\[/ { skip = 0 }
         !skip { print }' "$registry" >"$registry.new"
  else
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=%s\n\n' "$WINEARCH" >"$registry.new"
  fi
  e2e_ports_block <"$ports" >>"$registry.new"
  mv "$registry.new" "$registry"
}

# Every COM1..COM9 link of the prefix must be a pty that modem_sim listed for
# that number; any other serial device stops the scenario before the DLL runs.
e2e_check_links() {
  local prefix=$1 ports=$2 number link expected
  for number in 1 2 3 4 5 6 7 8 9; do
    expected=$(awk -v n="$number" '$1 == n { print $2 }' "$ports")
    link=$(readlink "$prefix/dosdevices/com$number" 2>/dev/null || true)
    if [ "$link" != "$expected" ]; then
      echo "ABORT: COM$number of $prefix is '$link', expected '${expected:-nothing}'"
      return 1
    fi
  done
}

e2e_make_template() {
  local staging=$E2E_TEMPLATE.staging
  rm -rf "$E2E_TEMPLATE" "$staging"
  mkdir -p "$staging"
  : >"$E2E_ROOT/no-ports"
  e2e_set_ports "$staging" "$E2E_ROOT/no-ports"
  WINEPREFIX=$staging wineboot -i >/dev/null 2>&1
  WINEPREFIX=$staging wineserver -w
  e2e_check_links "$staging" "$E2E_ROOT/no-ports"
  mv "$staging" "$E2E_TEMPLATE"
}

# e2e_copy_template PREFIX: a new prefix made from the template. Hard links:
# Wine adds files to drive_c but does not rewrite the ones there, as long as
# it takes the prefix for up to date. Without the template's
# .update-timestamp it would run its prefix update and rewrite the system
# DLLs in place, under every other prefix sharing them (seen as LoadLibraryA
# failing with error 126 in a parallel run).
e2e_copy_template() {
  mkdir "$1"
  cp -al "$E2E_TEMPLATE/drive_c" "$1/"
  cp -a "$E2E_TEMPLATE/dosdevices" "$E2E_TEMPLATE"/*.reg "$E2E_TEMPLATE/.update-timestamp" "$1/"
}

# e2e_begin NAME DEVICE...: a fresh prefix from the template, modem_sim
# serving the devices, and bin/ holding the DLL and the programs.
e2e_begin() {
  local name=$1
  shift
  e2e_end  # a scenario of two parts ends its first before the second
  [ -d "$E2E_TEMPLATE" ] || { echo "ABORT: no template prefix; run the e2e_prefix test first"; exit 1; }
  E2E_WORK=$E2E_ROOT/${E2E_TAG:-}$name
  rm -rf "$E2E_WORK"
  mkdir -p "$E2E_WORK/bin"
  export WINEPREFIX=$E2E_WORK/prefix
  e2e_copy_template "$WINEPREFIX"
  cp "$E2E_BIN/Tavrin.dll" "$E2E_BIN/e2e_client.exe" "$E2E_BIN/tavrin-find.exe" "$E2E_BIN/tavrin-probe.exe" \
    "$E2E_BIN/tavrin-check.exe" "$E2E_BIN/check_reader.exe" "$E2E_BIN/NullDll.dll" "$E2E_BIN/lock_tool.exe" \
    "$E2E_WORK/bin/"

  "$E2E_SIM" --ports "$E2E_WORK/ports" --log "$E2E_WORK/sim.log" --max-seconds 600 "$@" &
  E2E_SIM_PID=$!
  trap e2e_end EXIT
  local tries=0
  until [ -f "$E2E_WORK/ports" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "ABORT: modem_sim did not start"; exit 1; }
    sleep 0.05
  done
  e2e_set_ports "$WINEPREFIX" "$E2E_WORK/ports"
  # Starting Wine once lets it lay out the COM links, checked before any
  # program of ours opens a port. Its mount manager lays them out beside
  # the program started, so on a loaded machine they can come a moment
  # after it has ended, or not at all when the server ends first (seen on
  # two cores): Wine is started again, up to three times in all.
  local attempt
  for attempt in 1 2 3; do
    wine cmd /c exit >/dev/null 2>&1 || true
    tries=0
    until e2e_check_links "$WINEPREFIX" "$E2E_WORK/ports" >/dev/null; do
      tries=$((tries + 1))
      [ "$tries" -lt 200 ] || break
      sleep 0.1
    done
    e2e_check_links "$WINEPREFIX" "$E2E_WORK/ports" >/dev/null && break
    echo "NOTE: the COM links were not laid out after Wine's start $attempt"
  done
  e2e_check_links "$WINEPREFIX" "$E2E_WORK/ports" || exit 1
}

e2e_end() {
  if [ -n "${E2E_SIM_PID:-}" ]; then
    kill -TERM "$E2E_SIM_PID" 2>/dev/null || true
    wait "$E2E_SIM_PID" 2>/dev/null || true
    E2E_SIM_PID=
  fi
  # Only ever the scenario's own prefix: never a wineserver of the user's.
  [ -z "${E2E_WORK:-}" ] || WINEPREFIX=$E2E_WORK/prefix wineserver -k 2>/dev/null || true
}

# e2e_client OUTPUT ARGS...: runs the client in bin/, output without the
# carriage returns of Windows line ends. Returns the client's exit status.
e2e_client() {
  local output=$1
  shift
  (cd "$E2E_WORK/bin" && wine e2e_client.exe "$@") 2>"$output.stderr" | tr -d '\r' >"$output"
  return "${PIPESTATUS[0]}"
}

# e2e_tool PROGRAM STDOUT STDERR ARGS...: runs a console program of bin/ as
# a user would, its output without the carriage returns of Windows line
# ends. Returns the program's exit status. Wine itself, under load, has
# died of a Unix signal before the program wrote a byte (seen with
# tavrin-find --help): such a run, said so, is made once more; a second
# one, or one that wrote anything, counts as it ends.
e2e_tool() {
  local program=$1 out=$2 err=$3
  shift 3
  local status attempt
  for attempt in 1 2; do
    status=0
    (cd "$E2E_WORK/bin" && wine "$program" "$@") >"$out.raw" 2>"$err.raw" || status=$?
    tr -d '\r' <"$out.raw" >"$out"
    tr -d '\r' <"$err.raw" >"$err"
    e2e_note_signal "$program" "$status" "$err"
    [ "$status" -gt 128 ] && [ "$status" -lt 160 ] && [ ! -s "$out.raw" ] || break
    [ "$attempt" = 1 ] && echo "NOTE: wine $program is run once more"
  done
  return "$status"
}

# e2e_note_signal PROGRAM STATUS STDERR: a status above 128 is a Unix
# signal's end of a Wine process, a crash of Wine itself (a Windows
# exception in the program's own code exits with its code, 5 and the like):
# said so, with what Wine printed, so that it is told apart from a fault of
# the program.
e2e_note_signal() {
  local program=$1 status=$2 err=$3
  [ "$status" -gt 128 ] && [ "$status" -lt 160 ] || return 0
  echo "NOTE: wine $program died of Unix signal $((status - 128)), a crash of Wine, not of the program; Wine printed:"
  head -c 4000 "$err"
  echo
}

# Ends the simulator so that its log has the settings the ports were left in.
e2e_stop_sim() {
  kill -TERM "$E2E_SIM_PID"
  wait "$E2E_SIM_PID" || true
  E2E_SIM_PID=
}

e2e_expect_line() {
  local pattern=$1 file=$2
  grep -Eq "$pattern" "$file" || e2e_fail "no line matching /$pattern/ in $(basename "$file"): $(tr '\n' '|' <"$file")"
}

# The commands a port received, in order, space-separated.
# e2e_rx_count: how many commands modem_sim has received so far, on all
# ports; e2e_rx_beyond COUNT: whether more than COUNT have, so that a
# scenario can wait for a program's scan to reach the devices.
e2e_rx_count() { grep -c '^rx ' "$E2E_WORK/sim.log" 2>/dev/null || true; }
e2e_rx_beyond() { [ "$(e2e_rx_count)" -gt "$1" ]; }

e2e_commands() { awk -v n="$1" '$1 == "rx" && $2 == n { printf "%s ", $5 }' "$E2E_WORK/sim.log"; }

e2e_expect_commands() {
  local port=$1 expected=$2 actual
  actual=$(e2e_commands "$port")
  [ "$actual" = "$expected" ] || e2e_fail "COM$port received [$actual], expected [$expected]"
}

# Every command arrived at the probe's settings, and every port was left as
# modem_sim set it up.
e2e_expect_settings() {
  local during after
  during=$(awk '$1 == "rx" && !($6 == "baud=38400" && $7 == "stop=1" && $8 == "crtscts=1")' "$E2E_WORK/sim.log")
  [ -z "$during" ] || e2e_fail "commands at other than the probe's settings: $during"
  after=$(awk '$1 == "final" && !($3 == "baud=9600" && $4 == "stop=2" && $5 == "crtscts=0")' "$E2E_WORK/sim.log")
  [ -z "$after" ] || e2e_fail "ports not restored: $after"
  grep -q '^final ' "$E2E_WORK/sim.log" || e2e_fail "modem_sim logged no final settings"
  ! grep -q '^partial ' "$E2E_WORK/sim.log" || e2e_fail "bytes outside any command: $(grep '^partial ' "$E2E_WORK/sim.log")"
}

# e2e_wait_for WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds,
# for up to 120 s; then a failure saying that WHAT never happened. The
# bound only tells a hang: a window's start and its probe in a fresh
# locale took more than 20 s on two cores with both prefixes at work.
e2e_wait_for() {
  local what=$1 tries=0
  shift
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 2400 ] || { e2e_fail "$what never happened"; return 1; }
    sleep 0.05
  done
}

# e2e_expect_gone PID NAME AFTER: the program ends within 5 s of AFTER; one
# still running then is a failure, and is ended.
e2e_expect_gone() {
  local pid=$1 name=$2 after=$3
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  e2e_fail "$name is still running after $after"
  kill "$pid" 2>/dev/null || true
}

e2e_value() { awk -v k="$1" '$1 == k { print $2; exit }' "$2"; }

e2e_finish() {
  if [ "$e2e_failures" -gt 0 ]; then
    echo "--- sim.log"
    cat "$E2E_WORK/sim.log"
    exit 1
  fi
  echo "scenario passed"
}

# e2e_probe_waiting_on_com2: tavrin-probe --port 2 in the background, its
# output in $E2E_WORK/out and its pid in $probe, returned once it has sent
# AT and waits for the reply, as a tool that is stopped there would. Wine
# turns a SIGINT into Ctrl+C for the process that gets it. Debian's wine,
# the 32-bit loader, starts a 64-bit program as a process of its own behind
# start.exe, which would get the signal instead: the 64-bit loader runs it
# as itself.
e2e_probe_waiting_on_com2() {
  local loader=wine
  [ "$WINEARCH" != win64 ] || loader=/usr/lib/wine/wine64
  (cd "$E2E_WORK/bin" && exec "$loader" tavrin-probe.exe --port 2) >"$E2E_WORK/out" 2>&1 &
  probe=$!
  e2e_wait_for "the AT on COM2" grep -q '^rx 2 .* AT ' "$E2E_WORK/sim.log"
}
