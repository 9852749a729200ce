// tavrin-check: Tavrin Port Check, the probe in a window for the end users
// of programs that ship Tavrin.dll.
//
//   tavrin-check [--port N] [--save FILE [--exit]]
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "probe/scan.h"
#include "tools/check/check_output.h"
#include "tools/check/check_window.h"
#include "tools/check/check_words.h"
#include "tools/check/resource.h"
#include "tools/exit_status.h"

using check_words::Format;
using check_words::Number;
using check_words::Text;
using check_words::Words;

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
  // The parser knows Windows' rules for names; Windows itself, what the
  // path comes to ("COM1:" is \\.\COM1), before any port is probed.
  if (parsed.verdict == CheckVerdict::kRun && !parsed.options.save_to.empty() &&
      SavePathNamesADevice(parsed.options.save_to)) {
    parsed.verdict = CheckVerdict::kSaveDevice;
  }
  const CheckOptions& options = parsed.options;
  const std::wstring title = Text(IDS_TITLE);
  const std::wstring usage = Format(IDS_USAGE, {Number(kFirstPort), Number(kLastPort)});
  if (parsed.verdict == CheckVerdict::kHelp) {
    MessageBoxW(nullptr, usage.c_str(), title.c_str(), MB_ICONINFORMATION);
    return kExitFound;
  }
  if (parsed.verdict != CheckVerdict::kRun) {
    const std::wstring problem = check_words::ArgumentsProblem(parsed);
    // A support script gets the status and, on its stderr, the reason; a
    // user double-clicking sees why.
    TellStderr(problem);
    if (!options.exit_when_done) MessageBoxW(nullptr, problem.c_str(), title.c_str(), MB_ICONERROR);
    return kExitUsage;
  }

  const INITCOMMONCONTROLSEX controls = {
      sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HWND window = CreateCheckWindow(instance, options, show);
  if (window == nullptr) return kExitNoWindow;
  MSG message = {};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The dialog manager: Tab, the Alt shortcuts, Enter and Esc.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // WM_QUIT carries the status the window left.
  return static_cast<int>(message.wParam);
}
