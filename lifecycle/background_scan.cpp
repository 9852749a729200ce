#include "lifecycle/background_scan.h"

#include "lifecycle/shared_state.h"
#include "probe/scan.h"

HANDLE OwnScanThread = nullptr;
std::atomic<bool> OwnScanEnded{false};

namespace {

// What ScanThread holds between claiming it and storing the new thread's
// handle. No handle of ours is ever waited on through ScanThread, so the
// value only has to differ from null.
const HANDLE kScanStarting = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(1));

// The reference the scan thread holds on this module, so that a FreeLibrary
// during the scan cannot unmap the code the thread is running. Taken before
// the thread exists, so the thread never runs without it.
HMODULE held_module = nullptr;

DWORD WINAPI BackgroundScanMain(LPVOID parameter) {
  ScanComPorts(parameter);
  // Drops the reference and ends the thread in one call that does not return
  // into this module, which the release may unload.
  os::FreeLibraryAndExitThread(held_module, 0);
  return 0;
}

}  // namespace

void StartBackgroundScan() {
  // One compare-and-exchange, so that of two processes attaching at the same
  // moment exactly one goes on to start a scan.
  if (os::InterlockedCompareExchangePointer(&Shared.ScanThread, kScanStarting, nullptr) !=
      nullptr) {
    return;
  }
  if (!os::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCSTR>(&BackgroundScanMain), &held_module)) {
    // Without the reference the thread could outlive the code it runs.
    held_module = nullptr;
    os::InterlockedExchangePointer(&Shared.ScanThread, nullptr);
    return;
  }
  HANDLE thread = os::CreateThread(nullptr, 0, BackgroundScanMain, nullptr, 0, nullptr);
  if (thread == nullptr) {
    // The loader's own reference keeps the count above zero: this only undoes
    // ours, and the module stays mapped.
    os::FreeLibrary(held_module);
    held_module = nullptr;
  }
  OwnScanThread = thread;
  os::InterlockedExchangePointer(&Shared.ScanThread, thread);
}

void CloseOwnScanThread() {
  if (OwnScanThread == nullptr) return;
  os::CloseHandle(OwnScanThread);
  OwnScanThread = nullptr;
}

ScanWait WaitForOwnScan() {
  // Acquire: whoever saw the thread end published this after its wait, so
  // what the ended scan wrote is visible here too.
  if (OwnScanEnded.load(std::memory_order_acquire)) return ScanWait::kEnded;
  if (OwnScanThread == nullptr) return ScanWait::kNoScan;
  const DWORD wait = os::WaitForSingleObject(OwnScanThread, INFINITE);
  if (wait == WAIT_FAILED) return ScanWait::kFailed;
  // A thread that has ended stays ended: later lookups need not ask again,
  // which costs a round trip to the kernel (under Wine, to its server) on
  // every call. Only a wait that saw the end says so.
  if (wait == WAIT_OBJECT_0) OwnScanEnded.store(true, std::memory_order_release);
  return ScanWait::kEnded;
}
