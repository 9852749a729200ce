#!/usr/bin/env bash
# Every C and C++ file of the project is as clang-format lays it out.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files formatted"
