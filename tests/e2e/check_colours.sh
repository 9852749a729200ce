#!/usr/bin/env bash
# Tavrin Port Check's colours as the user sees them, read back from
# screenshots: a selected row's status icon keeps its own red whether the
# list has the focus or not (not blended into the highlight), and in a
# high-contrast scheme (white on black, the theme off) a selected row stays
# visible once the list loses the focus.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
trap 'e2e_end; e2e_stop_display' EXIT
e2e_start_display || exit 1
e2e_begin check_colours "5=noid:Zoom 3095"
trap 'e2e_end; e2e_stop_display' EXIT

# shoot TAG: the window with COM5 (a refused command, a red icon) selected,
# its list focused, then the name box; a screenshot of each.
shoot() {
  local tag=$1 out=$E2E_WORK/colours-$1
  rm -f "$E2E_WORK/bin/colours-next" "$E2E_WORK/bin/colours-done"
  (cd "$E2E_WORK/bin" && wine tavrin-check.exe --port 5) >/dev/null 2>&1 &
  local check=$!
  (cd "$E2E_WORK/bin" && wine check_reader.exe --colours 4) >"$out.raw" 2>/dev/null &
  local reader=$!
  e2e_wait_for "the window ready in $tag" grep -q '^ready 1' "$out.raw"
  import -window root "$out-focused.png"
  touch "$E2E_WORK/bin/colours-next"
  e2e_wait_for "the focus moved in $tag" grep -q '^ready 2' "$out.raw"
  import -window root "$out-unfocused.png"
  touch "$E2E_WORK/bin/colours-done"
  wait "$reader" || e2e_fail "check_reader --colours in $tag exited with $?"
  e2e_expect_gone "$check" tavrin-check "closing in $tag"
  wait "$check" 2>/dev/null || true
  tr -d '\r' <"$out.raw" >"$out"
  e2e_expect_line '^focus_moved 1$' "$out"
}

# share PICTURE L T R B TEST: the share in percent of the rectangle's
# pixels whose colour passes TEST, an awk condition on r, g and b.
share() {
  local picture=$1 left=$2 top=$3 right=$4 bottom=$5 test=$6
  convert "$picture" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -depth 8 txt:- |
    awk -v test="$test" 'NR > 1 {
        if (!match($0, /\([0-9]+,[0-9]+,[0-9]+/)) next
        split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
        r = c[1]; g = c[2]; b = c[3]; total++
        if (test == "red" && r > 150 && g < 110 && b < 110) hits++
        if (test == "black" && r < 24 && g < 24 && b < 24) hits++
      }
      END { print total ? int(100 * hits / total) : 0 }'
}

# expect_share TAG RECTANGLE TEST TEST_OP LIMIT WHAT: in both of TAG's
# pictures, the share of RECTANGLE's ("icon" or "row") pixels passing TEST
# compares with LIMIT by TEST_OP (-ge, -le); else WHAT fails.
expect_share() {
  local tag=$1 rectangle=$2 test=$3 op=$4 limit=$5 what=$6 state left top right bottom got
  read -r _ left top right bottom < <(grep "^$rectangle " "$E2E_WORK/colours-$tag")
  for state in focused unfocused; do
    got=$(share "$E2E_WORK/colours-$tag-$state.png" "$left" "$top" "$right" "$bottom" "$test")
    [ "$got" "$op" "$limit" ] || e2e_fail "$what is $got % $test with the list $state"
  done
}

shoot normal
expect_share normal icon red -ge 20 "the selected row's icon (20 % red or more expected)"

# White on black, as Windows' high-contrast schemes give it, without a
# theme. The highlight is another colour than the window's black.
colours=(Window "0 0 0" WindowText "255 255 255" Highlight "0 128 255"
  HighlightText "255 255 255" ButtonFace "0 0 0" ButtonText "255 255 255"
  GrayText "0 255 0" Btnface "0 0 0" Background "0 0 0")
for ((i = 0; i < ${#colours[@]}; i += 2)); do
  wine reg add 'HKCU\Control Panel\Colors' /v "${colours[i]}" /d "${colours[i + 1]}" /f \
    >/dev/null 2>&1
done
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive \
  /d 0 /f >/dev/null 2>&1
WINEPREFIX=$E2E_WORK/prefix wineserver -k 2>/dev/null || true
shoot contrast
expect_share contrast row black -le 50 "the selected row, which should stand out from the window's black,"
e2e_stop_sim
e2e_expect_settings
e2e_finish
