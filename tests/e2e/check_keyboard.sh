#!/usr/bin/env bash
# Tavrin Port Check by the keyboard, in German at 144 DPI (150 %), with real
# keystrokes through XTest (xdotool): Tab through every control and back,
# Shift+Tab the other way, Alt+N to the name box, Enter in the list doing
# nothing and in the name box looking up, a DPI change and a resize laying
# the window out anew, and Esc closing. The window fits the work area and no
# button's text is cut.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
e2e_start_display || exit 1
trap 'e2e_end; e2e_stop_display' EXIT
e2e_begin check_keyboard "2=modem:ACME V.92 Data/Fax Modem ACME56K"
trap 'e2e_end; e2e_stop_display' EXIT
e2e_set_dpi 144

(cd "$E2E_WORK/bin" && LANG=de_DE.UTF-8 wine tavrin-check.exe --port 2) \
  >/dev/null 2>&1 &
check=$!
watch=$E2E_WORK/watch
(cd "$E2E_WORK/bin" && wine check_reader.exe --watch 60) >"$watch.raw" 2>/dev/null &
reader=$!
for _ in $(seq 1 900); do
  grep -q '^ready' "$watch.raw" 2>/dev/null && break
  sleep 0.1
done
grep -q '^ready' "$watch.raw" || e2e_fail "the window never got ready"
id=$(xdotool search --name '^Tavrin Port Check$' | head -1)
[ -n "$id" ] || e2e_fail "no X window for Tavrin Port Check"
# x_focus_on ID: whether X has given the input focus to the window.
x_focus_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
e2e_wait_for "the X focus on the window" x_focus_on "$id"

# The reader's focus lines so far, and the last control to get the focus
# (the name box's label, 104, hands it on at once).
focus_count() { grep -c '^focus ' "$watch.raw" 2>/dev/null || true; }
last_focus() { tr -d '\r' <"$watch.raw" | awk '$1 == "focus" && $2 != 104 { f = $2 } END { print f }'; }
focus_moved_to() { [ "$(focus_count)" -gt "$1" ] && [ "$(last_focus)" = "$2" ]; }
# key_to KEY CONTROL: one key, then a wait for the focus to reach CONTROL,
# so that no key is sent before the window has taken the one before.
key_to() {
  local key=$1 control=$2 before
  before=$(focus_count)
  xdotool key --window 0 "$key"
  e2e_wait_for "the focus on $control after $key" focus_moved_to "$before" "$control"
}
# key_to_default KEY CONTROL DEFAULT: key_to, then a wait for the button
# drawn as the default to be DEFAULT, which the window sets as the focus
# arrives: the next key goes only once both are seen.
last_default() { tr -d '\r' <"$watch.raw" | awk '$1 == "default" { d = $2 } END { print d }'; }
default_is() { [ "$(last_default)" = "$1" ]; }
key_to_default() {
  key_to "$1" "$2"
  e2e_wait_for "the default $3 with the focus on $2" default_is "$3"
}
answers_at_least() { [ "$(grep -c '^answer .' "$watch.raw" 2>/dev/null || true)" -ge "$1" ]; }
# Tab eight times comes back to the list; Shift+Tab eight times too.
for step in 102:0 105:1 1:1 109:109 110:110 111:111 2:2 101:0; do
  key_to_default Tab "${step%:*}" "${step#*:}"
done
for control in 2 111 110 109 1 105 102 101; do key_to shift+Tab "$control"; done
key_to alt+n 105
# Enter in the list: no lookup. The Alt+N after it is taken only once the
# Enter was.
key_to shift+Tab 102
key_to shift+Tab 101
xdotool key --window 0 Return
# Enter in the name box: the lookup.
key_to alt+n 105
xdotool type --delay 50 ACME56K
xdotool key --window 0 Return
e2e_wait_for "the lookup's answer" answers_at_least 2
# Moved to a monitor of 120 DPI: the window takes the size Windows suggests
# and lays itself out for it (Wine leaves that to the window, as Windows
# before Per-Monitor v2 does); then a resize by hand.
(cd "$E2E_WORK/bin" && wine check_reader.exe --dpi-change 120) >"$E2E_WORK/dpi.raw" 2>/dev/null ||
  e2e_fail "check_reader --dpi-change exited with $?"
xdotool windowfocus "$id" 2>/dev/null || true
e2e_wait_for "the X focus back on the window" x_focus_on "$id"
xdotool windowsize --sync "$id" 1200 1000
# A port comes while the window is idle: the status line says which (the
# window does not probe by itself). The focus, in the name box after Alt+N,
# stays there, so that Enter still looks up and never starts a probe; from
# the list it goes to Probe again.
(cd "$E2E_WORK/bin" && wine check_reader.exe --device-change arrival COM7) \
  >"$E2E_WORK/arrival.raw" 2>/dev/null || e2e_fail "check_reader --device-change exited with $?"
(cd "$E2E_WORK/bin" && wine check_reader.exe --device-change arrival COM8 list) \
  >"$E2E_WORK/arrival-list.raw" 2>/dev/null ||
  e2e_fail "check_reader --device-change ... list exited with $?"
xdotool windowfocus "$id" 2>/dev/null || true
e2e_wait_for "the X focus back on the window" x_focus_on "$id"
# From Probe again, where the arrival put the focus, back to the name box,
# and Esc closes the window from there.
key_to shift+Tab 1
key_to shift+Tab 105
xdotool key --window 0 Escape
wait "$reader" || e2e_fail "check_reader exited with $?"
e2e_expect_gone "$check" tavrin-check Esc
wait "$check" 2>/dev/null || true
# The reader's ANSI text of German words is not UTF-8: the tests match
# around the letters that differ.
tr -d '\r' <"$watch.raw" | iconv -f latin1 -t utf-8 >"$watch"

# The focus went list, port text, name, Find, the four buttons, list; back
# the same way; Alt+N to the name; Shift+Tab twice to the list; Alt+N again.
# Alt+N goes to the name box's label, which Wine's dialog manager hands on
# to the name box at once: a poll may catch the label (104) in between.
focus=$(awk '$1 == "focus" && $2 != 104 { printf "%s ", $2 }' "$watch")
expected="101 102 105 1 109 110 111 2 101 2 111 110 109 1 105 102 101 105 102 101 105 "
[ "${focus#"$expected"}" != "$focus" ] ||
  e2e_fail "the focus went [$focus], expected [$expected...]"
# Enter presses the button drawn as the default: none in the list, where
# the window opens, nor in the port's text, where Enter does nothing; Find
# in the name box; a push button with the focus is its own default.
# What the reader saw before any key: the list focused, no default.
[ "$(grep -m1 '^default ' "$watch")" = "default 0" ] ||
  e2e_fail "with the focus in the list at the start, the default is $(grep -m1 '^default ' "$watch")"
# Each focus of the first Tab round with the default drawn when the focus
# moved on.
drawn=$(awk '$1 == "default" { default = $2 }
  $1 == "focus" && $2 != 104 { if (focus != "") print focus ":" default; focus = $2 }' "$watch" |
  head -5 | tr '\n' ' ')
[ "$drawn" = "101:0 102:0 105:1 1:1 109:109 " ] ||
  e2e_fail "the default through the first Tab round was [$drawn], expected [101:0 102:0 105:1 1:1 109:109 ]"
# Enter in the list left the answer as it was; Enter in the name box looked up.
# (An empty answer is the window going.)
answers=$(grep -c '^answer .' "$watch")
[ "$answers" = 2 ] || e2e_fail "the answer changed $((answers - 1)) times, expected once: $(grep '^answer' "$watch" | tr '\n' '|')"
e2e_expect_line '^answer FindComDevice\("ACME56K", 0\) antwortet 2: Ihr Programm findet dieses Gerät an COM2\. Nur COM2 wurde geprüft' "$watch"
e2e_expect_line '^closed 1$' "$watch"
tr -d '\r' <"$E2E_WORK/arrival.raw" | iconv -f latin1 -t utf-8 >"$E2E_WORK/arrival"
e2e_expect_line '^status COM7 ist eben hinzugekommen: Klicken Sie auf .Erneut prüfen., um ihn zu prüfen\.$' \
  "$E2E_WORK/arrival"
e2e_expect_line '^focus 105$' "$E2E_WORK/arrival"
tr -d '\r' <"$E2E_WORK/arrival-list.raw" | iconv -f latin1 -t utf-8 >"$E2E_WORK/arrival-list"
e2e_expect_line '^status COM8 ist eben hinzugekommen' "$E2E_WORK/arrival-list"
e2e_expect_line '^focus 109$' "$E2E_WORK/arrival-list"
[ "$(grep -c 'rx 7 ' "$E2E_WORK/sim.log")" = 0 ] || e2e_fail "the window probed COM7 by itself"
# Every Status label whole in its column, German at 144 DPI.
while read -r _ row fits wants has; do
  [ "$fits" = 1 ] || e2e_fail "row $row's status needs $wants pixels and its column has $has"
done < <(grep '^column_fits ' "$watch")
[ "$(grep -c '^column_fits ' "$watch")" = 9 ] || e2e_fail "not every row's status was measured"

# Within the work area, and every text whole.
read -r _ left top right bottom < <(grep '^window ' "$watch")
read -r _ work_left work_top work_right work_bottom < <(grep '^work ' "$watch")
[ "$left" -ge "$work_left" ] && [ "$top" -ge "$work_top" ] && [ "$right" -le "$work_right" ] &&
  [ "$bottom" -le "$work_bottom" ] ||
  e2e_fail "the window ($left $top $right $bottom) is not within the work area ($work_left $work_top $work_right $work_bottom)"
# At 144 DPI the window is larger than at 96: it was scaled, not left small.
[ $((right - left)) -gt 700 ] || e2e_fail "the window is $((right - left)) pixels wide at 144 DPI"
while read -r _ control fits wants has; do
  [ "$fits" = 1 ] || e2e_fail "control $control's text needs $wants pixels and has $has"
done < <(grep '^fits ' "$watch")
[ "$(grep -c '^fits ' "$watch")" = 6 ] || e2e_fail "not every button was measured"

# The resize grew the list both ways.
read -r _ width_before height_before < <(grep '^list ' "$watch" | head -1)
read -r _ width_after height_after < <(grep '^list ' "$watch" | tail -1)
[ "$width_after" -gt "$width_before" ] && [ "$height_after" -gt "$height_before" ] ||
  e2e_fail "the list went from ${width_before}x$height_before to ${width_after}x$height_after"
tr -d '\r' <"$E2E_WORK/dpi.raw" >"$E2E_WORK/dpi"
read -r _ s_left s_top s_right s_bottom < <(grep '^suggested ' "$E2E_WORK/dpi")
read -r _ d_left d_top d_right d_bottom < <(grep '^window ' "$E2E_WORK/dpi")
[ "$((d_right - d_left))x$((d_bottom - d_top))" = "$((s_right - s_left))x$((s_bottom - s_top))" ] ||
  e2e_fail "after the DPI change the window is $d_left $d_top $d_right $d_bottom, suggested $s_left $s_top $s_right $s_bottom"
read -r _ dpi_width dpi_height < <(grep '^list ' "$E2E_WORK/dpi")
[ "$dpi_width" -lt "$width_before" ] && [ "$dpi_height" -lt "$height_before" ] ||
  e2e_fail "after the DPI change the list is ${dpi_width}x$dpi_height, before ${width_before}x$height_before"

# A port goes while a probe runs: the status line stays the probe's, and
# the change is told once the probe has ended.
(cd "$E2E_WORK/bin" && LANG=de_DE.UTF-8 wine tavrin-check.exe --port 2) >/dev/null 2>&1 &
check=$!
(cd "$E2E_WORK/bin" && wine check_reader.exe --device-change removal COM7 during) \
  >"$E2E_WORK/during.raw" 2>/dev/null || e2e_fail "check_reader --device-change ... during exited with $?"
(cd "$E2E_WORK/bin" && wine check_reader.exe --close-during '') >/dev/null 2>&1 || true
e2e_expect_gone "$check" tavrin-check "closing"
wait "$check" 2>/dev/null || true
tr -d '\r' <"$E2E_WORK/during.raw" | iconv -f latin1 -t utf-8 >"$E2E_WORK/during"
! grep -q '^status_during COM7' "$E2E_WORK/during" ||
  e2e_fail "the change took the probe's status line: $(grep '^status_during' "$E2E_WORK/during")"
e2e_expect_line '^status COM7 ist eben weggefallen' "$E2E_WORK/during"

# The window opens with its first probed row focused and selected. Probe
# again by key: the focused button is disabled for the probe, the focus
# goes to the list and comes back to the button once the probe is done,
# and Tab and Esc still work.
# open_watched NAME: a German window of COM2 alone, watched into
# $E2E_WORK/NAME.raw, once ready and focused.
open_watched() {
  (cd "$E2E_WORK/bin" && LANG=de_DE.UTF-8 wine tavrin-check.exe --port 2) >/dev/null 2>&1 &
  check=$!
  watch=$E2E_WORK/$1
  (cd "$E2E_WORK/bin" && wine check_reader.exe --watch 60) >"$watch.raw" 2>/dev/null &
  reader=$!
  e2e_wait_for "the window ready for $1" grep -q '^ready' "$watch.raw"
  id=$(xdotool search --name '^Tavrin Port Check$' | head -1)
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
}
# close_after_probe WHAT: after a probe, Tab still moves and Esc closes.
close_after_probe() {
  key_to Tab 110
  xdotool key --window 0 Escape
  wait "$reader" || e2e_fail "check_reader exited with $?"
  e2e_expect_gone "$check" tavrin-check "Esc after $1"
}
open_watched again
e2e_expect_line '^focused_row 1' "$watch.raw"
e2e_expect_line '^selected_row 1' "$watch.raw"
for control in 102 105 1 109; do key_to Tab "$control"; done
before=$(focus_count)
xdotool key --window 0 space
# To the list (101) while it probes, then back.
back_after_probe() { [ "$(focus_count)" -ge $((before + 2)) ] && [ "$(last_focus)" = 109 ]; }
e2e_wait_for "the focus back on Probe again after its probe" back_after_probe
close_after_probe "a probe"

# Probe again by a click: the button takes the focus, gives it to the list
# while it is disabled, and has it back once the probe is done.
open_watched click
read -r _ _ x y < <(tr -d '\r' <"$watch.raw" | grep '^middle 109 ')
before=$(focus_count)
xdotool mousemove --sync "$x" "$y"
# The probe has started once the focus has left the button for the list.
probe_started() { tr -d '\r' <"$watch.raw" | awk -v n="$before" '$1 == "focus" { if (++seen > n && $2 == 101) found = 1 } END { exit !found }'; }
# Wine, under load, can lose the release of a first click into a window
# that X has not yet made active: the button then has the focus but was
# never pressed. The click goes once more only if no probe started.
for attempt in 1 2; do
  xdotool click 1
  for _ in $(seq 1 100); do
    probe_started && break
    sleep 0.05
  done
  probe_started && break
done
e2e_wait_for "a probe started by the click" probe_started
e2e_wait_for "the focus back on Probe again after a clicked probe" back_after_probe
close_after_probe "a clicked probe"
focus=$(tr -d '\r' <"$watch.raw" | awk '$1 == "focus" && $2 != 104 { printf "%s ", $2 }')
[[ "$focus" == *"109 101 "*"109 110 " ]] ||
  e2e_fail "after the click the focus went [$focus], expected [... 109 101 ... 109 110]"
wait "$check" 2>/dev/null || true
e2e_stop_sim
e2e_expect_settings
e2e_finish
