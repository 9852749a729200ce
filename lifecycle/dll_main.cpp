#include "lifecycle/dll_main.h"

#include "lifecycle/background_scan.h"
#include "probe/device_list.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    CreateDeviceListLock();
    StartBackgroundScan();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // FreeLibrary: our scan thread holds the module, so it has ended. At
    // process exit (reserved set) other threads were killed wherever they
    // stood, possibly inside the lock, and the process frees it anyway.
    DestroyDeviceListLock();
  }
  return TRUE;
}
