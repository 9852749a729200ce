// tavrin-probe [--port N] [--json] [NAME [INDEX]]: see probe_tool.h.
#include <windows.h>

#include <cstdio>

#include "tools/exit_status.h"
#include "tools/probe/probe_tool.h"
#include "tools/report/probe_stop.h"

namespace {

// The thread that runs the probe, main's: the console handler and the
// session window run on threads of their own.
report::ProbeStop probe_stop;

// The probe stops where it stands and its port is put back as found before
// the process ends: at once, for the stopped thread may have held a lock
// that an orderly exit would wait for.
void StopAndEnd() {
  report::StopProbeNow(&probe_stop);
  TerminateProcess(GetCurrentProcess(), TAVRIN_EXIT_STOPPED);
}

// Ctrl+C, Ctrl+Break and a closed console; Windows ends the process a few
// seconds after a console is closed anyway.
BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  StopAndEnd();
  return TRUE;
}

// Logoff and shutdown. Windows tells a console program of them through its
// console handler only while the program has loaded neither user32 nor
// gdi32, and this one has user32 (for wsprintfA, and for this window); such
// a program hears of them through a top-level window of its own, which the
// session's end reaches as it reaches every other window.
LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) StopAndEnd();
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The window is never shown; its messages are pumped here, away from the
// probe, which blocks main's thread for the whole scan.
DWORD WINAPI RunSessionWindow(LPVOID /*parameter*/) {
  WNDCLASSW type = {};
  type.lpfnWndProc = SessionWindowProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"TavrinProbeSession";
  if (RegisterClassW(&type) == 0) return 1;
  // Top-level, not message-only (HWND_MESSAGE): message-only windows are
  // left out of the broadcast that ends a session.
  HWND window = CreateWindowExW(0, type.lpszClassName, L"tavrin-probe", WS_OVERLAPPED, 0, 0, 0, 0,
                                nullptr, nullptr, type.hInstance, nullptr);
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // GetCurrentThread is a stand-in that means the caller, whoever it is; the
  // stop needs a handle to this thread itself.
  HANDLE self = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                      THREAD_TERMINATE | SYNCHRONIZE, FALSE, 0)) {
    probe_stop.thread = self;
    // Made now, while this thread can still allocate: the put-back then has
    // a bound of its own. Without it the stop puts the port back unbounded.
    report::PrepareProbeStop(&probe_stop);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // Without it logoff and shutdown end the probe where Windows stops it,
    // its port left at the probe's settings; the probe runs all the same.
    HANDLE session = CreateThread(nullptr, 0, RunSessionWindow, nullptr, 0, nullptr);
    if (session != nullptr) CloseHandle(session);
  }
  const report::SupportInfo about = report::GatherSupportInfo("tavrin-probe", "tavrin-probe.exe");
  return probe_tool::RunProbe(argc, argv, stdout, stderr, &about);
}
