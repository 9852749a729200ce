#include "probe/timer_resolution.h"

#include <cstring>
#include <string_view>

namespace {

using TimePeriodCall = UINT(WINAPI*)(UINT);

constexpr UINT kTimerResolutionMs = 1;
constexpr UINT kTimerNoError = 0;  // TIMERR_NOERROR
constexpr std::string_view kWinmmFile = "\\winmm.dll";

TimePeriodCall TimePeriodEntry(HMODULE winmm, const char* name) {
  // Through a plain function pointer type: the address has the call's real
  // type, which GetProcAddress's own cannot say.
  return reinterpret_cast<TimePeriodCall>(
      reinterpret_cast<void (*)()>(os::GetProcAddress(winmm, name)));
}

}  // namespace

TimerResolution BeginFineTimer() {
  TimerResolution timer{nullptr, nullptr};
  char path[MAX_PATH];
  // 0 is a failure, and a result of the buffer's size or more the length a
  // larger buffer would need; either way the full name would not fit.
  const UINT length = os::GetSystemDirectoryA(path, sizeof path);
  if (length == 0 || length + kWinmmFile.size() >= sizeof path) return timer;
  // The literal's terminating zero comes along.
  std::memcpy(path + length, kWinmmFile.data(), kWinmmFile.size() + 1);
  timer.winmm = os::LoadLibraryA(path);
  if (timer.winmm == nullptr) return timer;
  const TimePeriodCall begin = TimePeriodEntry(timer.winmm, "timeBeginPeriod");
  const TimePeriodCall end = TimePeriodEntry(timer.winmm, "timeEndPeriod");
  if (begin != nullptr && end != nullptr && begin(kTimerResolutionMs) == kTimerNoError) {
    timer.end_period = end;
    return timer;
  }
  os::FreeLibrary(timer.winmm);
  timer.winmm = nullptr;
  return timer;
}

void EndFineTimer(const TimerResolution& timer) {
  if (timer.end_period != nullptr) timer.end_period(kTimerResolutionMs);
  if (timer.winmm != nullptr) os::FreeLibrary(timer.winmm);
}
