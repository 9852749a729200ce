#!/usr/bin/env bash
# Measures FindComDevice in the real DLL under Wine, after a finished scan
# that found a modem: the time per call of one thread's 200 000 lookups,
# and of eight threads' 100 000 each, overall. With a second DLL file (an
# earlier build, say), the same for it, side by side in the same prefix.
# A benchmark, not a test: it reports and does not judge.
# Usage: bench/lookup_under_wine.sh [x86|x64] [OTHER_TAVRIN_DLL]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86}
other=${2:-}
[ -z "$other" ] || other=$(realpath "$other")
source tests/e2e/standalone.sh lookup-bench "$arch"

# measure LABEL FOLDER: one scan, then the two runs of lookups, each in a
# process of its own that loads the DLL of FOLDER.
measure() {
  local label=$1 folder=$2 one eight
  (cd "$folder" && wine e2e_client.exe soak 1 ACME56K 1 200000) 2>/dev/null | tr -d '\r' >"$folder/one.out"
  (cd "$folder" && wine e2e_client.exe soak 1 ACME56K 8 100000) 2>/dev/null | tr -d '\r' >"$folder/eight.out"
  # The second round: the first one's threads have paid for what Wine
  # sets up for a thread's first call.
  one=$(awk '$1 == "lookups" { v = $6 } END { print v }' "$folder/one.out")
  eight=$(awk '$1 == "lookups" { v = $6 } END { print v }' "$folder/eight.out")
  printf '%-28s 1 thread %9s us a call    8 threads %9s us a call overall\n' "$label" "$one" "$eight"
}

e2e_begin lookup "2=modem:ACME V.92 Data/Fax Modem ACME56K"
measure "$(basename "$E2E_BIN")/Tavrin.dll" "$E2E_WORK/bin"
if [ -n "$other" ]; then
  mkdir "$E2E_WORK/other"
  cp "$E2E_BIN/e2e_client.exe" "$other" "$E2E_WORK/other/"
  measure "$other" "$E2E_WORK/other"
fi
e2e_end
