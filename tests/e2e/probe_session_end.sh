#!/usr/bin/env bash
# tavrin-probe at logoff, in the middle of a port's dialogue: a console
# program that has loaded user32 hears of the session's end only through a
# window of its own, which it keeps hidden. It sends nothing more, puts the
# port back as found and ends at once, with the status of a stopped probe.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
# The modem answers 3 s after each command: the probe is waiting for the
# reply to AT, with the port at the probe's settings, when the session ends.
e2e_begin probe_session_end "2=modem:ACME56K,delay=3000"
trap 'e2e_end; e2e_stop_display' EXIT
e2e_probe_waiting_on_com2
(cd "$E2E_WORK/bin" && wine check_reader.exe --end-session-of TavrinProbeSession) \
  >"$E2E_WORK/logoff.raw" 2>/dev/null || e2e_fail "check_reader --end-session-of exited with $?"
tr -d '\r' <"$E2E_WORK/logoff.raw" >"$E2E_WORK/logoff"
e2e_expect_line '^query_answer 1$' "$E2E_WORK/logoff"
e2e_expect_line '^closed 1$' "$E2E_WORK/logoff"
ended_ms=$(e2e_value ended_ms "$E2E_WORK/logoff")
[ "${ended_ms:-99999}" -lt 3000 ] || e2e_fail "tavrin-probe took ${ended_ms:-?} ms to end with the session"
status=0
wait "$probe" || status=$?
# STATUS_CONTROL_C_EXIT, 0xC000013A, as the shell sees it: its low byte.
[ "$status" = 58 ] || e2e_fail "tavrin-probe exited with $status at the session's end, expected 58"
e2e_stop_sim
e2e_expect_commands 2 "AT "
e2e_expect_settings
e2e_finish
