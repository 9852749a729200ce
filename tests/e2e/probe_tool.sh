#!/usr/bin/env bash
# tavrin-probe as a user runs it to see why a device is or is not found: a
# modem, an ERROR device, a silent one, one that answers a lower-case "ok",
# ports set to no device (under Wine these open and then refuse their
# settings), and a modem on COM12, outside the probed range. The simulator's
# log shows that the tool talks to the ports exactly as the library does.
source "$(dirname "$0")/lib.sh"
e2e_begin probe_tool "2=modem:Tavrin test modem ABC123,echo" "3=error:ERR" "4=silent" \
  "5=lower:LOW" "12=modem:FAR AWAY"
probe() {
  local output=$1
  shift
  e2e_tool tavrin-probe.exe "$output" "$output.err" "$@"
}

status=0
probe "$E2E_WORK/json" --json '*ABC123' 0 || status=$?
[ "$status" = 0 ] || e2e_fail "tavrin-probe --json exited with $status"
tool_lines=$(wc -l <"$E2E_WORK/sim.log")

python3 - "$E2E_WORK/json" <<'PY' || e2e_fail "the JSON report is not what the ports hold: $(cat "$E2E_WORK/json")"
import json, re, sys
lines = [json.loads(line) for line in open(sys.argv[1])]
# First what support asks: the tool, its build, when, on which Windows.
header, lines = lines[0], lines[1:]
assert header["tool"] == "tavrin-probe" and header["program"] == "tavrin-probe.exe", header
assert re.fullmatch(r"\d+\.\d+\.\d+ \(([0-9a-f]{12}(-dirty)?|unknown build)\)", header["version"]), header
assert re.fullmatch(r"[+-]\d\d:\d\d", header["utc_offset"]) and header["program_bits"] in (32, 64), header
assert "tavrin-probe" in header["command_line"], header
assert len(lines) == 13, len(lines)
ports = {p["port"]: p for p in lines[:9]}
assert list(ports) == ["COM%d" % n for n in range(1, 10)], list(ports)
for n in (1, 6, 7, 8, 9):
    p = ports["COM%d" % n]
    assert p["status"] == "refused" and isinstance(p["error"], int) and p["exchanges"] == [], p
modem, error, silent, lower = (ports["COM%d" % n] for n in (2, 3, 4, 5))
assert modem["status"] == "found", modem
assert modem["found_at"] == {"baud": 9600, "data_bits": 8, "parity": "none", "stop_bits": 2,
                             "cts": False, "dsr": False}, modem["found_at"]
assert [e["command"] for e in modem["exchanges"]] == ["AT\r", "AT&F2\r", "ATI92\r"]
assert modem["exchanges"][0]["reply"] == "AT\r\r\nOK\r\n", modem["exchanges"][0]
assert all(e["ok"] for e in modem["exchanges"])
assert modem["record"] == "ATI92\r\r\nTavrin test modem ABC123\r\n\r\n@@COM2\r", modem["record"]
assert error["status"] == "failed" and error["error"] is None and error["record"] is None
assert [(e["command"], e["reply"], e["ok"]) for e in error["exchanges"]] == [
    ("AT\r", "\r\nOK\r\n", True), ("AT&F2\r", "\r\nERROR\r\n", False)], error["exchanges"]
# ERROR came at once; the read then waited for an OK ending.
refusal = error["exchanges"][1]
assert refusal["bytes_ms"] < 1000 and refusal["ms"] >= 5000, refusal
assert [(e["command"], e["reply"], e["ok"]) for e in silent["exchanges"]] == [("AT\r", "", False)]
assert silent["exchanges"][0]["ms"] >= 5000, silent["exchanges"][0]
assert silent["exchanges"][0]["bytes_ms"] is None, silent["exchanges"][0]
assert lower["status"] == "failed" and len(lower["exchanges"]) == 1, lower
assert lower["exchanges"][0]["reply"] == "\r\nok\r\n", lower["exchanges"][0]
assert all(p["restored"] for p in lines[:9])
for n in (1, 6, 7, 8, 9):
    assert ports["COM%d" % n]["error_text"], ports["COM%d" % n]
assert lines[9]["device_list"]["records"] == [modem["record"]], lines[9]
assert "COM12" in lines[10]["outside_range"], lines[10]
assert lines[11]["loaded_copies"] == [], lines[11]
assert lines[12] == {"name": "*ABC123", "index": 0, "port": 2, "pattern": "ABC123",
                     "match_offset": 26, "marker_offset": 36, "pattern_too_long": False,
                     "not_kept_port": None, "list_of": "all ports"}, lines[12]
PY

# The library's own scan of the same ports, for the comparison below.
e2e_client "$E2E_WORK/library" lookup '*ABC123' 0 || e2e_fail "client exited with $?"
e2e_expect_line '^lookup \*ABC123 0 port 2 ' "$E2E_WORK/library"
library_lines=$(wc -l <"$E2E_WORK/sim.log")

status=0
probe "$E2E_WORK/text" --port 2 ABC123 || status=$?
[ "$status" = 0 ] || e2e_fail "tavrin-probe --port 2 exited with $status"
e2e_expect_line '^COM2  found$' "$E2E_WORK/text"
e2e_expect_line 'sent "ATI92\\r", received "ATI92\\r\\r\\nTavrin test modem ABC123\\r\\n\\r\\nOK\\r\\n" in [0-9]+ ms: OK' "$E2E_WORK/text"
e2e_expect_line '^FindComDevice\("ABC123", 0\) answers 2 \(COM2\)$' "$E2E_WORK/text"
e2e_expect_line '^      \(the list of COM2 alone' "$E2E_WORK/text"

# A name FindComDevice answers 0 for whatever the list holds: said first.
probe "$E2E_WORK/long" --port 2 "*$(printf 'A%.0s' $(seq 1 250))" || true
e2e_expect_line '^      without searching: the text after the prefix is 250 characters long' "$E2E_WORK/long"
! grep -q 'occur\|letter case' "$E2E_WORK/long" || e2e_fail "a 250-character name was searched for"
# Output that could not be written is no report.
status=0
(cd "$E2E_WORK/bin" && wine tavrin-probe.exe --port 2 >/dev/full 2>/dev/null) || status=$?
[ "$status" = 4 ] || e2e_fail "tavrin-probe >/dev/full exited with $status, expected 4"

# A program that has the DLL loaded is named, with the file it loaded:
# loaded once its scan has reached a device.
commands=$(e2e_rx_count)
e2e_client "$E2E_WORK/holder" lookup '*ABC123' 0 &
holder=$!
e2e_wait_for "the holder's scan" e2e_rx_beyond "$commands"
probe "$E2E_WORK/copies" --port 9 || true
wait "$holder" || e2e_fail "the client holding the DLL exited with $?"
e2e_expect_line '^Running programs that have a Tavrin.dll loaded:$' "$E2E_WORK/copies"
e2e_expect_line '^  e2e_client.exe \(process [0-9]+\): .*Tavrin.dll$' "$E2E_WORK/copies"
e2e_stop_sim

# What each port received, command by command with the line settings then,
# in the tool's scan and in the library's.
dialogue() { awk -v from="$1" -v to="$2" 'NR > from && NR <= to && $1 == "rx" { print $2, $5, $6, $7, $8 }' "$E2E_WORK/sim.log"; }
tool=$(dialogue 0 "$tool_lines")
library=$(dialogue "$tool_lines" "$library_lines")
# The tool takes one step of its own after the dialogue on the silent COM4:
# AT once more, listened to longer. Without it, the dialogues are the same.
[ "$(echo "$tool" | grep -c '^4 AT ')" = 2 ] ||
  e2e_fail "the tool did not ask the silent COM4 once more: [$(echo $tool)]"
tool=$(echo "$tool" | awk '!($1 == 4 && $2 == "AT" && seen++)')
[ -n "$tool" ] && [ "$tool" = "$library" ] ||
  e2e_fail "the tool's dialogue [$(echo $tool)] differs from the library's [$(echo $library)]"
e2e_expect_commands 12 ''
e2e_expect_settings
e2e_finish
