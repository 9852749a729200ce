#!/usr/bin/env bash
# More of the ways real devices fail the dialogue: an OK ended by a carriage
# return alone, a bare OK, an identity longer than the read, a call coming
# in, a modem at another speed, one unplugged after AT, a modem in quiet
# mode with its echo on and one with it off; and a modem whose RING comes
# before each answer, which is found, and named by its identity. tavrin-probe's
# JSON gives each its cause; Port Check labels each, in English and German.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
e2e_begin causes_more "1=okcr:OKCR 56K" "2=bareok:BARE 56K" "3=huge:HUGE 56K" \
  "4=ringafter:RINGER 56K" "5=wrongspeed" "6=vanish:GONE 56K" "7=quiet,echo" \
  "8=ringbefore:ACME RINGS 56K" "9=quiet"
trap 'e2e_end; e2e_stop_display' EXIT

e2e_tool tavrin-probe.exe "$E2E_WORK/json" "$E2E_WORK/json.err" --json || true
python3 - "$E2E_WORK/json" <<'PY' || e2e_fail "the causes are not what the devices did: $(head -c 3000 "$E2E_WORK/json")"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]) if line.startswith('{"port"')]
ports = {p["port"]: p for p in lines}
expected = {
    "COM1": "ok-without-line-end", "COM2": "ok-without-line-end", "COM3": "reply-too-long",
    "COM4": "incoming-call", "COM5": "wrong-speed", "COM6": "stopped-answering",
    "COM7": "echo-only", "COM9": "silent",
}
for port, cause in expected.items():
    assert ports[port]["status"] == "failed", (port, ports[port]["status"])
    assert ports[port]["cause"] == cause, (port, ports[port]["cause"], ports[port]["exchanges"])
# The reply that filled the read says so; no other does.
assert [e["truncated"] for e in ports["COM3"]["exchanges"]] == [False, False, True]
assert not any(e["truncated"] for p in lines if p["port"] != "COM3" for e in p["exchanges"])
# RING before each answer does not keep the modem from being found.
assert ports["COM8"]["status"] == "found" and "ACME RINGS 56K" in ports["COM8"]["record"]
PY

# Port Check, the identity too long selected: its row and advice.
e2e_read_window_in en_US.UTF-8 2 "$E2E_WORK/causes-more-en.png"
english=$E2E_WORK/en_US.UTF-8
e2e_expect_line '^row COM1\|OK without line end\|' "$english"
e2e_expect_line '^row COM2\|OK without line end\|' "$english"
e2e_expect_line '^row COM3\|answer too long\|' "$english"
e2e_expect_line '^row COM4\|call coming in\|' "$english"
e2e_expect_line '^row COM5\|wrong speed\|no OK after AT \(replied 10 bytes that are not text\)$' "$english"
e2e_expect_line '^row COM6\|stopped answering\|' "$english"
e2e_expect_line '^row COM7\|echo only\|' "$english"
e2e_expect_line '^row COM8\|found\|ACME RINGS 56K$' "$english"
e2e_expect_line '^row COM9\|no answer\|' "$english"
e2e_expect_line '^detail A device is here and answered ATI92, but its answer is longer than the 999 bytes Tavrin reads' "$english"
# The end line names the modem by its identity, not by its RING.
e2e_expect_line '^status Done in [0-9]+ s\. Found ACME RINGS 56K on COM8\.' "$english"
! grep -q '\\x' "$english" || e2e_fail "the window shows byte codes: $(grep -F '\x' "$english" | head -3)"
e2e_read_window_in de_DE.UTF-8 2 "$E2E_WORK/causes-more-de.png"
german=$E2E_WORK/de_DE.UTF-8
e2e_expect_line '^row COM1\|OK ohne Zeilenende\|' "$german"
e2e_expect_line '^row COM3\|Antwort zu lang\|' "$german"
e2e_expect_line '^row COM4\|Anruf kommt\|' "$german"
e2e_expect_line '^row COM5\|falsche Geschwindigkeit\|' "$german"
e2e_expect_line '^row COM6\|antwortet nicht mehr\|' "$german"
e2e_stop_sim
e2e_expect_settings
e2e_finish
