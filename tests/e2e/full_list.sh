#!/usr/bin/env bash
# Two modems with 980-byte identities fill the 2000-byte device list; the
# plain modem on COM3 after them is found, but not kept. tavrin-probe says
# so in its tail and its lookup, and counts it as no device found for that
# name; Port Check gives it a state of its own, does not count it in its end
# line, and its lookup says where it was.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
long_a="A$(printf 'a%.0s' $(seq 1 979))"
long_b="B$(printf 'b%.0s' $(seq 1 979))"
e2e_begin full_list "1=modem:$long_a" "2=modem:$long_b" "3=modem:PlainModem PM3"
trap 'e2e_end; e2e_stop_display' EXIT

status=0
e2e_tool tavrin-probe.exe "$E2E_WORK/probe" "$E2E_WORK/probe.err" '*PM3' || status=$?
[ "$status" = 1 ] || e2e_fail "tavrin-probe *PM3 exited with $status, expected 1"
e2e_expect_line '^COM3: a device was found, but not kept: the device list was full' "$E2E_WORK/probe"
e2e_expect_line '^      found on COM3, but not kept: the device list was full$' "$E2E_WORK/probe"

(cd "$E2E_WORK/bin" && wine tavrin-check.exe) >/dev/null 2>&1 &
check=$!
e2e_read_check_window "$E2E_WORK/window.raw" 2 1000 "$E2E_WORK/full-list.png" ||
  e2e_fail "check_reader exited with $?"
e2e_expect_gone "$check" tavrin-check Esc
wait "$check" 2>/dev/null || true
tr -d '\r' <"$E2E_WORK/window.raw" >"$E2E_WORK/window"
e2e_expect_line '^row COM3\|found, not kept\|PlainModem PM3 \(not stored: the device list is full\)$' \
  "$E2E_WORK/window"
e2e_expect_line '^detail A modem is here and answered Tavrin, but the device list \(2000 bytes\) was already full' \
  "$E2E_WORK/window"
# The end line counts the two kept, not the third.
e2e_expect_line '^status Done in [0-9]+ s\. Found A[a.]+ on COM1, and one more device\.' "$E2E_WORK/window"
e2e_read_window_in de_DE.UTF-8 2 "$E2E_WORK/full-list-de.png"
# The reader's ANSI text of German words is not UTF-8.
german=$E2E_WORK/german
iconv -f latin1 -t utf-8 "$E2E_WORK/de_DE.UTF-8" >"$german"
e2e_expect_line '^row COM3\|gefunden, nicht behalten\|PlainModem PM3 \(nicht gespeichert: die Geräteliste ist voll\)$' \
  "$german"
e2e_expect_line '^detail Hier ist ein Modem, und es hat Tavrin geantwortet, aber die Geräteliste \(2000 Bytes\) war' \
  "$german"
e2e_expect_line '^status Fertig nach [0-9]+ s\. Gefunden: A[a.]+ an COM1 und ein weiteres Gerät\.' "$german"
e2e_stop_sim
e2e_expect_settings
e2e_finish
