# Sourced by the commands that run the DLL under Wine outside CTest (the
# demo, the scan benchmark): installs what they need, builds the DLL of the
# given architecture (x86, the default, or x64), its programs and modem_sim,
# and readies a private Wine prefix of that architecture under
# build/e2e[-x64]/$1.
# Usage: source tests/e2e/standalone.sh NAME [x86|x64]
bash scripts/install-deps.sh "${TAVRIN_DEPS:-}"
case ${2:-x86} in
  x86) windows_preset=windows-x86 e2e_preset=e2e E2E_WINEARCH=win32 ;;
  x64) windows_preset=windows-x64 e2e_preset=e2e-x64 E2E_WINEARCH=win64 ;;
  *) echo "standalone.sh: no architecture '$2'" >&2 && exit 2 ;;
esac
cmake --preset "$windows_preset" >/dev/null && cmake --build --preset "$windows_preset" >/dev/null
cmake --preset "$e2e_preset" >/dev/null && cmake --build --preset "$e2e_preset" --target modem_sim >/dev/null
export E2E_BIN=$PWD/build/$windows_preset E2E_SIM=$PWD/build/$e2e_preset/modem_sim E2E_WINEARCH
export E2E_ROOT=$PWD/build/$e2e_preset/$1
mkdir -p "$E2E_ROOT"
source tests/e2e/lib.sh
[ -d "$E2E_TEMPLATE" ] || e2e_make_template
