# Sourced by the commands that run the DLL under Wine outside CTest (the
# demo, the scan benchmark): installs what they need, builds the DLL, its
# programs and modem_sim, and readies a private Wine prefix under
# build/e2e/$1.
bash scripts/install-deps.sh
cmake --preset windows-x86 >/dev/null && cmake --build --preset windows-x86 >/dev/null
cmake --preset e2e >/dev/null && cmake --build --preset e2e --target modem_sim >/dev/null
export E2E_BIN=$PWD/build/windows-x86 E2E_SIM=$PWD/build/e2e/modem_sim
export E2E_ROOT=$PWD/build/e2e/$1
mkdir -p "$E2E_ROOT"
source tests/e2e/lib.sh
[ -d "$E2E_TEMPLATE" ] || e2e_make_template
