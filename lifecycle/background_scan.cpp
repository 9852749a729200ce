#include "lifecycle/background_scan.h"

#include "lifecycle/shared_state.h"
#include "probe/scan.h"

HANDLE OwnScanThread = nullptr;

namespace {

// The reference the scan thread holds on this module, so that a FreeLibrary
// during the scan cannot unmap the code the thread is running.
HMODULE held_module = nullptr;

DWORD WINAPI BackgroundScanMain(LPVOID parameter) {
  ScanComPorts(parameter);
  // Drops the reference and ends the thread in one call that does not return
  // into this module, which the release may unload.
  if (held_module != nullptr) FreeLibraryAndExitThread(held_module, 0);
  return 0;
}

}  // namespace

void StartBackgroundScan() {
  if (Shared.ScanThread != nullptr) return;
  HANDLE thread = CreateThread(nullptr, 0, BackgroundScanMain, nullptr, 0, nullptr);
  Shared.ScanThread = thread;
  OwnScanThread = thread;
  if (thread == nullptr) return;
  // The new thread runs no code of ours before the loader lock, held by the
  // attach notification that called us, is released; so it sees held_module
  // set by then.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCSTR>(&BackgroundScanMain), &held_module)) {
    held_module = nullptr;
  }
}

ScanWait WaitForOwnScan() {
  if (OwnScanThread == nullptr) return ScanWait::kNoScan;
  if (WaitForSingleObject(OwnScanThread, INFINITE) == WAIT_FAILED) return ScanWait::kFailed;
  return ScanWait::kEnded;
}
