#include "lifecycle/dll_main.h"

#include "lifecycle/background_scan.h"
#include "probe/device_list.h"
#include "probe/probed_port.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    CreateDeviceListLock();
    StartBackgroundScan();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // FreeLibrary: our scan thread holds the module, so it has ended.
    CloseOwnScanThread();
    DestroyDeviceListLock();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Process exit: other threads were killed wherever they stood, a scan
    // possibly in the middle of a port, possibly inside the lock, which the
    // process frees anyway. Only the port needs putting back.
    PutBackProbedPortAtExit();
  }
  return TRUE;
}
