// A 1 ms timer resolution for the length of a scan.
//
// The read polls every 5 ms with Sleep, but Windows ends a sleep only at a
// timer tick, 15.6 ms by default, and since Windows 10 version 2004 another
// program's finer resolution no longer shortens this process's sleeps.
// Without asking, each poll would last three times as long, and a reply
// without an OK ending would cost 15.6 s instead of 5 s.
#pragma once

#include "platform/windows_api.h"

using TimePeriodCall = UINT(WINAPI*)(UINT);

// winmm.dll and its two calls, once this load of the library has found
// them. winmm is loaded the first time a scan asks for the resolution and
// never freed: loading it again for every scan would run its start-up each
// time, and under Wine that leaves a dozen registry handles open per scan.
// FreeLibrary from the detach notification, the only other place, is
// forbidden. Scans of one process run one at a time (the device-list lock),
// so no two threads fill this in at once.
struct WinmmEntries {
  HMODULE module;  // null: not loaded (yet)
  TimePeriodCall begin_period;
  TimePeriodCall end_period;
};
extern WinmmEntries Winmm;

struct TimerResolution {
  TimePeriodCall end_period;  // null: no resolution was granted
};

// Asks for the 1 ms resolution through winmm.dll, which is loaded at run
// time so that the library imports nothing beyond KERNEL32, USER32 and
// msvcrt, and never from the load notification. It is loaded by its full
// path in the system folder, with the system folder alone searched for it
// where Windows can be told so, so that a winmm.dll planted beside a program
// is never loaded. Where winmm or its calls are missing, or the resolution
// is refused, the scan simply runs at the default resolution.
TimerResolution BeginFineTimer();
// Ends what BeginFineTimer granted. winmm stays loaded.
void EndFineTimer(const TimerResolution& timer);
