#include "tools/report/probe_stop.h"

#include "probe/probed_port.h"
#include "tools/exit_status.h"

namespace report {

namespace {

enum StopState { kNotAsked, kStopping, kDone };

constexpr DWORD kSecondCallerPollMs = 10;
// Windows ends a program about 5 s after WM_ENDSESSION whether or not it
// is done. A thread that has not ended within 1 s is inside a driver that
// may never return; the put-back after it gets 1 s more, so the whole stop
// ends within 2 s, well inside those 5.
constexpr DWORD kSessionEndThreadWaitMs = 1000;
constexpr DWORD kPutBackWaitMs = 1000;

// The prepared thread: idle until the stop asks, then waits for the probe
// thread's end and puts its port back. It has no trace receiver of its
// own (trace.h), so the stopped probe's report sees none of these calls.
DWORD WINAPI PutBackWhenAsked(LPVOID parameter) {
  ProbeStop* stop = static_cast<ProbeStop*>(parameter);
  if (os::WaitForSingleObject(stop->put_back_asked, INFINITE) != WAIT_OBJECT_0) return 1;
  // Only once the thread is gone can nothing it had under way (a settings
  // call inside the driver) land on the port after its settings are back.
  // After the bound the port is put back all the same: the thread makes no
  // further call of its own once it runs again.
  os::WaitForSingleObject(stop->thread, stop->thread_end_wait_ms);
  PutBackProbedPortAtExit();
  return 0;
}

}  // namespace

bool PrepareProbeStop(ProbeStop* stop) {
  stop->put_back_asked = os::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stop->put_back_asked == nullptr) return false;
  stop->put_back_thread = os::CreateThread(nullptr, 0, PutBackWhenAsked, stop, 0, nullptr);
  if (stop->put_back_thread != nullptr) return true;
  // Nothing could wait on the event: the stop puts the port back itself.
  os::CloseHandle(stop->put_back_asked);
  stop->put_back_asked = nullptr;
  return false;
}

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
  stop->thread_end_wait_ms = thread_end_wait_ms;
  if (stop->put_back_thread != nullptr && os::SetEvent(stop->put_back_asked)) {
    // A put-back stuck in a driver's call is left there: the process ends
    // all the same, which is what the bound is for.
    os::WaitForSingleObject(stop->put_back_thread, thread_end_wait_ms + kPutBackWaitMs);
  } else {
    os::WaitForSingleObject(stop->thread, thread_end_wait_ms);
    PutBackProbedPortAtExit();
  }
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
