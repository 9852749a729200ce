#!/usr/bin/env bash
# tavrin-find, the kit's console client, as a user runs it: its exit codes
# and what it prints.
source "$(dirname "$0")/lib.sh"
e2e_begin find_tool "4=modem:FINDME 1.0"
find_tool() {
  local output=$1
  shift
  e2e_tool tavrin-find.exe "$output.txt" "$output.err" "$@"
}
expect_status() {
  local expected=$1 name=$2
  shift 2
  local status=0
  find_tool "$E2E_WORK/$name" "$@" || status=$?
  [ "$status" = "$expected" ] || e2e_fail "tavrin-find $* exited with $status, expected $expected"
}

for bad in "" "A B C" "A 1x" "A 99999999999" "A -1" "--bogus"; do
  # shellcheck disable=SC2086 # the words are the arguments
  expect_status 2 usage $bad
  e2e_expect_line '^usage: tavrin-find NAME' "$E2E_WORK/usage.err"
  # What was wrong comes first.
  e2e_expect_line '^tavrin-find: ' "$E2E_WORK/usage.err"
done
expect_status 2 index ACME56K -1
e2e_expect_line '^tavrin-find: INDEX must be a whole number from 0 to 2147483647, not "-1"$' \
  "$E2E_WORK/index.err"
# An empty NAME is refused at once, without waiting for a scan.
expect_status 2 empty ""
e2e_expect_line '^usage: tavrin-find NAME' "$E2E_WORK/empty.err"
# Each form's output is kept apart, and what reached stderr is shown: on
# two cores Wine once wrote there for --help.
help_case=0
for help in --help -h /?; do
  help_case=$((help_case + 1))
  expect_status 0 "help$help_case" "$help"
  e2e_expect_line '^usage: tavrin-find NAME' "$E2E_WORK/help$help_case.txt"
  [ ! -s "$E2E_WORK/help$help_case.err" ] ||
    e2e_fail "tavrin-find $help wrote to stderr: $(head -c 2000 "$E2E_WORK/help$help_case.err" | tr '\n' '|')"
done
expect_status 0 found '*FINDME'
e2e_expect_line '^COM4$' "$E2E_WORK/found.txt"
e2e_expect_line 'waiting for the port scan' "$E2E_WORK/found.err"
expect_status 1 second FINDME 1
e2e_expect_line '^no device matched "FINDME" at index 1$' "$E2E_WORK/second.err"
e2e_expect_line 'tavrin-probe shows' "$E2E_WORK/second.err"
! grep -q 'at once' "$E2E_WORK/second.err" || e2e_fail "a lookup after a whole scan was called instant"
[ ! -s "$E2E_WORK/second.txt" ] || e2e_fail "a failed search printed on stdout: $(cat "$E2E_WORK/second.txt")"
expect_status 0 init 'ROOT\FINDME' --init
e2e_expect_line '^COM4$' "$E2E_WORK/init.txt"
# A second tavrin-find while the first still has the DLL loaded gets no scan
# of its own: it answers at once, and says so.
find_tool "$E2E_WORK/holder" '*FINDME' &
holder=$!
# The first has loaded the DLL, and its scan runs, once it says it waits.
e2e_wait_for "the first tavrin-find waiting for its scan" \
  grep -qs 'waiting for the port scan' "$E2E_WORK/holder.err.raw"
expect_status 1 late '*FINDME'
e2e_expect_line 'this process has no scan of its own' "$E2E_WORK/late.err"
e2e_expect_line 'with --init' "$E2E_WORK/late.err"
wait "$holder" || e2e_fail "the first of the two exited with $?"
e2e_expect_line '^COM4$' "$E2E_WORK/holder.txt"
# An answer that could not be written is no answer.
status=0
(cd "$E2E_WORK/bin" && wine tavrin-find.exe FINDME >/dev/full 2>/dev/null) || status=$?
[ "$status" = 4 ] || e2e_fail "tavrin-find >/dev/full exited with $status, expected 4"
# A parent that captures stdout alone, giving no stderr or one that cannot
# be written, still gets the answer and its status.
for no_stderr in closed full; do
  status=0
  if [ "$no_stderr" = closed ]; then
    (cd "$E2E_WORK/bin" && wine tavrin-find.exe FINDME >"$E2E_WORK/$no_stderr.raw" 2>&-) || status=$?
  else
    (cd "$E2E_WORK/bin" && wine tavrin-find.exe FINDME >"$E2E_WORK/$no_stderr.raw" 2>/dev/full) ||
      status=$?
  fi
  [ "$status" = 0 ] || e2e_fail "tavrin-find with stderr $no_stderr exited with $status, expected 0"
  tr -d '\r' <"$E2E_WORK/$no_stderr.raw" >"$E2E_WORK/$no_stderr.txt"
  e2e_expect_line '^COM4$' "$E2E_WORK/$no_stderr.txt"
done
e2e_stop_sim
# Three processes, one after the other: three load-time scans and one Init;
# then one more load-time scan, that of the first of the two at once, the
# one whose answer went nowhere, and the two without a stderr.
e2e_expect_commands 4 "$(printf 'AT AT&F2 ATI92 %.0s' 1 2 3 4 5 6 7 8)"
e2e_expect_settings
e2e_finish
