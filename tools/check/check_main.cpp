// tavrin-check: Tavrin Port Check, the probe in a window for the end users
// of programs that ship Tavrin.dll.
//
//   tavrin-check [--port N] [--save FILE [--exit]]
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "tools/check/check_text.h"
#include "tools/check/check_window.h"
#include "tools/report/render.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/, int show) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  CheckArguments parsed;
  if (argv == nullptr) {
    parsed.verdict = CheckVerdict::kBad;
  } else {
    parsed = ParseCheckArguments(argc, argv);
    LocalFree(argv);
  }
  const CheckOptions& options = parsed.options;
  if (parsed.verdict == CheckVerdict::kHelp) {
    MessageBoxW(nullptr, check_text::kUsage, check_text::kTitle, MB_ICONINFORMATION);
    return 0;
  }
  if (parsed.verdict != CheckVerdict::kRun) {
    const std::wstring problem = parsed.verdict == CheckVerdict::kAboveRange
                                     ? Widen(report::AboveRangeText(parsed.above_range_port))
                                     : std::wstring(check_text::kUsage);
    // A support script gets the status; a user double-clicking sees why.
    if (!options.exit_when_done) {
      MessageBoxW(nullptr, problem.c_str(), check_text::kTitle, MB_ICONERROR);
    }
    return 2;
  }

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
