#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "lookup/search.h"
#include "platform/windows_api.h"
#include "probe/device_list.h"
#include "tavrin.h"

extern "C" int WINAPI FindComDevice(const char* name, int index) {
  // Once Init has run somewhere, its scan is the one that counts, and the
  // lock below keeps the read from overlapping it.
  if (Shared.InitDone == 0 && WaitForOwnScan() != ScanWait::kEnded) return 0;
  LockDeviceList();
  const int port = SearchDeviceList(name, index);
  UnlockDeviceList();
  return port;
}
