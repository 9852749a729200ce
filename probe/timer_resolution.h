// A 1 ms timer resolution for the length of a scan.
//
// The read polls every 5 ms with Sleep, but Windows ends a sleep only at a
// timer tick, 15.6 ms by default, and since Windows 10 version 2004 another
// program's finer resolution no longer shortens this process's sleeps.
// Without asking, each poll would last three times as long, and a reply
// without an OK ending would cost 15.6 s instead of 5 s.
#pragma once

#include "platform/windows_api.h"

struct TimerResolution {
  HMODULE winmm;                   // null: nothing loaded
  UINT(WINAPI* end_period)(UINT);  // null: no resolution was granted
};

// Asks for the 1 ms resolution through winmm.dll, which is loaded here at
// run time so that the library imports nothing beyond KERNEL32, USER32 and
// msvcrt, and never from the load notification. It is loaded by its full
// path in the system folder, so that a winmm.dll planted beside a program
// is never loaded. Where winmm or its call is missing, the scan simply runs
// at the default resolution.
TimerResolution BeginFineTimer();
// Ends what BeginFineTimer granted and unloads winmm.
void EndFineTimer(const TimerResolution& timer);
