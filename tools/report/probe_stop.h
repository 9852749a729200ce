// Ending a probe where it stands, for a tool whose process is being ended
// (Ctrl+C, a closed console, logoff, shutdown): no further command and no
// further wait for a reply, and the port it was probing put back as found.
#pragma once

#include <atomic>

#include "platform/windows_api.h"

namespace report {

// The stop of one probe thread, made once however many events ask for it:
// Ctrl+C and then a closed console are two requests, on two threads.
struct ProbeStop {
  HANDLE thread = nullptr;  // the thread running the probe; read when the stop is asked
  // Made by PrepareProbeStop: the thread that puts the port back, and the
  // event that tells it to. Null when not made; the stopping thread then
  // puts the port back itself.
  HANDLE put_back_thread = nullptr;
  HANDLE put_back_asked = nullptr;
  DWORD thread_end_wait_ms = 0;  // set before put_back_asked, read after it
  std::atomic<int> state{0};
};

// Made before any stop, while the process may still allocate and load: the
// thread that will put the port back, already started and waiting. A
// thread made after the probe's is stopped could wait for ever on a lock
// the stopped thread held (the heap's, the loader's). Answers whether the
// thread was made; without it a stop still works, only its put-back is not
// bounded.
bool PrepareProbeStop(ProbeStop* stop);

// Called on another thread than the probe's: stops the thread running the
// probe and waits for its end, then writes back what the probe changed on
// its port, closes the port and gives up its lock, by the path the
// library's exit notification takes. A second caller makes no call of its
// own and returns once the first has done all that. The process must end
// right afterwards: the stopped thread may have held any lock of the
// process, the heap's among them, so nothing after this may allocate.
// TerminateThread only asks for the thread's end; a thread waiting in the
// kernel (a read, a sleep) ends as soon as it is scheduled, one inside a
// driver's call once that call returns. The wait for it is bounded, so
// that a driver that never returns cannot keep the process from ending;
// after it the port is put back all the same. With a prepared stop the
// put-back is bounded too, by 1 s more: the settings calls take
// milliseconds unless the driver never returns from them.
inline constexpr DWORD kThreadEndWaitMs = 5000;
void StopProbeNow(ProbeStop* stop, DWORD thread_end_wait_ms = kThreadEndWaitMs);

// The session is ending (logoff, shutdown): a probe still running is
// stopped where it stands, as above, waiting at most 1 s for its thread and,
// with a prepared stop, 2 s for the whole stop. Answers the status the
// process is to end with: TAVRIN_EXIT_STOPPED when a probe was stopped, else
// status_otherwise (no probe, or one that has ended).
unsigned StopForSessionEnd(ProbeStop* stop, unsigned status_otherwise);

}  // namespace report
