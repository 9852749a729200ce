#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build and the tests use;
# with --quick, what the quick tier of scripts/test.sh uses (no Wine, no
# display, no signing). Idempotent: with everything present it only checks
# and returns.
set -euo pipefail

packages=(
  binutils cmake ninja-build g++ clang clang-format libclang-rt-14-dev git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  llvm lld python3
  fpc fpc-source mono-mcs mono-utils
)
quick=0
[ "${1:-}" != --quick ] || quick=1
[ "$quick" = 1 ] || packages+=(
  wine wine32:i386 wine64
  xvfb imagemagick x11-utils xdotool
  osslsigncode openssl locales
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
# The German locale: Wine runs a program in German under LANG=de_DE.UTF-8
# only when the system has that locale, and Port Check's German is tested so.
german_locale() {
  [ "$quick" = 0 ] || return 0
  locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "generating the de_DE.UTF-8 locale needs root" >&2
    return 1
  fi
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

if [ ${#missing[@]} -eq 0 ]; then
  german_locale
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "installing ${missing[*]} needs root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 is a package of the i386 architecture.
[ "$quick" = 1 ] || dpkg --print-foreign-architectures | grep -qx i386 ||
  dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q "${missing[@]}"
german_locale
