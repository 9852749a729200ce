#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "platform/windows_api.h"
#include "probe/device_list.h"
#include "probe/scan.h"
#include "tavrin.h"

extern "C" int WINAPI Init(void) {
  if (Shared.InitDone != 0) return Shared.InitDone;
  // The background scan first: the two would compete for the same ports,
  // which open exclusively. Waited on outside the lock, which that scan holds.
  WaitForOwnScan();
  LockDeviceList();
  // Another thread of this process may have passed the first check too.
  if (Shared.InitDone != 0) {
    UnlockDeviceList();
    return Shared.InitDone;
  }
  Shared.InitDone = 1;
  const int result = static_cast<int>(ScanComPorts(nullptr));
  UnlockDeviceList();
  return result;
}
