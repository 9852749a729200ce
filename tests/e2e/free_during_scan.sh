#!/usr/bin/env bash
# FreeLibrary while the scan is in the middle of a dialogue: the process
# lives on, the scan finishes and leaves the port as it found it, the
# library is unloaded once the scan thread is done, and the process exits
# cleanly.
source "$(dirname "$0")/lib.sh"
# Replies after 2 s: COM1's dialogue runs from 1.5 s to about 7.5 s.
e2e_begin free_during_scan "1=modem:ABC123,delay=2000"
e2e_client "$E2E_WORK/out" free 2500 20000 || e2e_fail "client exited with $?"
e2e_stop_sim

e2e_expect_line '^freed 1 ' "$E2E_WORK/out"
e2e_expect_line '^still_loaded 0 ' "$E2E_WORK/out"
e2e_expect_line '^cpu_ms ' "$E2E_WORK/out"
e2e_expect_commands 1 'AT AT&F2 ATI92 '
e2e_expect_settings
e2e_finish
