#!/usr/bin/env bash
# The Python wheels as a user installs them: pip picks the wheel of the
# platform asked for and installs the DLL of its architecture beside the
# module, refuses a plain install off Windows, and the installed module,
# with the stand-in loader of the binding's tests, loads the DLL beside
# itself; the wheel's own tests pass where it is installed; twine finds the
# metadata complete.
# Usage: check_wheels.sh DIST_DIR WORK_DIR [X86_DLL X64_DLL]
#   with the DLLs the wheels must carry byte for byte.
set -uo pipefail
dist=$1
work=$2
x86_dll=${3:-}
x64_dll=${4:-}
python=/usr/bin/python3
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/../check_fail.sh"

# The wheels' version, from their names: tavrin-VERSION-py3-none-win32.whl.
version=$(basename "$(ls "$dist"/tavrin-*-py3-none-win32.whl | head -1)" | sed -E 's/^tavrin-(.*)-py3-none-win32\.whl$/\1/')
twine check --strict "$dist"/tavrin-*.whl >"$work/twine.log" 2>&1 ||
  fail "twine check: $(tr '\n' '|' <"$work/twine.log")"
for case in win32:32:"$x86_dll" win_amd64:64:"$x64_dll"; do
  IFS=: read -r platform bits expected_dll <<<"$case"
  target=$work/$platform
  "$python" -m pip install --no-index --find-links "$dist" --platform "$platform" \
    --only-binary :all: --target "$target" --no-warn-script-location tavrin \
    >"$work/$platform.log" 2>&1 || { fail "pip refused the $platform wheel: $(tail -n 3 "$work/$platform.log")"; continue; }
  [ -z "$expected_dll" ] || cmp -s "$target/tavrin/Tavrin.dll" "$expected_dll" ||
    fail "the $platform wheel's Tavrin.dll is not the zip's"
  TAVRIN_WHEEL_VERSION=$version PYTHONPATH=$target "$python" - "$bits" "$target" <<'PY' ||
    fail "the installed $platform module"
import os, struct, sys
bits, target = int(sys.argv[1]), sys.argv[2]
import tavrin
assert os.path.dirname(tavrin.__file__) == os.path.join(target, "tavrin"), tavrin.__file__
dll = os.path.join(target, "tavrin", "Tavrin.dll")
assert tavrin._pe_bits(dll) == bits, "the DLL is %s-bit" % tavrin._pe_bits(dll)
assert os.path.isfile(os.path.join(target, "tavrin", "py.typed"))
assert tavrin.__version__ == os.environ["TAVRIN_WHEEL_VERSION"], tavrin.__version__
assert all(hasattr(tavrin, name) for name in tavrin.__all__), tavrin.__all__
# The binding's own stand-in loader: what load() would hand ctypes.
from tavrin.tests.test_tavrin_py import StandIn
tavrin._bits = lambda: bits
library = tavrin.load(loader=StandIn)
assert library.path == dll, library.path
assert tavrin.find_port("*ABC123", library) == 2
PY
  (cd "$work" && PYTHONPATH=$target "$python" -m unittest -q tavrin.tests.test_tavrin_py) \
    >"$work/$platform-tests.log" 2>&1 || fail "the $platform wheel's tests: $(tail -n 5 "$work/$platform-tests.log")"
done
# Off Windows there is no wheel for the platform: pip says so.
if "$python" -m pip install --no-index --find-links "$dist" --target "$work/plain" tavrin \
  >"$work/plain.log" 2>&1; then
  fail "a plain install on $(uname -s) took a Windows wheel"
else
  grep -q 'No matching distribution found for tavrin' "$work/plain.log" ||
    fail "a plain install failed otherwise: $(tail -n 2 "$work/plain.log")"
fi

[ "$failures" = 0 ] || exit 1
echo "both wheels install as pip picks them, each with the DLL of its architecture"
