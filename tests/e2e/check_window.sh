#!/usr/bin/env bash
# Tavrin Port Check, the window, under Wine on an Xvfb display: read from a
# program in the same prefix as a support tool would, its report copied and
# compared with tavrin-probe's, its --save --exit used as a script would, and
# a screenshot kept in the build tree.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
# The display first: Wine's first start in the prefix decides where its
# windows go.
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
e2e_begin check_window "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=error:Zoom 3095" \
  "12=modem:Zoom 3095 USB Mini Modem"
trap 'e2e_end; e2e_stop_display' EXIT

# Closing during the probe ends after the port being probed, which is put
# back as found; no port after it is opened.
(cd "$E2E_WORK/bin" && wine tavrin-check.exe) >/dev/null 2>&1 &
check=$!
(cd "$E2E_WORK/bin" && wine check_reader.exe --close-during 'Probing COM2') >"$E2E_WORK/close.raw" \
  2>/dev/null || e2e_fail "check_reader --close-during exited with $?"
wait "$check" || e2e_fail "tavrin-check exited with $? after closing"
tr -d '\r' <"$E2E_WORK/close.raw" >"$E2E_WORK/close"
e2e_expect_line '^status Stopping after COM2' "$E2E_WORK/close"
e2e_expect_line '^closed 1$' "$E2E_WORK/close"
e2e_expect_commands 2 'AT AT&F2 ATI92 '
e2e_expect_commands 5 ''

# The session ends (logoff) while COM5 waits for its reply to AT&F2, 4 s of
# it still to go: the probe stops where it stands, COM5 is put back as found
# (the settings checked at the end), and the process is gone at once.
# The reader ends the session once the simulator has had COM5's AT&F2.
at_f2_on_com5() { grep -c '^rx 5 .* AT&F2 ' "$E2E_WORK/sim.log" || true; }
at_f2_beyond() { [ "$(at_f2_on_com5)" -gt "$1" ]; }
asked=$(at_f2_on_com5)
rm -f "$E2E_WORK/bin/session-end-go"
(cd "$E2E_WORK/bin" && wine tavrin-check.exe) >/dev/null 2>&1 &
check=$!
(cd "$E2E_WORK/bin" && wine check_reader.exe --end-session-during 'Probing COM5') \
  >"$E2E_WORK/logoff.raw" 2>/dev/null &
reader=$!
e2e_wait_for "COM5's AT&F2" at_f2_beyond "$asked"
touch "$E2E_WORK/bin/session-end-go"
wait "$reader" || e2e_fail "check_reader --end-session-during exited with $?"
e2e_expect_gone "$check" tavrin-check "the session ended"
status=0
wait "$check" 2>/dev/null || status=$?
# A probe cut short found nothing: the status of a stopped tavrin-probe,
# STATUS_CONTROL_C_EXIT (0xC000013A), whose low byte the shell sees.
[ "$status" = 58 ] || e2e_fail "Port Check exited with $status when the session ended, expected 58"
tr -d '\r' <"$E2E_WORK/logoff.raw" >"$E2E_WORK/logoff"
e2e_expect_line '^closed 1$' "$E2E_WORK/logoff"
ended_ms=$(e2e_value ended_ms "$E2E_WORK/logoff")
[ "${ended_ms:-99999}" -lt 2000 ] || e2e_fail "Port Check took ${ended_ms:-?} ms to end with the session"
e2e_expect_commands 5 'AT AT&F2 '

# Another program holds a Tavrin.dll: the window names it above the list.
# It has loaded it once its scan has reached a device.
commands=$(e2e_rx_count)
(cd "$E2E_WORK/bin" && wine e2e_client.exe exit 90000) >/dev/null 2>&1 &
holder=$!
e2e_wait_for "the holder's scan" e2e_rx_beyond "$commands"
(cd "$E2E_WORK/bin" && wine tavrin-check.exe) >/dev/null 2>&1 &
check=$!
e2e_read_check_window "$E2E_WORK/reader.raw" 4 2000 "$E2E_WORK/port-check.png" ||
  e2e_fail "check_reader exited with $?"
# Esc closed the window; a window still open after that is a failure.
e2e_expect_gone "$check" tavrin-check Esc
wait "$check" || e2e_fail "tavrin-check exited with $?"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

reader=$E2E_WORK/reader
tr -d '\r' <"$E2E_WORK/reader.raw" >"$reader"
# The end line names the program that shares the scan, with what to do.
e2e_expect_line '^status Done in [0-9]+ s\. Found ACME V\.92 Data/Fax Modem ACME56K on COM2\. e2e_client\.exe \(process [0-9]+\) has a Tavrin\.dll loaded: close it before you start your program\.$' "$reader"
for control in 'SysListView32 101' 'Edit 102' 'Static 103' 'Edit 105' 'Button 1 &Find' \
  'msctls_progress32 107' 'Static 108 Done' 'Button 109 &Probe again' 'Button 110 &Copy report' \
  'Button 111 &Save report' 'Button 2 C&lose'; do
  grep -qi "^control $control" "$reader" || e2e_fail "no control $control: $(grep '^control' "$reader" | tr '\n' '|')"
done
e2e_expect_line '^rows 9$' "$reader"
e2e_expect_line '^row COM1\|not usable\|$' "$reader"
e2e_expect_line '^row COM2\|found\|ACME V.92 Data/Fax Modem ACME56K$' "$reader"
e2e_expect_line '^row COM5\|command refused\|no OK after AT&F2 \(replied ERROR\)$' "$reader"
e2e_expect_line '^detail A modem is here and works, but it refuses AT&F2, with which Tavrin resets it to its factory profile 2\.' "$reader"
e2e_expect_line '^COM5  failed: a modem answered, but refused AT&F2$' "$reader"
# The window shows the reply as text, its line ends named; the report
# keeps the bytes as escapes.
e2e_expect_line 'sent "AT&F2\\r", received "\[CR LF\]ERROR\[CR LF\]" by [0-9]+ ms, then waited until [0-9]+ ms' "$reader"
e2e_expect_line '^warning Another program has a Tavrin\.dll loaded: e2e_client\.exe \(process [0-9]+\)\. A program started now' "$reader"
# A device was found: the ports above the range are only worth knowing of.
e2e_expect_line '^COM10, COM12 also exist on this machine; Tavrin never probes ports above COM9\.$' "$reader"
e2e_expect_line '^answer FindComDevice\("\*ACME56K", 0\) answers 2: your program finds this device on COM2\.$' "$reader"
e2e_expect_line '^closed 1$' "$reader"

# The copied report opens with what support asks first and ends with the
# lookup made in the window; between them it is tavrin-probe's text for the
# same ports, timings aside, and the other programs and the count of those
# it could not look into, which depend on what else runs at that moment.
timings_aside() {
  tr -d '\r' <"$1" | sed '1s/^\xEF\xBB\xBF//' | awk 'NR == 1 && /^(Tavrin Port Check|tavrin-probe) / { skip = 1 }
    skip { if ($0 == "") skip = 0; next } { print }' | sed '/^FindComDevice(/,$d' |
    sed -E 's/(in|by|until|after) [0-9]+ (ms|s)/\1 N \2/g' |
    sed -E '/other running programs? (was|were) not looked into/d; /^ A 32-bit program cannot see/d' |
    sed -E '/^Port Check: COM[0-9], /d' |
    sed -E '/^Running programs that have a Tavrin.dll loaded:/,/^$/d; /^No running program has a Tavrin.dll/,/^$/d'
}
e2e_tool tavrin-probe.exe "$E2E_WORK/probe.txt" "$E2E_WORK/probe.err" || true
clipboard=$WINEPREFIX/drive_c/clipboard.txt
[ -s "$clipboard" ] || e2e_fail "Copy report put nothing on the clipboard"
tr -d '\r' <"$clipboard" >"$E2E_WORK/clipboard"
e2e_expect_line '^Tavrin Port Check [0-9]+\.[0-9]+\.[0-9]+ \(([0-9a-f]{12}(-dirty)?|unknown build)\) \(tavrin-check\.exe\), a (32|64)-bit program$' "$E2E_WORK/clipboard"
e2e_expect_line '^Date: 20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC[+-][0-9]{2}:[0-9]{2}$' "$E2E_WORK/clipboard"
e2e_expect_line '^Windows: [0-9]+\.[0-9]+ build [0-9]+, (32|64)-bit$' "$E2E_WORK/clipboard"
e2e_expect_line '^Command line: .*tavrin-check\.exe' "$E2E_WORK/clipboard"
e2e_expect_line '^  e2e_client\.exe \(process [0-9]+\): ' "$E2E_WORK/clipboard"
e2e_expect_line '^FindComDevice\("\*ACME56K", 0\) answers 2 \(COM2\)$' "$E2E_WORK/clipboard"
# Each port as the window words it, in English, above its technical lines.
e2e_expect_line '^Port Check: COM5, command refused\. A modem is here and works, but it refuses AT&F2' "$E2E_WORK/clipboard"
grep -A1 '^Port Check: COM5, ' "$E2E_WORK/clipboard" | grep -q '^COM5  failed' ||
  e2e_fail "COM5's words are not right above its technical lines"
diff <(timings_aside "$clipboard") <(timings_aside "$E2E_WORK/probe.txt") >"$E2E_WORK/copy.diff" ||
  e2e_fail "the copied report differs from tavrin-probe's: $(head -c 2000 "$E2E_WORK/copy.diff")"

# A port above COM9 is refused as tavrin-probe refuses it; with --exit no
# message box waits for a user.
status=0
(cd "$E2E_WORK/bin" && timeout 60 wine tavrin-check.exe --port 12 --exit) >/dev/null \
  2>"$E2E_WORK/above.err" || status=$?
[ "$status" = 2 ] || e2e_fail "tavrin-check --port 12 --exit exited with $status, expected 2"
e2e_expect_line '^COM12 is above COM9: Tavrin\.dll never probes it\.' "$E2E_WORK/above.err"

# No file to write, or a device for one: refused before any probe, with the
# reason on stderr, and nothing is written anywhere (a modem on COM2 would
# take the report's lines for commands).
before=$(e2e_commands 2)
for target in "" COM2 'C:\nul.txt' '\\.\COM2' 'COM2:' '\\?\GLOBALROOT\Device\Null' 'nul:'; do
  status=0
  (cd "$E2E_WORK/bin" && timeout 60 wine tavrin-check.exe --save "$target" --exit) >/dev/null \
    2>"$E2E_WORK/refused.err" || status=$?
  [ "$status" = 2 ] || e2e_fail "tavrin-check --save '$target' --exit exited with $status, expected 2"
  [ -s "$E2E_WORK/refused.err" ] || e2e_fail "tavrin-check --save '$target' said nothing on stderr"
  [ -n "$target" ] || e2e_expect_line '^--save needs the name of the file' "$E2E_WORK/refused.err"
  [ "$target" != COM2 ] || e2e_expect_line '^COM2 is the name of a device, not of a file' \
    "$E2E_WORK/refused.err"
  [ "$target" != COM2: ] || e2e_expect_line '^COM2: is the name of a device, not of a file' \
    "$E2E_WORK/refused.err"
done
[ "$(e2e_commands 2)" = "$before" ] || e2e_fail "a refused --save sent COM2 [$(e2e_commands 2)]"

# --save FILE --exit, as a support script runs it.
status=0
(cd "$E2E_WORK/bin" && wine tavrin-check.exe --save 'C:\saved.txt' --exit) >/dev/null 2>&1 || status=$?
[ "$status" = 0 ] || e2e_fail "tavrin-check --save --exit exited with $status, expected 0"
# UTF-8 with a byte-order mark, which Notepad reads right.
[ "$(head -c 3 "$WINEPREFIX/drive_c/saved.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  e2e_fail "the saved report does not start with a UTF-8 byte-order mark"
diff <(timings_aside "$WINEPREFIX/drive_c/saved.txt") <(timings_aside "$E2E_WORK/probe.txt") \
  >"$E2E_WORK/save.diff" || e2e_fail "the saved report differs from tavrin-probe's: $(head -c 2000 "$E2E_WORK/save.diff")"

# A name as long as the file system takes (244 characters and ".txt") is
# saved: the new file beside it has a short name of its own.
long_name=$(printf 'n%.0s' $(seq 1 244)).txt
status=0
(cd "$E2E_WORK/bin" && wine tavrin-check.exe --port 2 --save "C:\\$long_name" --exit) \
  >/dev/null 2>"$E2E_WORK/save-long-name.err" || status=$?
[ "$status" = 0 ] || e2e_fail "a save to a 248-character name exited with $status: $(cat "$E2E_WORK/save-long-name.err")"
[ -s "$WINEPREFIX/drive_c/$long_name" ] || e2e_fail "a save to a 248-character name wrote nothing"

# A save that fails says why, on the script's stderr too, and exits 2.
status=0
(cd "$E2E_WORK/bin" && wine tavrin-check.exe --port 2 --save 'C:\no such folder\r.txt' --exit) \
  >/dev/null 2>"$E2E_WORK/save-failed.err" || status=$?
[ "$status" = 2 ] || e2e_fail "a failed save exited with $status, expected 2"
e2e_expect_line 'The report could not be saved to C:\\no such folder\\r\.txt: .+ \(3\)' \
  "$E2E_WORK/save-failed.err"
# A save over a file whose write fails half-way leaves the old file byte
# for byte, and nothing of its own beside it. The file-size limit stands in
# for a full disk: a write past 1 KiB fails (EFBIG, its signal ignored).
# The prefix's wineserver is started first, outside the limit, as it keeps
# the registry's files.
old_report="$WINEPREFIX/drive_c/old report.txt"
head -c 20000 /dev/zero | tr '\0' 'o' >"$old_report"
cp "$old_report" "$E2E_WORK/old-report.copy"
wineserver -p 2>/dev/null || true
status=0
(cd "$E2E_WORK/bin" && trap '' XFSZ && ulimit -f 1 &&
  exec wine tavrin-check.exe --port 2 --save 'C:\old report.txt' --exit) \
  >/dev/null 2>"$E2E_WORK/save-full.err" || status=$?
[ "$status" = 2 ] || e2e_fail "a save whose write failed exited with $status, expected 2"
e2e_expect_line '^The report could not be saved to C:\\old report\.txt: ' "$E2E_WORK/save-full.err"
cmp -s "$old_report" "$E2E_WORK/old-report.copy" ||
  e2e_fail "a failed save changed the old file: $(head -c 80 "$old_report")"
! ls "$WINEPREFIX/drive_c" | grep -q '~tavrin' ||
  e2e_fail "a failed save left its file: $(ls "$WINEPREFIX/drive_c")"
# However long the path, the message holds it whole, with the reason.
long_path="C:\\$(printf 'p%.0s' $(seq 1 5000))\\r.txt"
status=0
(cd "$E2E_WORK/bin" && wine tavrin-check.exe --port 2 --save "$long_path" --exit) \
  >/dev/null 2>"$E2E_WORK/save-long.err" || status=$?
[ "$status" = 2 ] || e2e_fail "a save to a 5000-character path exited with $status, expected 2"
grep -qF "The report could not be saved to $long_path: " "$E2E_WORK/save-long.err" ||
  e2e_fail "the long path's message: $(head -c 300 "$E2E_WORK/save-long.err")"
e2e_expect_line ': [^:]+ \([0-9]+\).$' "$E2E_WORK/save-long.err"
e2e_stop_sim

# The screenshot shows something: not one flat colour.
colours=$(convert "$E2E_WORK/port-check.png" -format '%k' info: 2>/dev/null || echo 0)
[ "${colours:-0}" -gt 20 ] || e2e_fail "the screenshot is blank ($colours colours)"
e2e_expect_settings
e2e_finish
