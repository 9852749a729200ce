#!/usr/bin/env bash
# Tavrin Port Check read by a screen reader: every control has an
# accessible name, read through oleacc from another process, in English
# and German. The list is named after the ports it lists and the port's
# text after the port it shows, not after the warning above them.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
trap 'e2e_end; e2e_stop_display' EXIT
e2e_start_display || exit 1
e2e_begin check_names "2=modem:ACME56K" "10=modem:BEYOND 56K"
trap 'e2e_end; e2e_stop_display' EXIT

for language in en_US.UTF-8 de_DE.UTF-8; do
  out=$E2E_WORK/names-$language
  (cd "$E2E_WORK/bin" && LANG=$language wine tavrin-check.exe) >/dev/null 2>&1 &
  check=$!
  (cd "$E2E_WORK/bin" && LANG=$language wine check_reader.exe --names) >"$out.raw" 2>/dev/null ||
    e2e_fail "check_reader --names in $language exited with $?"
  e2e_expect_gone "$check" tavrin-check "closing in $language"
  wait "$check" 2>/dev/null || true
  iconv -f cp1252 -t utf-8 "$out.raw" | tr -d '\r' >"$out"
  # The list's column header (0) is named by its items, not as a control.
  while read -r _ id name; do
    [ "$id" = 0 ] || [ "$name" != - ] || e2e_fail "control $id has no accessible name in $language"
  done < <(grep '^name ' "$out")
  [ "$(grep -c '^name ' "$out")" -ge 14 ] || e2e_fail "too few names were read in $language"
  warning=$(sed -n 's/^name 103 //p' "$out")
  [ -n "$warning" ] || e2e_fail "no warning shows in $language"
  list=$(sed -n 's/^name 101 //p' "$out")
  detail=$(sed -n 's/^name 102 //p' "$out")
  [[ "$list" == *COM1*COM9* && "$list" != "$warning" ]] ||
    e2e_fail "the list is named \"$list\" in $language, not after its ports"
  # The window opens with COM1's row selected.
  [[ "$detail" == *COM1* && "$detail" != *COM10* ]] ||
    e2e_fail "the port's text is named \"$detail\" in $language, not after COM1"
done
english=$E2E_WORK/names-en_US.UTF-8
german=$E2E_WORK/names-de_DE.UTF-8
for id in 101 102 107 1 2; do
  [ "$(grep "^name $id " "$english")" != "$(grep "^name $id " "$german")" ] ||
    e2e_fail "control $id has the same name in German as in English"
done
e2e_stop_sim
e2e_finish
