#!/usr/bin/env bash
# Two programs, each with its own copy of the DLL beside it, load it at the
# same moment. Each file has a shared section of its own, so each starts a
# scan; the ports' machine-wide locks make the second scan follow the first
# port by port. Both find the modem, COM2 hears two whole dialogues one after
# the other, and is left as found. With E2E_BIN2 set to the other
# architecture's build, the two are a 64-bit and a 32-bit program.
source "$(dirname "$0")/lib.sh"
e2e_begin ${E2E_SCENARIO:-own_copies} "2=modem:ABC123"
mkdir "$E2E_WORK/bin2"
cp "${E2E_BIN2:-$E2E_BIN}/Tavrin.dll" "${E2E_BIN2:-$E2E_BIN}/e2e_client.exe" "$E2E_WORK/bin2/"
(cd "$E2E_WORK/bin" && wine e2e_client.exe lookup ABC123 0) 2>/dev/null | tr -d '\r' >"$E2E_WORK/first" &
first=$!
(cd "$E2E_WORK/bin2" && wine e2e_client.exe lookup ABC123 0) 2>/dev/null | tr -d '\r' >"$E2E_WORK/second" &
second=$!
wait "$first" || e2e_fail "first client exited with $?"
wait "$second" || e2e_fail "second client exited with $?"
e2e_stop_sim

e2e_expect_line '^lookup ABC123 0 port 2 ' "$E2E_WORK/first"
e2e_expect_line '^lookup ABC123 0 port 2 ' "$E2E_WORK/second"
# Never interleaved: one whole dialogue, then the other.
e2e_expect_commands 2 'AT AT&F2 ATI92 AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
