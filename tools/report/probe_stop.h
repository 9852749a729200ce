// Ending a probe where it stands, for a tool whose process is being ended
// (Ctrl+C, a closed console, logoff, shutdown): no further command and no
// further wait for a reply, and the port it was probing put back as found.
#pragma once

#include "platform/windows_api.h"

namespace report {

// Called on another thread than the probe's: stops the thread running the
// probe, then writes back what the probe changed on its port, closes the
// port and gives up its lock, by the path the library's exit notification
// takes. The process must end right afterwards: the stopped thread may have
// held any lock of the process, the heap's among them, so nothing after
// this may allocate.
void StopProbeNow(HANDLE probe_thread);

}  // namespace report
