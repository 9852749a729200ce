#!/usr/bin/env bash
# The port lock as other programs see it: read from outside while a scan
# holds it, its descriptor lets everyone wait for it and its creator do
# anything, with the Low label; and a lock made by another user's or a
# service's scan, which refuses CreateMutexA but lets anyone wait, is waited
# for rather than passed by through Local\.
source "$(dirname "$0")/lib.sh"

# Replies after 2 s: COM1's probe, and its lock, last about 7.5 s, time
# enough for the reader to start up beside the client even on a busy machine.
e2e_begin lock_security_read "1=modem:ABC123,delay=2000"
(cd "$E2E_WORK/bin" && exec wine e2e_client.exe lookup ABC123 0) >"$E2E_WORK/client.raw" 2>/dev/null &
client=$!
e2e_tool lock_tool.exe "$E2E_WORK/descriptor" "$E2E_WORK/descriptor.err" read 'Global\Tavrin.Port.COM1' 10000 ||
  e2e_fail "lock_tool read exited with $?: $(cat "$E2E_WORK/descriptor")"
wait "$client" || e2e_fail "client exited with $?"
e2e_stop_sim
expected='dacl allow 0x00100001 S-1-1-0
dacl allow 0x001f0001 S-1-3-4
sacl label 0x00000001 S-1-16-4096'
[ "$(cat "$E2E_WORK/descriptor")" = "$expected" ] ||
  e2e_fail "the lock's descriptor reads: $(tr '\n' '|' <"$E2E_WORK/descriptor")"

# Another program holds COM1's lock for 8 s, made with a descriptor that
# grants everyone only what waiting needs.
hold_ms=8000
e2e_begin lock_security_hold "1=modem:ABC123"
(cd "$E2E_WORK/bin" && exec wine lock_tool.exe hold 'Global\Tavrin.Port.COM1' "$hold_ms") >"$E2E_WORK/holder.raw" 2>/dev/null &
holder=$!
e2e_wait_for "the holder's hold of the lock" grep -qs '^held ' "$E2E_WORK/holder.raw" ||
  cat "$E2E_WORK/holder.raw"
e2e_client "$E2E_WORK/client" lookup ABC123 0 || e2e_fail "client exited with $?"
wait "$holder" || e2e_fail "holder exited with $?"
e2e_stop_sim
e2e_expect_line '^lookup ABC123 0 port 1 ' "$E2E_WORK/client"
# Passing the lock by, the scan would answer after about 13.5 s; waiting for
# it, after the rest of the hold and then the whole scan. The client's own
# start-up eats into the hold, by up to a few seconds on a busy machine, so
# only 2.5 s of the 8 s are counted on.
answered=$(awk '$1 == "lookup" { print $7 }' "$E2E_WORK/client")
[ "${answered:-0}" -ge $((13500 + 2500)) ] ||
  e2e_fail "answered after ${answered:-?} ms: the scan did not wait for the held lock"
e2e_expect_commands 1 'AT AT&F2 ATI92 '
e2e_finish
