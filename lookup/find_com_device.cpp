#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "lookup/search.h"
#include "platform/windows_api.h"
#include "probe/device_list.h"
#include "tavrin.h"

extern "C" int WINAPI FindComDevice(const char* name, int index) {
  // This process's own load-time scan is waited for whether or not Init has
  // run: a thread that has not started yet does not hold the lock below, and
  // a lookup taking it first would read the empty list. Waiting for a thread
  // that has ended costs nothing.
  const ScanWait wait = WaitForOwnScan();
  if (wait == ScanWait::kFailed) return 0;
  // Without a scan of its own, a process has a list only from Init.
  if (wait == ScanWait::kNoScan && Shared.InitDone == 0) return 0;
  // The lock keeps the read from overlapping an Init scan.
  LockDeviceList();
  const int port = SearchDeviceList(name, index);
  UnlockDeviceList();
  return port;
}
