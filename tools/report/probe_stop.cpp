#include "tools/report/probe_stop.h"

#include "platform/trace.h"
#include "probe/probed_port.h"

namespace report {

namespace {

// TerminateThread only asks for the thread's end; a thread waiting in the
// kernel (a read, a sleep) ends as soon as it is scheduled.
constexpr DWORD kThreadEndWaitMs = 500;

}  // namespace

void StopProbeNow(HANDLE probe_thread) {
  // Whatever the thread was doing is not finished: that is the point.
  os::TerminateThread(probe_thread, 0);
  // The trace's receiver belongs to the stopped probe and allocates; the
  // calls that follow are part of no report.
  trace::SetReceiver(nullptr, nullptr);
  // If it has not ended by then, the port is put back all the same: the
  // thread makes no further call once it runs again.
  os::WaitForSingleObject(probe_thread, kThreadEndWaitMs);
  PutBackProbedPortAtExit();
}

}  // namespace report
