#include "tools/check/check_worker.h"

#include "tools/report/probe_stop.h"

namespace {

struct ProbeJob {
  HWND window;
  int first;
  int last;
};

// Static because the thread reads it through a pointer after StartProbe has returned.
ProbeJob job;
volatile LONG stop_requested = 0;
// The last probe's thread, kept for the end of the session.
HANDLE probe_thread = nullptr;
report::ProbeStop session_end_stop;

void OnPortStarting(void* context, int number) {
  PostMessageW(static_cast<ProbeJob*>(context)->window, kPortStartingMessage,
               static_cast<WPARAM>(number), 0);
}

// Posting returns before the window handles the message, so it carries a heap copy that outlives
// this call.
void OnPortDone(void* context, const report::PortReport& report) {
  PostMessageW(static_cast<ProbeJob*>(context)->window, kPortDoneMessage, 0,
               reinterpret_cast<LPARAM>(new report::PortReport(report)));
}

bool OnStopAsked(void* /*context*/) {
  // Swapping 0 for 0 changes nothing: it is an atomic read of the flag.
  return InterlockedCompareExchange(&stop_requested, 0, 0) != 0;
}

DWORD WINAPI ProbeThread(LPVOID parameter) {
  ProbeJob* probe = static_cast<ProbeJob*>(parameter);
  report::ProbeObserver observer;
  observer.context = probe;
  observer.port_starting = OnPortStarting;
  observer.port_done = OnPortDone;
  observer.stop_requested = OnStopAsked;
  report::ProbeRun* run =
      new report::ProbeRun(report::ProbePorts(probe->first, probe->last, observer));
  PostMessageW(probe->window, kProbeDoneMessage, 0, reinterpret_cast<LPARAM>(run));
  return 0;
}

}  // namespace

bool StartProbe(HWND window, int first, int last) {
  // Made before the first probe, so that the stop at the session's end has
  // its put-back bounded; a stop works without it too.
  if (session_end_stop.put_back_thread == nullptr) report::PrepareProbeStop(&session_end_stop);
  job = {window, first, last};
  InterlockedExchange(&stop_requested, 0);
  // Started only once the last probe has ended: the window learns of that
  // from kProbeDoneMessage, and the handle is no longer needed.
  if (probe_thread != nullptr) CloseHandle(probe_thread);
  probe_thread = CreateThread(nullptr, 0, ProbeThread, &job, 0, nullptr);
  return probe_thread != nullptr;
}

unsigned StopProbeForSessionEnd(unsigned status_otherwise) {
  session_end_stop.thread = probe_thread;
  return report::StopForSessionEnd(&session_end_stop, status_otherwise);
}

void StopProbeAfterThisPort() {
  InterlockedExchange(&stop_requested, 1);
}
