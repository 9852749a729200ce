# Builds Free Pascal programs for 64-bit Windows with Debian's fpc, sourced.
# Debian ships the compiler but not the Windows run-time units; the four a
# console program needs are compiled once from fpc-source into a cache under
# the build tree, which later runs reuse.
# fpc_win64_build CACHE_DIR OUT_DIR PROGRAM.pas UNIT_DIR...
fpc_win64_build() {
  local cache=$1 out=$2 program=$3
  shift 3
  local rtl=/usr/share/fpcsrc/$(fpc -iV)/rtl
  local includes=(-Fi"$rtl/inc" -Fi"$rtl/x86_64" -Fi"$rtl/win" -Fi"$rtl/win64")
  if [ ! -f "$cache/sysinit.ppu" ]; then
    rm -rf "$cache.new"
    mkdir -p "$cache.new"
    (cd "$cache.new" &&
      fpc -Twin64 -Px86_64 -n -Us -Sg "${includes[@]}" -Fu"$rtl/inc" -FE. "$rtl/win64/system.pp" &&
      fpc -Twin64 -Px86_64 -n "${includes[@]}" -Fu. -FE. "$rtl/objpas/objpas.pp" &&
      fpc -Twin64 -Px86_64 -n "${includes[@]}" -Fu. -FE. "$rtl/inc/fpintres.pp" &&
      fpc -Twin64 -Px86_64 -n "${includes[@]}" -Fu. -FE. "$rtl/win64/sysinit.pp") \
      >"$cache.log" 2>&1 || { cat "$cache.log"; return 1; }
    rm -rf "$cache"
    mv "$cache.new" "$cache"
  fi
  local units=()
  local dir
  for dir in "$@"; do units+=(-Fu"$dir"); done
  mkdir -p "$out"
  fpc -Twin64 -Px86_64 -n -Fu"$cache" "${units[@]}" -FE"$out" -FU"$out" "$program" \
    >"$out/fpc.log" 2>&1 || { cat "$out/fpc.log"; return 1; }
}
