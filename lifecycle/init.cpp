#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "platform/windows_api.h"
#include "probe/scan.h"
#include "tavrin.h"

extern "C" int WINAPI Init(void) {
  // The flag is claimed before anything else, in one step: from here on no
  // Init in any process or thread scans, and lookups stop waiting.
  if (os::InterlockedCompareExchange(&Shared.InitDone, 1, 0) != 0) return 1;
  // The background scan first: the two would compete for the same ports,
  // which open exclusively. Waited on outside the device-list lock, which
  // that scan holds; the scan below takes it in turn.
  WaitForOwnScan();
  return static_cast<int>(ScanComPorts(nullptr));
}
