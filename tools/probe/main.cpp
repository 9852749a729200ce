// tavrin-probe [--port N] [--json] [NAME [INDEX]]: see probe_tool.h.
#include <windows.h>

#include <cstdio>

#include "tools/probe/probe_tool.h"
#include "tools/report/probe_stop.h"

namespace {

// The thread that runs the probe: main's, for the console handler, which
// Windows calls on a thread of its own.
HANDLE probe_thread = nullptr;

// Ctrl+C, Ctrl+Break, a closed console, logoff and shutdown: the probe stops
// where it stands and its port is put back as found before the process
// ends, which Windows does a few seconds after a console is closed anyway.
BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  report::StopProbeNow(probe_thread);
  // At once: the stopped thread may have held a lock that an orderly exit
  // would wait for.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  // GetCurrentThread is a stand-in that means the caller, whoever it is; the
  // handler needs a handle to this thread itself.
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &probe_thread,
                      THREAD_TERMINATE | SYNCHRONIZE, FALSE, 0)) {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  const report::SupportInfo about = report::GatherSupportInfo("tavrin-probe", "tavrin-probe.exe");
  return probe_tool::RunProbe(argc, argv, stdout, stderr, &about);
}
