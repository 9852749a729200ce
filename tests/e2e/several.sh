#!/usr/bin/env bash
# Several devices at once: two identical modems, one that refuses AT&F2, one
# silent and one that answers in lower case.
source "$(dirname "$0")/lib.sh"
e2e_begin several 3=modem:SAME-MODEM 4=error:SAME-MODEM 5=modem:SAME-MODEM 6=silent 7=lower:SAME-MODEM
e2e_client "$E2E_WORK/out" lookup SAME-MODEM 0 1 2 || e2e_fail "client exited with $?"
e2e_stop_sim

e2e_expect_line '^lookup SAME-MODEM 0 port 3 ' "$E2E_WORK/out"
e2e_expect_line '^lookup SAME-MODEM 1 port 5 ' "$E2E_WORK/out"
e2e_expect_line '^lookup SAME-MODEM 2 port 0 ' "$E2E_WORK/out"
e2e_expect_commands 3 'AT AT&F2 ATI92 '
e2e_expect_commands 4 'AT AT&F2 '
e2e_expect_commands 5 'AT AT&F2 ATI92 '
e2e_expect_commands 6 'AT '
e2e_expect_commands 7 'AT '
e2e_expect_settings
e2e_finish
