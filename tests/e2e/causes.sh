#!/usr/bin/env bash
# Devices that fail the dialogue in each of the ways real ones do: a modem
# without ATI92, one without factory profile 2, one set to numeric result
# codes, a GPS receiver talking on its own, a loop-back plug and a silent
# port. tavrin-probe's JSON gives each its cause; Port Check labels each by
# what it did and says what to do, in English and in German.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
# The only modem found whole sits on COM12, which the library never probes.
e2e_begin causes "2=noid:ACME V.92 ACME56K" "3=error:ZOOM" "4=numeric:NUM" "5=nmea" \
  "6=loopback" "7=silent" "12=modem:FAR AWAY ACME56K"
trap 'e2e_end; e2e_stop_display' EXIT

e2e_tool tavrin-probe.exe "$E2E_WORK/json" "$E2E_WORK/json.err" --json || true
python3 - "$E2E_WORK/json" <<'PY' || e2e_fail "the causes are not what the devices did: $(cat "$E2E_WORK/json")"
import json, sys
ports = {p["port"]: p for p in (json.loads(line) for line in open(sys.argv[1])) if "port" in p}
expected = {
    "COM2": ("refused-command", "ATI92"), "COM3": ("refused-command", "AT&F2"),
    "COM4": ("numeric-results", None), "COM5": ("not-a-modem", None),
    "COM6": ("echo-only", None), "COM7": ("silent", None),
}
for port, (cause, refused) in expected.items():
    got = (ports[port]["cause"], ports[port]["refused_command"])
    assert got == (cause, refused), (port, got, ports[port]["exchanges"])
for n in (1, 8, 9):
    assert ports["COM%d" % n]["cause"] is None, ports["COM%d" % n]
PY
e2e_tool tavrin-probe.exe "$E2E_WORK/text" "$E2E_WORK/text.err" || true
e2e_expect_line '^COM2  failed: a modem answered, but refused ATI92$' "$E2E_WORK/text"
e2e_expect_line '^COM4  failed: a modem answered, but with numeric result codes' "$E2E_WORK/text"
e2e_expect_line '^COM5  failed: what came back holds no AT result code' "$E2E_WORK/text"
e2e_expect_line '^COM6  failed: only echoes of the commands came back' "$E2E_WORK/text"
e2e_expect_line '^COM7  failed: nothing answered$' "$E2E_WORK/text"

# Port Check, the modem without ATI92 selected: its row and advice.
e2e_read_window_in en_US.UTF-8 1 "$E2E_WORK/causes-en.png"
english=$E2E_WORK/en_US.UTF-8
e2e_expect_line '^row COM2\|command refused\|' "$english"
e2e_expect_line '^row COM3\|command refused\|' "$english"
e2e_expect_line '^row COM4\|numeric replies\|' "$english"
e2e_expect_line '^row COM5\|not a modem\|' "$english"
e2e_expect_line '^row COM6\|echo only\|' "$english"
e2e_expect_line '^row COM7\|no answer\|' "$english"
e2e_expect_line '^detail A modem is here and works, but it does not answer the identification query ATI92 that Tavrin uses\.' "$english"
# Nothing found, but five ports of COM1 to COM9 hold something: the end
# line names the first, not the port above COM9, and a lookup says that no
# device was found.
e2e_expect_line '^status Done in [0-9]+ s\. No device was found; COM2: command refused, and 4 more ports hold something\.' "$english"
! grep -q '^status.*Device Manager' "$english" || e2e_fail "the end line sends the user to the port above COM9"
e2e_expect_line '^answer FindComDevice\("\*ACME56K", 0\) answers 0: no device was found on any port, so no name can match\.$' "$english"
e2e_read_window_in de_DE.UTF-8 1 "$E2E_WORK/causes-de.png"
german=$E2E_WORK/de_DE.UTF-8
e2e_expect_line '^row COM2\|Befehl abgelehnt\|' "$german"
e2e_expect_line '^row COM4\|Antwort in Ziffern\|' "$german"
e2e_expect_line '^row COM5\|kein Modem\|' "$german"
e2e_expect_line '^row COM6\|nur Echo\|' "$german"
e2e_expect_line '^row COM7\|keine Antwort\|' "$german"
e2e_expect_line '^detail Hier ist ein Modem, und es funktioniert, aber es beantwortet die Kennungsabfrage ATI92 nicht' "$german"
e2e_stop_sim
e2e_expect_commands 12 ''
e2e_expect_settings
e2e_finish
