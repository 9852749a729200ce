// Tavrin Port Check's command line, apart from the window so that the host
// tests can hold every rule of it:
//   tavrin-check [--port N] [--save FILE [--exit]]   and --help, -h, /?
#pragma once

#include <string>

#include "probe/scan.h"

struct CheckOptions {
  int first = kFirstPort;
  int last = kLastPort;
  std::wstring save_to;  // empty: no report file
  bool exit_when_done = false;
};

enum class CheckVerdict {
  kRun,         // open the window with the options
  kHelp,        // show the usage, and exit 0
  kBad,         // show the usage, and exit 2
  kAboveRange,  // --port names a port above COM9: say so, and exit 2
  kSaveEmpty,   // --save "": no file to write, and exit 2
  kSaveDevice,  // --save names a device (COM2, NUL, \\.\...), not a file: exit 2
};

struct CheckArguments {
  CheckVerdict verdict = CheckVerdict::kRun;
  CheckOptions options;
  int above_range_port = 0;  // with kAboveRange
  std::wstring
      bad_argument;  // with kBad: the argument not understood, or empty when one is missing
};

CheckArguments ParseCheckArguments(int argc, const wchar_t* const* argv);

// Whether Windows takes the path for a device rather than a file: a
// reserved name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to
// LPT9, with any extension or after a colon, in any folder), the device
// namespace (\\.\), the object manager's (\??\), or a verbatim path (\\?\)
// other than a drive's (\\?\C:\...) or a share's (\\?\UNC\...). Holds for
// a path as given and for one that GetFullPathNameW has made whole.
bool NamesADevice(const std::wstring& path);
