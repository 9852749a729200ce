// tavrin-check: Tavrin Port Check, the probe in a window for the end users
// of programs that ship Tavrin.dll.
//
//   tavrin-check [--port N] [--save FILE [--exit]]
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>

#include "tools/check/check_text.h"
#include "tools/check/check_window.h"
#include "tools/report/render.h"

namespace {

bool ParsePort(const wchar_t* text, int* port) {
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(text, &end, 10);
  if (end == text || *end != L'\0' || errno == ERANGE || value < 1 || value > INT_MAX) {
    return false;
  }
  *port = static_cast<int>(value);
  return true;
}

// Empty when the arguments are good; otherwise the message to show.
std::wstring Parse(int argc, wchar_t** argv, CheckOptions* options) {
  // --exit first, wherever it stands: a script that asks for it is never
  // met with a message box, even for arguments before it.
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--exit") == 0) options->exit_when_done = true;
  }
  for (int i = 1; i < argc; ++i) {
    const wchar_t* argument = argv[i];
    int port = 0;
    if (std::wcscmp(argument, L"--exit") == 0) {
      options->exit_when_done = true;
    } else if (std::wcscmp(argument, L"--save") == 0 && i + 1 < argc) {
      options->save_to = argv[++i];
    } else if (std::wcscmp(argument, L"--port") == 0 && i + 1 < argc &&
               ParsePort(argv[++i], &port)) {
      if (port > 9) return Widen(probe_tool::AboveRangeText(port));
      options->first = options->last = port;
    } else {
      return check_text::kUsage;
    }
  }
  return std::wstring();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/, int show) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  CheckOptions options;
  const std::wstring problem = argv ? Parse(argc, argv, &options) : check_text::kUsage;
  if (!problem.empty()) {
    // A support script gets the status; a user double-clicking sees why.
    if (!options.exit_when_done) {
      MessageBoxW(nullptr, problem.c_str(), check_text::kTitle, MB_ICONERROR);
    }
    return 2;
  }
  LocalFree(argv);

  const INITCOMMONCONTROLSEX controls = {
      sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HWND window = CreateCheckWindow(instance, options, show);
  if (window == nullptr) return 3;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, the Alt shortcuts, Enter for Find and Esc for Close.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return CheckExitStatus();
}
