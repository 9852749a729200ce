#include "tools/check/check_arguments.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include "probe/scan.h"

namespace {

bool ParsePort(const wchar_t* text, int* port) {
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(text, &end, 10);
  if (end == text || *end != L'\0' || errno == ERANGE || value < kFirstPort || value > INT_MAX) {
    return false;
  }
  *port = static_cast<int>(value);
  return true;
}

bool IsHelp(const wchar_t* argument) {
  return std::wcscmp(argument, L"--help") == 0 || std::wcscmp(argument, L"-h") == 0 ||
         std::wcscmp(argument, L"/?") == 0;
}

}  // namespace

CheckArguments ParseCheckArguments(int argc, const wchar_t* const* argv) {
  CheckArguments parsed;
  CheckOptions& options = parsed.options;
  // --exit first, wherever it stands: a script that asks for it is never
  // met with a message box, even for arguments before it.
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--exit") == 0) options.exit_when_done = true;
    if (IsHelp(argv[i])) {
      parsed.verdict = CheckVerdict::kHelp;
      return parsed;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const wchar_t* argument = argv[i];
    int port = 0;
    if (std::wcscmp(argument, L"--exit") == 0) {
      options.exit_when_done = true;
    } else if (std::wcscmp(argument, L"--save") == 0 && i + 1 < argc) {
      options.save_to = argv[++i];
    } else if (std::wcscmp(argument, L"--port") == 0 && i + 1 < argc &&
               ParsePort(argv[++i], &port)) {
      if (port > kLastPort) {
        parsed.verdict = CheckVerdict::kAboveRange;
        parsed.above_range_port = port;
        return parsed;
      }
      options.first = options.last = port;
    } else {
      parsed.verdict = CheckVerdict::kBad;
      return parsed;
    }
  }
  return parsed;
}
