#include "tools/report/probe_stop.h"

#include "probe/probed_port.h"
#include "tools/exit_status.h"

namespace report {

namespace {

enum StopState { kNotAsked, kStopping, kDone };

constexpr DWORD kSecondCallerPollMs = 10;
// Windows ends a program about 5 s after WM_ENDSESSION whether or not it
// is done. A thread that has not ended within 1 s is inside a driver that
// may never return; the put-back after it, settings calls that take
// milliseconds, then still fits well inside those 5 s. The put-back itself
// is not bounded: only a thread of its own could bound it, and making one
// takes the process heap's lock, which the stopped thread may hold.
constexpr DWORD kSessionEndThreadWaitMs = 1000;

}  // namespace

void StopProbeNow(ProbeStop* stop, DWORD thread_end_wait_ms) {
  int expected = kNotAsked;
  if (!stop->state.compare_exchange_strong(expected, kStopping)) {
    // Another event got here first; the port is put back once, by it.
    while (stop->state.load() != kDone) os::SleepEx(kSecondCallerPollMs, FALSE);
    return;
  }
  // The calls that follow are part of no report: the trace's receiver is
  // the probe thread's own (trace.h), and this thread has none.
  // Whatever the thread was doing is not finished: that is the point.
  os::TerminateThread(stop->thread, 0);
  // Only once the thread is gone can nothing it had under way (a settings
  // call inside the driver) land on the port after its settings are back.
  // After the bound the port is put back all the same: the thread makes no
  // further call of its own once it runs again.
  os::WaitForSingleObject(stop->thread, thread_end_wait_ms);
  PutBackProbedPortAtExit();
  stop->state.store(kDone);
}

unsigned StopForSessionEnd(ProbeStop* stop, unsigned status_otherwise) {
  if (stop->thread == nullptr || os::WaitForSingleObject(stop->thread, 0) != WAIT_TIMEOUT) {
    return status_otherwise;
  }
  StopProbeNow(stop, kSessionEndThreadWaitMs);
  return TAVRIN_EXIT_STOPPED;
}

}  // namespace report
