#!/usr/bin/env bash
# Tavrin Port Check in each of its languages, at 144 DPI on a 1366 x 768
# screen, with a modem found on COM2 and a modem that refuses ATI92 on COM5
# (selected, its text showing): the buttons, the name label, the header
# and every status label come from the language's own table, not English;
# every control lies inside the client area, every button's and the name
# label's text fits it, and the end line holds its port. A variant without
# a table of its own (es_MX, pt_PT) gets its language's. A screenshot of
# each is kept. The words themselves are the tables' (checked on the
# host); this checks that Windows' loader picks them and that they fit.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
trap 'e2e_end; e2e_stop_display' EXIT
E2E_SCREEN=1366x768 e2e_start_display || exit 1
e2e_begin check_languages "2=modem:ACME V.92 Data/Fax Modem ACME56K" "5=noid:Zoom 3095"
trap 'e2e_end; e2e_stop_display' EXIT
e2e_set_dpi 144

# LANG, and the ANSI code page Windows gives that locale, in which the
# reader prints.
languages=(en_US:CP1252 de_DE:CP1252 fr_FR:CP1252 es_ES:CP1252 it_IT:CP1252 pt_BR:CP1252
  pl_PL:CP1250 ru_RU:CP1251 zh_CN:GBK ja_JP:SHIFT_JIS es_MX:CP1252 pt_PT:CP1252)
for case in "${languages[@]}"; do
  language=${case%:*}
  code_page=${case#*:}
  out=$E2E_WORK/$language
  (cd "$E2E_WORK/bin" && LANG=$language.UTF-8 wine tavrin-check.exe) >/dev/null 2>&1 &
  check=$!
  (cd "$E2E_WORK/bin" && LANG=$language.UTF-8 wine check_reader.exe 'C:\clipboard.txt' 4 1000) \
    >"$out.raw" 2>/dev/null &
  reader=$!
  e2e_wait_for "the window ready in $language" grep -q '^ready' "$out.raw"
  e2e_screenshot_window "Tavrin Port Check" "$out.png" 2>/dev/null || true
  wait "$reader" || e2e_fail "check_reader in $language exited with $?"
  e2e_expect_gone "$check" tavrin-check "Esc in $language"
  wait "$check" 2>/dev/null || true
  iconv -f "$code_page" -t UTF-8 "$out.raw" | tr -d '\r' >"$out"

  while read -r _ id inside left top right bottom; do
    [ "$inside" = 1 ] || e2e_fail "control $id ($left $top $right $bottom) is outside the client area in $language"
  done < <(grep '^inside ' "$out")
  [ "$(grep -c '^inside ' "$out")" -ge 13 ] || e2e_fail "too few controls were read in $language"
  while read -r _ id fits wants has; do
    [ "$fits" = 1 ] || e2e_fail "control $id's text needs $wants pixels and has $has in $language"
  done < <(grep '^fits ' "$out")
  [ "$(grep -c '^fits ' "$out")" = 6 ] || e2e_fail "not every button was measured in $language"
  read -r _ fits needed has < <(grep '^status_fits ' "$out")
  [ "${fits:-0}" = 1 ] || e2e_fail "the end line needs ${needed:-?} pixels and has ${has:-?} in $language"
  grep -q '^status .*COM2' "$out" || e2e_fail "the end line does not hold COM2 in $language: $(grep '^status ' "$out")"
done

# What each language's window says in the controls and labels its table
# gives: the buttons, the name label, the header, each row's status.
words() {
  grep -E '^control (Button|Static) (1|2|100|104|109|110|111) ' "$E2E_WORK/$1" | sed 's/Version.*//'
  grep '^row ' "$E2E_WORK/$1" | cut -d'|' -f2
}
english=$(words en_US)
[ -n "$english" ] || e2e_fail "no words were read in English"
for language in de_DE fr_FR es_ES it_IT pt_BR pl_PL ru_RU zh_CN ja_JP; do
  own=$(words "$language")
  [ -n "$own" ] || { e2e_fail "no words were read in $language"; continue; }
  same=$(comm -12 <(sort -u <<<"$english") <(sort -u <<<"$own"))
  [ -z "$same" ] || e2e_fail "in $language these are English: $(tr '\n' '|' <<<"$same")"
done
for variant in es_MX:es_ES pt_PT:pt_BR; do
  [ "$(words "${variant%:*}")" = "$(words "${variant#*:}")" ] ||
    e2e_fail "${variant%:*} did not get the ${variant#*:} table: $(words "${variant%:*}" | tr '\n' '|')"
done
e2e_stop_sim
e2e_expect_settings
e2e_finish
