#!/usr/bin/env bash
# The release as its users check it: built twice from the same commit, in
# two checkouts at other paths, at other times of day, in other time zones
# and under other umasks, it gives the same zips, NuGet package and wheels
# byte for byte, all listed in SHA256SUMS; signed with
# a throwaway certificate, every program and library in both zips verifies,
# SHA256SUMS matches, and the signed programs still run and find a modem
# under Wine.
#
# Environment: that of the Wine scenarios (tests/e2e/lib.sh), with E2E_BIN
# the 32-bit Windows build, whose test programs run beside the signed files.
# Usage: check_release.sh SOURCE_DIR
#
# Only what goes into the zips is built twice (TAVRIN_RELEASE_CHECKS=0): the
# contract, kit and package checks of the same sources run in the test
# command's windows-x86 and windows-x64 presets.
set -euo pipefail
source_dir=$1
work=$E2E_ROOT/release
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/../check_fail.sh"

# release FOLDER UMASK TZ [VAR=VALUE...]: a checkout of the commit under
# test in FOLDER, and its release, built with SOURCE_DATE_EPOCH unset so
# that its default, the commit's time, is what is tested.
release() {
  local folder=$1 mask=$2 zone=$3
  shift 3
  (
    umask "$mask"
    [ -d "$folder" ] || git clone -q --shared "$source_dir" "$folder"
    cd "$folder"
    env -u SOURCE_DATE_EPOCH TZ="$zone" TAVRIN_RELEASE_CHECKS=0 "$@" bash scripts/release.sh
  ) >"$folder.log" 2>&1 || { fail "the release in $folder failed: $(tail -n 5 "$folder.log")"; return 1; }
}

unzip_to() { mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1"); }

first=$work/first/Tavrin
second=$work/a-second-checkout-elsewhere/tavrin-source
mkdir -p "$(dirname "$first")" "$(dirname "$second")"
release "$first" 022 UTC
sleep 2 # another time of day, to the second
release "$second" 077 Pacific/Chatham

mapfile -t zips < <(cd "$first/dist" && ls Tavrin-*.zip)
[ "${#zips[@]}" = 2 ] || fail "the release made [${zips[*]}], expected two zips"
mapfile -t packages < <(cd "$first/dist" && ls Tavrin.*.nupkg tavrin-*.whl)
[ "${#packages[@]}" = 3 ] ||
  fail "the release made the packages [${packages[*]}], expected a nupkg and two wheels"
for zip in "${zips[@]}" "${packages[@]}" SHA256SUMS; do
  grep -qF " $zip" "$first/dist/SHA256SUMS" || [ "$zip" = SHA256SUMS ] ||
    fail "SHA256SUMS does not list $zip"
  if ! cmp -s "$first/dist/$zip" "$second/dist/$zip"; then
    fail "$zip differs between the two releases"
    case $zip in
      *.zip | *.nupkg | *.whl)
        unzip_to "$first/dist/$zip" "$work/unpacked-first/$zip"
        unzip_to "$second/dist/$zip" "$work/unpacked-second/$zip"
        diff -rq "$work/unpacked-first/$zip" "$work/unpacked-second/$zip" | sed 's/^/  /' || true
        ;;
    esac
  fi
done
# No path of either checkout in any file of the zips.
unzip_to "$first/dist/${zips[0]}" "$work/paths/${zips[0]}"
unzip_to "$first/dist/${zips[1]}" "$work/paths/${zips[1]}"
leaks=$(grep -rlaF -e "$work" -e "$(basename "$(dirname "$second")")" "$work/paths" || true)
[ -z "$leaks" ] || fail "the build's path is written into: $(echo $leaks)"
# What a user's unzip shows: one time, the commit's, and fixed modes.
commit_day=$(TZ=UTC git -C "$source_dir" log -1 --format=%cd --date=format-local:%Y-%m-%d)
python3 - "$first/dist/${zips[0]}" "$commit_day" <<'PY' || fail "the zip's entries are not as fixed"
import sys, zipfile
entries = zipfile.ZipFile(sys.argv[1]).infolist()
names = [e.filename for e in entries]
assert names == sorted(names), "entries out of order"
assert {"%04d-%02d-%02d" % e.date_time[:3] for e in entries} == {sys.argv[2]}, "times"
assert {e.external_attr >> 16 for e in entries} <= {0o40755, 0o100755, 0o100644}, "modes"
PY

# Signed with a certificate made here and thrown away afterwards.
keys=$work/keys
mkdir -m 700 "$keys"
export SIGNER_PASSWORD="throwaway-$RANDOM-$RANDOM"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" -days 2 \
  -subj "/CN=Tavrin throwaway test signer" -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/signer.pfx" \
  -passout env:SIGNER_PASSWORD
release "$first" 022 UTC TAVRIN_SIGN_PFX="$keys/signer.pfx" TAVRIN_SIGN_PASSWORD="$SIGNER_PASSWORD"
! grep -qF "$SIGNER_PASSWORD" "$first.log" || fail "the signing release's output shows the password"
(cd "$first/dist" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the signed zips"
signed=0
for zip in "${zips[@]}"; do
  unzip_to "$first/dist/$zip" "$work/signed/$zip"
  while IFS= read -r binary; do
    signed=$((signed + 1))
    osslsigncode verify -CAfile "$keys/cert.pem" -in "$binary" >"$work/verify.log" 2>&1 &&
      grep -q 'Signature verification: ok' "$work/verify.log" ||
      fail "${binary#"$work"/signed/} does not verify: $(grep -i 'verif\|error' "$work/verify.log" | head -n 3 | tr '\n' '|')"
  done < <(find "$work/signed/$zip" -type f \( -name '*.dll' -o -name '*.exe' \) | sort)
done
# Tavrin.dll, tavrin-find, tavrin-probe and tavrin-check in each zip.
[ "$signed" = 8 ] || fail "$signed signed files in the zips, expected 8"
# The packages carry the zips' signed DLLs, and install as their users
# install them.
signed_x86=$(find "$work/signed" -path '*-win32/bin/Tavrin.dll')
signed_x64=$(find "$work/signed" -path '*-win64/bin/Tavrin.dll')
bash "$source_dir/tests/packages/check_wheels.sh" "$first/dist" "$work/wheels" "$signed_x86" \
  "$signed_x64" >"$work/wheels.log" 2>&1 || fail "the wheels: $(grep FAIL "$work/wheels.log" | tr '\n' '|')"
bash "$source_dir/tests/packages/check_nupkg.sh" "$first/dist" "$work/nupkg" "$signed_x86" \
  "$signed_x64" "$source_dir" >"$work/nupkg.log" 2>&1 ||
  fail "the NuGet package: $(grep FAIL "$work/nupkg.log" | tr '\n' '|')"

# The signed 32-bit files still load and run: the signed tavrin-find, with
# the signed DLL, finds a simulated modem.
kit=$(find "$work/signed" -maxdepth 3 -type d -path '*win32*' -name bin)
bin=$work/signed-bin
mkdir -p "$bin"
cp "$E2E_BIN"/*.exe "$E2E_BIN"/*.dll "$bin/"
cp "$kit"/* "$bin/"
E2E_BIN=$bin
source "$source_dir/tests/e2e/lib.sh"
e2e_begin release_signed "2=modem:ABC123"
e2e_tool tavrin-find.exe "$E2E_WORK/find" "$E2E_WORK/find.err" ABC123 || fail "the signed tavrin-find exited with $?"
[ "$(cat "$E2E_WORK/find")" = COM2 ] || fail "the signed tavrin-find printed [$(cat "$E2E_WORK/find")]"
e2e_tool tavrin-probe.exe "$E2E_WORK/probe" "$E2E_WORK/probe.err" --help || fail "the signed tavrin-probe --help exited with $?"
e2e_end

if [ "$failures" -gt 0 ]; then
  echo "$failures release check(s) failed"
  exit 1
fi
echo "both releases are byte for byte the same, and the signed one verifies and runs"
