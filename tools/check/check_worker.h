// The probe on a thread of its own, so that the window stays responsive
// during the 14 s or more of a scan. Each port's report is posted to the
// window as it completes.
#pragma once

#include <windows.h>

#include "tools/report/probe_run.h"

// Posted to the window: wParam the port number.
inline constexpr UINT kPortStartingMessage = WM_APP + 1;
// lParam a new PortReport, which the window deletes.
inline constexpr UINT kPortDoneMessage = WM_APP + 2;
// lParam a new ProbeRun, which the window deletes; the thread has ended.
inline constexpr UINT kProbeDoneMessage = WM_APP + 3;

// Starts a probe of ports first to last that reports to window. False when
// the thread could not be started.
bool StartProbe(HWND window, int first, int last);
// Asks the running probe to end after its current port, which it puts back
// as found.
void StopProbeAfterThisPort();
// The session is ending: a running probe is stopped where it stands and its
// port put back as found. Answers the status to end with: that of a
// stopped probe when one was running, else status_otherwise. The process
// must end right after.
unsigned StopProbeForSessionEnd(unsigned status_otherwise);
