#include "tools/report/probe_stop.h"

#include "probe/probed_port.h"
#include "tools/exit_status.h"

namespace report {

namespace {

enum StopState { kNotAsked, kStopping, kDone };

// TerminateThread only asks for the thread's end; a thread waiting in the
// kernel (a read, a sleep) ends as soon as it is scheduled, one inside a
// driver's call once that call returns. Bounded, so that a driver that
// never returns cannot keep the process from ending.
constexpr DWORD kThreadEndWaitMs = 5000;
constexpr DWORD kSecondCallerPollMs = 10;

}  // namespace

void StopProbeNow(ProbeStop* stop) {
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
  os::WaitForSingleObject(stop->thread, kThreadEndWaitMs);
  PutBackProbedPortAtExit();
  stop->state.store(kDone);
}

unsigned StopForSessionEnd(ProbeStop* stop, unsigned status_otherwise) {
  if (stop->thread == nullptr || os::WaitForSingleObject(stop->thread, 0) != WAIT_TIMEOUT) {
    return status_otherwise;
  }
  StopProbeNow(stop);
  return TAVRIN_EXIT_STOPPED;
}

}  // namespace report
