#!/usr/bin/env bash
# Tavrin Port Check on small screens at high DPI and with larger text. On
# 1366 x 708 and 1024 x 708 at 144 DPI (768 less a taskbar of 60 pixels),
# the same scaled to 96 DPI (683 x 512) and 192 DPI (1366 x 1024), and with
# the message font at 125 % and 150 %: the window lies inside the work
# area, every control inside the client area once the window has opened,
# the end line shows its whole text, a long identity and the port with it,
# and at 100 % on the small screens the list shows all nine ports, or six
# rows with another port's warning above it. A screenshot of each is kept.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/display.sh"
trap 'e2e_end; e2e_stop_display' EXIT
identity="ACME V.92 Data/Fax/Voice External Modem ACME56K Rev.3 Serial"

# check_at SCREEN DPI FONT_PERCENT LEAST_ROWS TAG [ARGUMENT...]
check_at() {
  local screen=$1 dpi=$2 percent=$3 least_rows=$4 tag=$5
  shift 5
  local at="$screen, $dpi DPI, text $percent %$tag"
  # A display of this size, and Wine's wineserver anew to use it.
  WINEPREFIX=$E2E_WORK/prefix wineserver -k 2>/dev/null || true
  e2e_stop_display
  E2E_SCREEN=$screen e2e_start_display || { e2e_fail "no display of $screen"; return; }
  e2e_set_dpi "$dpi"
  e2e_set_message_font "$percent"
  (cd "$E2E_WORK/bin" && wine tavrin-check.exe "$@") >/dev/null 2>&1 &
  local check=$!
  local out=$E2E_WORK/layout-$screen-$dpi-$percent$tag
  out=${out// /}
  (cd "$E2E_WORK/bin" && wine check_reader.exe --layout) >"$out.raw" 2>/dev/null ||
    e2e_fail "check_reader --layout at $at exited with $?"
  e2e_screenshot_window "Tavrin Port Check" "$out.png" 2>/dev/null || true
  e2e_expect_gone "$check" tavrin-check "closing at $at"
  wait "$check" 2>/dev/null || true
  tr -d '\r' <"$out.raw" >"$out"
  local width height controls rows
  read -r _ width height < <(grep '^client ' "$out")
  [ -n "${width:-}" ] || { e2e_fail "no client area read at $at"; return; }
  local wl wt wr wb sl st sr sb
  read -r _ wl wt wr wb < <(grep '^work ' "$out")
  read -r _ sl st sr sb < <(grep '^window ' "$out")
  [ "$sl" -ge "$wl" ] && [ "$st" -ge "$wt" ] && [ "$sr" -le "$wr" ] && [ "$sb" -le "$wb" ] ||
    e2e_fail "the window ($sl $st $sr $sb) is outside the work area ($wl $wt $wr $wb) at $at"
  controls=$(grep -c '^inside ' "$out" || true)
  # Every visible control; the progress bar shows only during a probe.
  [ "$controls" -ge 13 ] || e2e_fail "only $controls controls were read at $at"
  while read -r _ id inside left top right bottom; do
    [ "$inside" = 1 ] || e2e_fail "control $id ($left $top $right $bottom) is outside the client area ${width}x$height at $at"
  done < <(grep '^inside ' "$out")
  read -r _ rows < <(grep '^list_rows ' "$out")
  [ "${rows:-0}" -ge "$least_rows" ] ||
    e2e_fail "the list shows ${rows:-no} rows at $at, fewer than $least_rows"
  read -r _ fits needed has < <(grep '^status_fits ' "$out")
  [ "${fits:-0}" = 1 ] ||
    e2e_fail "the end line needs ${needed:-?} pixels and has ${has:-?} at $at: $(grep '^status ' "$out")"
}

E2E_SCREEN=1366x708 e2e_start_display || exit 1
e2e_begin check_layout "2=modem:$identity"
trap 'e2e_end; e2e_stop_display' EXIT
for case in 1366x708:144:100:9 1024x708:144:100:9 683x512:96:100:0 1366x1024:192:100:9 \
  1366x708:144:125:0 1366x708:144:150:0 1024x708:96:150:0; do
  IFS=: read -r screen dpi percent rows <<<"$case"
  check_at "$screen" "$dpi" "$percent" "$rows" "" --port 2
  e2e_expect_line "^status Done in [0-9]+ s\\. Found ${identity//\//\\/} on COM2\\.$" \
    "$E2E_WORK/layout-$screen-$dpi-$percent"
  ! grep -q '^warning .' "$E2E_WORK/layout-$screen-$dpi-$percent" ||
    e2e_fail "a warning shows at $screen, $dpi DPI without a port above COM9"
done
e2e_stop_sim
e2e_expect_settings

# Another port above COM9: its warning shows above the list once every
# port has been probed.
e2e_begin check_layout_warning "2=modem:$identity" "10=modem:BEYOND 56K"
trap 'e2e_end; e2e_stop_display' EXIT
for case in 1366x708:144:100:6 1024x708:144:100:6; do
  IFS=: read -r screen dpi percent rows <<<"$case"
  check_at "$screen" "$dpi" "$percent" "$rows" "-warning"
  e2e_expect_line '^warning COM10' "$E2E_WORK/layout-$screen-$dpi-$percent-warning"
done
e2e_stop_sim
e2e_expect_settings
e2e_finish
