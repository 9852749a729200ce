#!/usr/bin/env bash
# What a device sent, said as it was: an identity with an XON in it, one
# that begins with OK and trickles (read only up to its own OK), a console
# with a bold prompt, a GPS receiver at 4800 baud, an ok in lower case, two
# identical modems, and a modem refusing ATI92 beside a port above COM9,
# where the end line names the refused modem, not the port above.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
e2e_begin causes_text "1=xonid:XON ID 56K" "2=okfirst:OKIFAX V.34" "3=console" \
  "4=noid:REFUSING 56K" "5=gps4800" "6=lower:LOWER 56K" "7=modem:TWIN ACME56K" \
  "8=modem:TWIN ACME56K" "10=modem:BEYOND 56K"
trap 'e2e_end; e2e_stop_display' EXIT

e2e_tool tavrin-probe.exe "$E2E_WORK/json" "$E2E_WORK/json.err" --json || true
python3 - "$E2E_WORK/json" <<'PY' || e2e_fail "the causes are not what the devices did: $(head -c 4000 "$E2E_WORK/json")"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]) if line.startswith('{"port"')]
ports = {p["port"]: p for p in lines}
expected = {"COM3": "maybe-in-a-call", "COM4": "refused-command", "COM5": "wrong-speed",
            "COM6": "lower-case-ok"}
for port, cause in expected.items():
    assert ports[port]["cause"] == cause, (port, ports[port]["cause"], ports[port]["exchanges"])
assert ports["COM5"]["on_its_own"], ports["COM5"]
for port in ("COM1", "COM2", "COM7", "COM8"):
    assert ports[port]["status"] == "found", (port, ports[port])
assert ports["COM2"]["cut_at_ok"] and not ports["COM1"]["cut_at_ok"], (ports["COM1"], ports["COM2"])
PY

# Port Check, the refused modem selected; its lookup of *ACME56K finds both twins.
e2e_read_window_in en_US.UTF-8 3 "$E2E_WORK/causes-text-en.png"
english=$E2E_WORK/en_US.UTF-8
e2e_expect_line '^row COM1\|found\|XON ID 56K$' "$english"
e2e_expect_line '^row COM2\|found\|a device with an empty identity \(Tavrin stopped reading at "OKIF"\)$' "$english"
e2e_expect_line '^row COM3\|in a call\?\|no OK after AT \(replied core-switch-07 login: \)' "$english"
e2e_expect_line '^row COM5\|wrong speed\|' "$english"
e2e_expect_line '^row COM6\|ok in lower case\|' "$english"
e2e_expect_line '^answer FindComDevice\("\*ACME56K", i\) finds a device for each index i: COM7 for 0, COM8 for 1\.' "$english"
e2e_expect_line '^status Done in [0-9]+ s\. Found XON ID 56K on COM1, and 3 more devices\.' "$english"
e2e_read_window_in de_DE.UTF-8 3 "$E2E_WORK/causes-text-de.png"
# check_reader writes the ANSI code page.
german=$E2E_WORK/german
iconv -f cp1252 -t utf-8 "$E2E_WORK/de_DE.UTF-8" >"$german"
e2e_expect_line '^row COM6\|ok kleingeschrieben\|' "$german"
e2e_expect_line '^answer FindComDevice\("\*ACME56K", i\) findet für jeden Index i ein Gerät: COM7 für 0, COM8 für 1\.' "$german"
e2e_stop_sim
e2e_expect_settings

# No device found on COM1 to COM9: the end line names the refused modem on
# COM4, not the port above COM9.
e2e_begin causes_text_refused "4=noid:REFUSING 56K" "10=modem:BEYOND 56K"
trap 'e2e_end; e2e_stop_display' EXIT
e2e_read_window_in en_US.UTF-8 3 "$E2E_WORK/causes-refused-en.png"
english=$E2E_WORK/en_US.UTF-8
e2e_expect_line '^status Done in [0-9]+ s\. No device was found; COM4: command refused\. Select it to see why\.' "$english"
! grep -q '^status.*Device Manager' "$english" || e2e_fail "the end line sends the user to the port above COM9: $(grep '^status' "$english")"
# Wine adds ports of its own above COM9: COM10 is the scenario's, others may follow.
e2e_expect_line '^warning COM10[ ,A-Z0-9]* also exists? on this machine; Tavrin never probes' "$english"
e2e_read_window_in de_DE.UTF-8 3 "$E2E_WORK/causes-refused-de.png"
iconv -f cp1252 -t utf-8 "$E2E_WORK/de_DE.UTF-8" >"$E2E_WORK/german"
e2e_expect_line '^status Fertig nach [0-9]+ s\. Kein Gerät gefunden; COM4: Befehl abgelehnt\.' "$E2E_WORK/german"
e2e_stop_sim
e2e_expect_settings
e2e_finish
