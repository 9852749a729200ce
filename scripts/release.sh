#!/usr/bin/env bash
# Builds, checks and packs both release zips, the NuGet package, the Python
# wheels and their checksums:
#   dist/Tavrin-<version>-win32.zip, dist/Tavrin-<version>-win64.zip,
#   dist/Tavrin.<version>.nupkg, dist/tavrin-<version>-py3-none-win32.whl,
#   dist/tavrin-<version>-py3-none-win_amd64.whl and dist/SHA256SUMS
# Each zip comes from its own CMake workflow preset (configure, build, the
# contract, kit and package checks, then CPack), since one workflow cannot
# span two configure presets. The same commit always gives the same bytes:
# every time stamp comes from the commit (SOURCE_DATE_EPOCH, the commit's
# time unless set), and the zips are written from CPack's staged trees in a
# fixed order, with fixed times and permissions.
#
# Signing, on request: with TAVRIN_SIGN_PFX (a PKCS#12 file) and
# TAVRIN_SIGN_PASSWORD set, every .dll and .exe of both zips is signed with
# Authenticode (SHA-256) before the zips are made; TAVRIN_SIGN_TIMESTAMP_URL,
# if set, adds an RFC 3161 time stamp from that server. The password goes to
# osslsigncode in a file of a private folder, never on a command line.
#
# TAVRIN_RELEASE_CHECKS=0 builds and packs without running the checks, for
# a test that builds the release more than once.
set -euo pipefail
cd "$(dirname "$0")/.."
# A release names its commit and takes its time stamps from it: from git
# when this folder is the top of a clean work tree, else from the archive
# that git archive made of it (cmake/build_commit.txt).
top=$(git rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(pwd -P)" ]; then
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release.sh: the tree has changes that are not committed:" >&2
    git status --short --untracked-files=no >&2
    echo "A release is built from a commit: commit or stash them first." >&2
    exit 1
  fi
  commit_time=$(git log -1 --format=%ct)
  release_commit=
else
  read -r archived_commit commit_time <cmake/build_commit.txt || true
  if ! [[ "${archived_commit:-}" =~ ^[0-9a-f]{40}$ && "${commit_time:-}" =~ ^[0-9]+$ ]]; then
    echo "release.sh: this folder is neither a git clone nor an archive made by git archive," >&2
    echo "so the commit a release must name is unknown. Release from a clone, or from" >&2
    echo "'git archive --format=tar.gz --prefix=tavrin/ HEAD', which carries the commit." >&2
    echo "This folder still builds (as '(unknown build)'): cmake --preset windows-x86 &&" >&2
    echo "cmake --build --preset windows-x86, and the same with windows-x64." >&2
    exit 1
  fi
  release_commit=$archived_commit
fi
# A version that was released already is built only from its own content.
bash scripts/release_record.sh "$(sed -n 's/^project(Tavrin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
  $release_commit
# Packing alone needs the cross-compilers, not the checks' Wine and test
# toolchains.
if [ "${TAVRIN_RELEASE_CHECKS:-1}" = 0 ]; then
  bash scripts/install-deps.sh --pack
else
  bash scripts/install-deps.sh
fi
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$commit_time}
export SOURCE_DATE_EPOCH

rm -rf dist
for arch in win32 win64; do
  echo "=== release-$arch"
  if [ "${TAVRIN_RELEASE_CHECKS:-1}" = 0 ]; then
    preset=$([ "$arch" = win32 ] && echo windows-x86 || echo windows-x64)
    cmake --preset "$preset" --fresh >/dev/null
    cmake --build --preset "$preset"
    cpack --preset "release-$arch" >/dev/null
  else
    cmake --workflow --preset "release-$arch" --fresh
  fi
done

# The trees CPack zipped: dist/_CPack_Packages/<arch>/ZIP/Tavrin-<version>-<arch>/
mapfile -t trees < <(find dist/_CPack_Packages -mindepth 3 -maxdepth 3 -type d -name 'Tavrin-*' | sort)
[ "${#trees[@]}" = 2 ] || { echo "expected two staged trees, found: ${trees[*]}" >&2; exit 1; }

if [ -n "${TAVRIN_SIGN_PFX:-}" ] || [ -n "${TAVRIN_SIGN_PASSWORD:-}" ]; then
  [ -n "${TAVRIN_SIGN_PFX:-}" ] && [ -n "${TAVRIN_SIGN_PASSWORD+set}" ] ||
    { echo "signing needs both TAVRIN_SIGN_PFX and TAVRIN_SIGN_PASSWORD" >&2; exit 1; }
  secrets=$(mktemp -d)
  trap 'rm -rf "$secrets"' EXIT
  chmod 700 "$secrets"
  # printf is a shell builtin: the password appears in no process's
  # arguments.
  (umask 077 && printf '%s' "$TAVRIN_SIGN_PASSWORD" >"$secrets/password")
  timestamp=()
  [ -z "${TAVRIN_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$TAVRIN_SIGN_TIMESTAMP_URL")
  while IFS= read -r binary; do
    osslsigncode sign -pkcs12 "$TAVRIN_SIGN_PFX" -readpass "$secrets/password" -h sha256 \
      -n "Tavrin" "${timestamp[@]}" -in "$binary" -out "$binary.signed" >/dev/null
    mv "$binary.signed" "$binary"
    echo "signed ${binary#dist/_CPack_Packages/}"
  done < <(find "${trees[@]}" -type f \( -name '*.dll' -o -name '*.exe' \) | sort)
fi

for tree in "${trees[@]}"; do
  python3 scripts/make_zip.py "dist/$(basename "$tree").zip" "$tree" "$SOURCE_DATE_EPOCH"
done
# The packages of each ecosystem, with the same (signed) DLLs as the zips:
# a NuGet package with both, and a Python wheel of each architecture.
version=$(basename "${trees[0]}" | sed -E 's/^Tavrin-(.*)-win(32|64)$/\1/')
x86_dll=$(find "${trees[@]}" -path '*-win32/bin/Tavrin.dll')
x64_dll=$(find "${trees[@]}" -path '*-win64/bin/Tavrin.dll')
python3 scripts/make_nupkg.py dist "$version" "$x86_dll" "$x64_dll" . "$SOURCE_DATE_EPOCH" >/dev/null
/usr/bin/python3 scripts/make_wheel.py dist "$version" win32 "$x86_dll" . >/dev/null
/usr/bin/python3 scripts/make_wheel.py dist "$version" win_amd64 "$x64_dll" . >/dev/null
rm -rf dist/_CPack_Packages
(cd dist && sha256sum Tavrin-*.zip Tavrin.*.nupkg tavrin-*.whl >SHA256SUMS)
ls -l dist
