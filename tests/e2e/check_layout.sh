#!/usr/bin/env bash
# Tavrin Port Check on small screens at high DPI: on a 1366 x 768 and a
# 1024 x 768 screen at 144 DPI, and the same size scaled to 96 DPI
# (683 x 512) and 192 DPI (1366 x 1024), every control lies inside the
# client area once the window has opened, and the end line shows its whole
# text, a long identity and the port with it. A screenshot of each is kept.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
trap 'e2e_end; e2e_stop_display' EXIT
identity="ACME V.92 Data/Fax/Voice External Modem ACME56K Rev.3 Serial"
E2E_SCREEN=1366x768 e2e_start_display || exit 1
e2e_begin check_layout "2=modem:$identity"
trap 'e2e_end; e2e_stop_display' EXIT

for case in 1366x768:144 1024x768:144 683x512:96 1366x1024:192; do
  screen=${case%:*}
  dpi=${case#*:}
  # A display of this size, and Wine's wineserver anew to use it.
  WINEPREFIX=$E2E_WORK/prefix wineserver -k 2>/dev/null || true
  e2e_stop_display
  E2E_SCREEN=$screen e2e_start_display || { e2e_fail "no display of $screen"; continue; }
  e2e_set_dpi "$dpi"
  (cd "$E2E_WORK/bin" && wine tavrin-check.exe --port 2) >/dev/null 2>&1 &
  check=$!
  out=$E2E_WORK/layout-$screen-$dpi
  (cd "$E2E_WORK/bin" && wine check_reader.exe --layout) >"$out.raw" 2>/dev/null ||
    e2e_fail "check_reader --layout at $screen, $dpi DPI exited with $?"
  e2e_screenshot_window "Tavrin Port Check" "$out.png" 2>/dev/null || true
  e2e_expect_gone "$check" tavrin-check "closing at $screen, $dpi DPI"
  wait "$check" 2>/dev/null || true
  tr -d '\r' <"$out.raw" >"$out"
  read -r _ width height < <(grep '^client ' "$out")
  [ -n "${width:-}" ] || { e2e_fail "no client area read at $screen, $dpi DPI"; continue; }
  controls=$(grep -c '^inside ' "$out" || true)
  # Every visible control; the progress bar shows only during a probe.
  [ "$controls" -ge 13 ] || e2e_fail "only $controls controls were read at $screen, $dpi DPI"
  while read -r _ id inside left top right bottom; do
    [ "$inside" = 1 ] || e2e_fail "control $id ($left $top $right $bottom) is outside the client area ${width}x$height at $screen, $dpi DPI"
  done < <(grep '^inside ' "$out")
  read -r _ fits needed has < <(grep '^status_fits ' "$out")
  [ "${fits:-0}" = 1 ] ||
    e2e_fail "the end line needs ${needed:-?} pixels and has ${has:-?} at $screen, $dpi DPI: $(grep '^status ' "$out")"
  e2e_expect_line "^status Done in [0-9]+ s\\. Found ${identity//\//\\/} on COM2\\.$" "$out"
done
e2e_stop_sim
e2e_expect_settings
e2e_finish
