#!/usr/bin/env bash
# Builds, checks and packs both release zips:
#   dist/Tavrin-<version>-win32.zip and dist/Tavrin-<version>-win64.zip
# Each comes from its own CMake workflow preset (configure, build, the
# contract, kit and package checks, then CPack), since one workflow cannot
# span two configure presets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for workflow in release-win32 release-win64; do
  echo "=== $workflow"
  cmake --workflow --preset "$workflow" --fresh
done
ls -l dist/*.zip
