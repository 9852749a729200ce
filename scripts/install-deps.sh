#!/usr/bin/env bash
# Installs, from Debian's packages, what the build and the tests use:
#   install-deps.sh           everything
#   install-deps.sh --quick   the quick tier of scripts/test.sh: no Wine, no
#                             display, no signing
#   install-deps.sh --demo    scripts/demo.sh: the cross toolchain, CMake,
#                             the host build of the modem simulator and Wine
#   install-deps.sh --pack    building and packing the release zips without
#                             their checks (scripts/release.sh with
#                             TAVRIN_RELEASE_CHECKS=0), and osslsigncode when
#                             TAVRIN_SIGN_PFX asks for signing
# Idempotent: with everything present it only checks and returns, and needs
# no root.
set -euo pipefail

mode=${1:-all}
case $mode in all | --quick | --pack | --demo) ;; *) echo "usage: install-deps.sh [--quick|--pack|--demo]" >&2 && exit 2 ;; esac
# Cross-compiling the DLL and the tools, their import libraries and the
# zips.
packages=(
  binutils cmake ninja-build g++ git python3 llvm
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  python3-wheel
)
# The host tests, the kit's checks (an MSVC-style link with clang and lld)
# and the bindings' toolchains.
# The demo: the simulator's host build (which configures with the host
# tests' GoogleTest) and Wine, nothing of the other toolchains.
[ "$mode" != --demo ] || packages+=(googletest libgtest-dev libgmock-dev wine wine32:i386 wine64)
[ "$mode" = --pack ] || [ "$mode" = --demo ] || packages+=(
  clang clang-format libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fpc fpc-source mono-mcs mono-utils
  python3-pip twine nuget mono-xbuild mono-devel
)
# Wine, a display for the window, and signing.
[ "$mode" != all ] || packages+=(
  wine wine32:i386 wine64
  xvfb imagemagick x11-utils xdotool
  osslsigncode openssl locales
  fonts-wqy-microhei fonts-ipafont-gothic
)
[ "$mode" != --pack ] || [ -z "${TAVRIN_SIGN_PFX:-}" ] || packages+=(osslsigncode openssl)
no_wine=0
[ "$mode" = all ] || [ "$mode" = --demo ] || no_wine=1

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
# The locales of Port Check's languages: Wine runs a program in a language
# under LANG=de_DE.UTF-8 and the like only when the system has that locale,
# and each table is tested so (es_MX and pt_PT for a variant without a
# table of its own).
locales=(de_DE fr_FR es_ES es_MX it_IT pt_BR pt_PT pl_PL ru_RU zh_CN zh_SG ja_JP)
window_locales() {
  [ "$mode" = all ] || return 0
  local name have
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
  for name in "${locales[@]}"; do
    grep -qx "$(tr 'A-Z' 'a-z' <<<"$name").utf8" <<<"$have" && continue
    if [ "$(id -u)" -ne 0 ]; then
      echo "generating the $name.UTF-8 locale needs root" >&2
      return 1
    fi
    localedef -i "$name" -f UTF-8 "$name.UTF-8"
  done
}

if [ ${#missing[@]} -eq 0 ]; then
  window_locales
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "installing ${missing[*]} needs root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 is a package of the i386 architecture.
[ "$no_wine" = 1 ] || dpkg --print-foreign-architectures | grep -qx i386 ||
  dpkg --add-architecture i386
apt-get update -q
# Recommended packages only where something needs them: the full tier's
# Wine and Mono take theirs (fonts, the GAC's tools); the demo, the quick
# tier and packing need none, which keeps a newcomer's first command short.
recommends=()
[ "$mode" = all ] || recommends=(--no-install-recommends)
apt-get install -y -q "${recommends[@]}" "${missing[@]}"
window_locales
