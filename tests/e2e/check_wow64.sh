#!/usr/bin/env bash
# A 32-bit tavrin-probe and Port Check on 64-bit Windows while a 64-bit
# program holds its own Tavrin.dll: they cannot see into it, and say so,
# never that no program has a Tavrin.dll loaded. E2E_BIN is the 64-bit
# build, E2E_BIN2 the 32-bit one.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
e2e_begin check_wow64 "2=modem:ACME V.92 ACME56K"
trap 'e2e_end; e2e_stop_display' EXIT
mkdir -p "$E2E_WORK/bin32"
cp "$E2E_BIN2/Tavrin.dll" "$E2E_BIN2/tavrin-probe.exe" "$E2E_BIN2/tavrin-check.exe" \
  "$E2E_BIN2/check_reader.exe" "$E2E_WORK/bin32/"

# The 64-bit holder, by the 64-bit loader.
(cd "$E2E_WORK/bin" && exec /usr/lib/wine/wine64 e2e_client.exe exit 90000) >/dev/null 2>&1 &
holder=$!
e2e_wait_for "the holder's scan" grep -q '^rx 2 ' "$E2E_WORK/sim.log"

(cd "$E2E_WORK/bin32" && wine tavrin-probe.exe --port 9) >"$E2E_WORK/text.raw" 2>&1 || true
tr -d '\r' <"$E2E_WORK/text.raw" >"$E2E_WORK/text"
e2e_expect_line '^No 32-bit program has a Tavrin\.dll loaded' "$E2E_WORK/text"
e2e_expect_line '^[0-9]+ 64-bit programs? (was|were) not looked into: this 32-bit tool cannot see' "$E2E_WORK/text"
e2e_expect_line 'the 64-bit$' "$E2E_WORK/text"
! grep -q '^No running program' "$E2E_WORK/text" || e2e_fail "the 32-bit probe said no program has one"
(cd "$E2E_WORK/bin32" && wine tavrin-probe.exe --port 9 --json) >"$E2E_WORK/json.raw" 2>&1 || true
e2e_expect_line '"not_looked_into_64_bit": [1-9]' "$E2E_WORK/json.raw"

(cd "$E2E_WORK/bin32" && wine tavrin-check.exe --port 9) >/dev/null 2>&1 &
check=$!
(cd "$E2E_WORK/bin32" && wine check_reader.exe 'C:\clipboard.txt' 8 0) >"$E2E_WORK/reader.raw" \
  2>/dev/null || e2e_fail "check_reader exited with $?"
e2e_expect_gone "$check" tavrin-check Esc
wait "$check" || e2e_fail "tavrin-check exited with $?"
tr -d '\r' <"$E2E_WORK/reader.raw" >"$E2E_WORK/reader"
e2e_expect_line '^warning This 32-bit Port Check cannot look into 64-bit programs, and [0-9]+ (was|were) not looked into\.' "$E2E_WORK/reader"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
e2e_finish
