#!/usr/bin/env bash
# A program that ends while the load-time scan is in the middle of a
# dialogue: Windows kills the scan thread where it stands, and the exit
# notification puts the port back as it was found.
source "$(dirname "$0")/lib.sh"
# Replies after 2 s: COM1's dialogue runs from 1.5 s; the exit comes at 2.5 s,
# while the read waits for the answer to AT.
e2e_begin exit_during_scan "1=modem:ABC123,delay=2000"
e2e_client "$E2E_WORK/out" exit 2500 || e2e_fail "client exited with $?"
sleep 3 # the reply the modem still sends lands on a closed port
e2e_stop_sim

e2e_expect_line '^exiting_ms ' "$E2E_WORK/out"
e2e_expect_commands 1 'AT '
e2e_expect_settings
e2e_finish
