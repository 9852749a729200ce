#include "probe/timer_resolution.h"

#include <cstring>
#include <string_view>

WinmmEntries Winmm = {};

namespace {

constexpr UINT kTimerResolutionMs = 1;
constexpr UINT kTimerNoError = 0;  // TIMERR_NOERROR
constexpr std::string_view kWinmmFile = "\\winmm.dll";

TimePeriodCall TimePeriodEntry(HMODULE winmm, const char* name) {
  // Through a plain function pointer type: the address has the call's real
  // type, which GetProcAddress's own cannot say.
  return reinterpret_cast<TimePeriodCall>(
      reinterpret_cast<void (*)()>(os::GetProcAddress(winmm, name)));
}

// Microsoft's documented test for LoadLibraryExA's LOAD_LIBRARY_SEARCH_*
// flags: kernel32 exports AddDllDirectory where they are understood
// (Windows 8, and Windows 7 and Vista with KB2533623). Elsewhere the flag
// would make the load fail with ERROR_INVALID_PARAMETER.
bool CanSearchSystemFolderAlone() {
  // kernel32 is loaded in every process, so this takes no reference.
  const HMODULE kernel32 = os::GetModuleHandleA("kernel32.dll");
  return kernel32 != nullptr && os::GetProcAddress(kernel32, "AddDllDirectory") != nullptr;
}

HMODULE LoadWinmm() {
  char path[MAX_PATH];
  // 0 is a failure, and a result of the buffer's size or more the length a
  // larger buffer would need; either way the full name would not fit.
  const UINT length = os::GetSystemDirectoryA(path, sizeof path);
  if (length == 0 || length + kWinmmFile.size() >= sizeof path) return nullptr;
  // The literal's terminating zero comes along.
  std::memcpy(path + length, kWinmmFile.data(), kWinmmFile.size() + 1);
  // With the flag, winmm's own imports are looked for in the system folder
  // too; without it, in the normal order, the program's folder first.
  if (CanSearchSystemFolderAlone()) {
    return os::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  return os::LoadLibraryA(path);
}

}  // namespace

TimerResolution BeginFineTimer() {
  if (Winmm.module == nullptr) {
    // A load that failed is tried again by the next scan; it took nothing.
    Winmm.module = LoadWinmm();
    if (Winmm.module == nullptr) return {nullptr};
    Winmm.begin_period = TimePeriodEntry(Winmm.module, "timeBeginPeriod");
    Winmm.end_period = TimePeriodEntry(Winmm.module, "timeEndPeriod");
  }
  // Without timeEndPeriod a granted resolution could never be given back.
  if (Winmm.begin_period == nullptr || Winmm.end_period == nullptr) return {nullptr};
  if (Winmm.begin_period(kTimerResolutionMs) != kTimerNoError) return {nullptr};
  return {Winmm.end_period};
}

void EndFineTimer(const TimerResolution& timer) {
  // Only after a granted timeBeginPeriod, which this balances.
  if (timer.end_period != nullptr) timer.end_period(kTimerResolutionMs);
}
