#!/usr/bin/env bash
# Devices whose answers hold more than the dialogue expects: a GSM module's
# status line before its identity (found, and named by its identity) and
# after each OK, an OK with a third line-end character, an XON after the OK,
# a zero byte before it; a modem online in a call, one that wakes too slowly
# for Tavrin's 5 s, one whose S3 was changed to a line feed; and an identity
# in colour. tavrin-probe's JSON gives each its cause and what followed the
# OK; Port Check labels each, in English and German, and shows text as text.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
e2e_begin causes_after_ok "1=statusbefore:GSM MODULE X" "2=statusafter:GSM MODULE Y" \
  "3=extraend:EXTRA 56K" "4=xonafter:XON 56K" "5=zerobefore:ZERO 56K" "6=incall" \
  "7=late:SLEEPY 56K" "8=s3lf:LF 56K" "9=colourid:ACME56K COLOUR"
trap 'e2e_end; e2e_stop_display' EXIT

e2e_tool tavrin-probe.exe "$E2E_WORK/json" "$E2E_WORK/json.err" --json || true
python3 - "$E2E_WORK/json" <<'PY' || e2e_fail "the causes are not what the devices did: $(head -c 4000 "$E2E_WORK/json")"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]) if line.startswith('{"port"')]
ports = {p["port"]: p for p in lines}
expected = {
    "COM2": "ok-then-more", "COM3": "ok-then-more", "COM4": "ok-then-more",
    "COM5": "zero-byte", "COM6": "maybe-in-a-call", "COM7": "answers-late",
    "COM8": "other-line-end",
}
for port, cause in expected.items():
    assert ports[port]["status"] == "failed", (port, ports[port]["status"])
    assert ports[port]["cause"] == cause, (port, ports[port]["cause"], ports[port]["exchanges"])
assert ports["COM2"]["after_ok"] == {"kind": "status-line", "text": '+CMTI: "SM",3'}, ports["COM2"]
assert ports["COM3"]["after_ok"]["kind"] == "line-end", ports["COM3"]
assert ports["COM4"]["after_ok"] == {"kind": "control-byte", "text": "\x11"}, ports["COM4"]
# The late answer came within the tool's own wait, after the library's 5 s.
late = ports["COM7"]
assert late["follow_up"]["command"] == "AT\r" and late["follow_up"]["ok"], late
assert 5000 < late["late_ms"] < 10000, late["late_ms"]
# AT ended in a line feed got the OK that AT ended in a carriage return never did.
assert ports["COM8"]["follow_up"]["command"] == "AT\n" and "OK" in ports["COM8"]["follow_up"]["reply"]
for port in ("COM1", "COM9"):
    assert ports[port]["status"] == "found", (port, ports[port])
# Every port, the tools' own steps included, was put back.
assert all(p["restored"] for p in lines), [p["port"] for p in lines if not p["restored"]]
PY

# Port Check, the modem with the XON after its OK selected.
e2e_read_window_in en_US.UTF-8 3 "$E2E_WORK/causes-after-ok-en.png"
english=$E2E_WORK/en_US.UTF-8
e2e_expect_line '^row COM1\|found\|GSM MODULE X$' "$english"
e2e_expect_line '^row COM2\|more after OK\|' "$english"
e2e_expect_line '^row COM3\|more after OK\|' "$english"
e2e_expect_line '^row COM4\|more after OK\|OK to AT, then the control byte 0x11 \(XON\)$' "$english"
e2e_expect_line '^row COM5\|zero byte\|OK to AT, after a zero byte$' "$english"
e2e_expect_line '^row COM6\|in a call\?\|' "$english"
e2e_expect_line '^row COM7\|answers too late\|no answer to AT within 5 s; AT once more was answered after [5-9](\.[0-9])? s$' "$english"
e2e_expect_line '^row COM8\|other line end\|only AT came back; AT ended in a line feed got OK$' "$english"
e2e_expect_line '^row COM9\|found\|ACME56K COLOUR$' "$english"
e2e_expect_line '^detail What to try: a modem is here and answered AT with OK, but the control byte 0x11 \(XON\) came after the OK' "$english"
# The end line names the first device by its identity, not its status line.
e2e_expect_line '^status Done in [0-9]+ s\. Found GSM MODULE X on COM1, and one more device\.' "$english"
! grep -q '\\x' "$english" || e2e_fail "the window shows byte codes: $(grep -F '\x' "$english" | head -3)"
! grep '^row\|^status' "$english" | grep -q 'RSSI\|not text' ||
  e2e_fail "a status line or stray bytes name a device: $(grep '^row\|^status' "$english" | grep 'RSSI\|not text')"
# The modem in a call selected: row 5 is COM6.
e2e_read_window_in de_DE.UTF-8 5 "$E2E_WORK/causes-after-ok-de.png"
# check_reader writes the ANSI code page.
german=$E2E_WORK/german
iconv -f cp1252 -t utf-8 "$E2E_WORK/de_DE.UTF-8" >"$german"
e2e_expect_line '^row COM2\|mehr nach OK\|' "$german"
e2e_expect_line '^row COM5\|Null-Byte\|' "$german"
e2e_expect_line '^row COM6\|in Verbindung\?\|' "$german"
e2e_expect_line '^row COM7\|antwortet zu spät\|' "$german"
e2e_expect_line '^row COM8\|anderes Zeilenende\|' "$german"
e2e_expect_line '^detail Was Sie tun können: Lesbarer Text kam zurück' "$german"
e2e_stop_sim
e2e_expect_settings
e2e_finish
