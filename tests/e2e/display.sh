# An X display for windows under Wine: Xvfb on a free display number,
# sourced after lib.sh.
E2E_XVFB_PID=

e2e_start_display() {
  # Xvfb chooses the display itself (-displayfd), taking its lock first, so
  # that scenarios starting at once, of one preset or of two, never meet on
  # one display.
  local chosen=${E2E_WORK:-$E2E_ROOT}/display.$$
  rm -f "$chosen"
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$chosen" >/dev/null 2>&1 &
  E2E_XVFB_PID=$!
  local tries number
  for tries in $(seq 1 100); do
    number=$(head -n1 "$chosen" 2>/dev/null || true)
    if [ -n "$number" ] && [ -e "/tmp/.X11-unix/X$number" ]; then
      export DISPLAY=:$number
      return 0
    fi
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$E2E_XVFB_PID" 2>/dev/null || true
  echo "ABORT: no display for Xvfb"
  return 1
}

e2e_stop_display() {
  [ -z "$E2E_XVFB_PID" ] || kill "$E2E_XVFB_PID" 2>/dev/null || true
  E2E_XVFB_PID=
}

# e2e_read_check_window OUTPUT ROW HOLD_MS PICTURE: check_reader reads the
# Port Check window of bin/ once its probe is done, selects ROW and copies
# the report to C:\clipboard.txt; while it holds, the window's picture is
# taken. OUTPUT gets what the reader printed, straight to a file so that
# its "ready" shows at once. Returns the reader's status.
e2e_read_check_window() {
  local output=$1 row=$2 hold_ms=$3 picture=$4
  (cd "$E2E_WORK/bin" && wine check_reader.exe 'C:\clipboard.txt' "$row" "$hold_ms") >"$output" \
    2>/dev/null &
  local reader=$!
  for _ in $(seq 1 900); do
    grep -q '^ready' "$output" 2>/dev/null && break
    sleep 0.1
  done
  mkdir -p "$(dirname "$picture")"
  e2e_screenshot_window "Tavrin Port Check" "$picture"
  wait "$reader"
}

# e2e_screenshot_window TITLE FILE: the top-level window of that title.
e2e_screenshot_window() {
  local id
  id=$(xwininfo -root -tree | awk -v title="\"$1\":" 'index($0, title) { print $1; exit }')
  if [ -n "$id" ]; then
    import -window "$id" "$2"
  else
    import -window root "$2"
  fi
}

# e2e_set_dpi DPI: the DPI that Wine gives the prefix's programs started
# after it, as Windows' display scaling would (144 is 150 %).
e2e_set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKEY_CURRENT_CONFIG\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f \
    >/dev/null 2>&1
}

# e2e_read_window_in LANGUAGE ROW PICTURE: Port Check of bin/ in that
# language (LANG), read once its probe is done with ROW selected, into
# $E2E_WORK/LANGUAGE without carriage returns, and its picture taken.
e2e_read_window_in() {
  local language=$1 row=$2 picture=$3
  (cd "$E2E_WORK/bin" && LANG=$language wine tavrin-check.exe) >/dev/null 2>&1 &
  local check=$!
  e2e_read_check_window "$E2E_WORK/$language.raw" "$row" 1000 "$picture" ||
    e2e_fail "check_reader in $language exited with $?"
  e2e_expect_gone "$check" tavrin-check Esc
  wait "$check" || e2e_fail "tavrin-check in $language exited with $?"
  tr -d '\r' <"$E2E_WORK/$language.raw" >"$E2E_WORK/$language"
}

# e2e_set_message_font PERCENT: the message font, which Port Check's dialog
# uses, at PERCENT of its usual 8 points, as a larger message font or
# Windows' "Make text bigger" gives it, for programs started after it.
e2e_set_message_font() {
  local height=$(((11 * $1 + 50) / 100)) hex face
  # A LOGFONTW: the height negative (a character height), weight 400,
  # variable pitch, Swiss family, then the face name in UTF-16.
  hex=$(printf '%08x' $(((1 << 32) - height)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')
  hex+=000000000000000000000000900100000000000000000022
  face=$(printf 'MS Shell Dlg' | iconv -f ascii -t utf-16le | od -An -tx1 | tr -d ' \n')
  hex+=$face
  while [ ${#hex} -lt 184 ]; do hex+=00; done
  wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v MessageFont /t REG_BINARY \
    /d "$hex" /f >/dev/null 2>&1
}
