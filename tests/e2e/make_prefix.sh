#!/usr/bin/env bash
# The Wine prefix every scenario starts from, made once per test run.
source "$(dirname "$0")/lib.sh"
mkdir -p "$E2E_ROOT"
e2e_make_template
echo "template prefix ready"
