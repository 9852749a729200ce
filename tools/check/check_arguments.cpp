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

wchar_t Upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool IsHelp(const wchar_t* argument) {
  return std::wcscmp(argument, L"--help") == 0 || std::wcscmp(argument, L"-h") == 0 ||
         std::wcscmp(argument, L"/?") == 0;
}

}  // namespace

namespace {

bool StartsWith(const std::wstring& path, const wchar_t* prefix) {
  return path.rfind(prefix, 0) == 0;
}

bool IsLetter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Whether the text after a verbatim prefix (\\?\) names a file on a drive
// (C:\...) or a share (UNC\...). Anything else there goes to the object
// manager as it stands: a volume (\\?\C:), a disk (\\?\PhysicalDrive0),
// a device (\\?\GLOBALROOT\Device\Null).
bool VerbatimFilePath(const std::wstring& rest) {
  if (rest.size() >= 3 && IsLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\') return true;
  if (rest.size() < 4) return false;
  std::wstring unc = rest.substr(0, 4);
  for (wchar_t& c : unc) c = Upper(c);
  return unc == L"UNC\\";
}

}  // namespace

bool NamesADevice(const std::wstring& path) {
  // The device namespace (\\.\), the object manager's own (\??\), and a
  // verbatim path that is not a file's.
  if (StartsWith(path, L"\\\\.\\") || StartsWith(path, L"//./") || StartsWith(path, L"\\??\\")) {
    return true;
  }
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"//?/")) {
    return !VerbatimFilePath(path.substr(4));
  }
  // The last part of the path; a drive's colon (D:COM3) ends the drive.
  std::size_t start = path.find_last_of(L"\\/");
  start = start == std::wstring::npos ? 0 : start + 1;
  if (start == 0 && path.size() >= 2 && IsLetter(path[0]) && path[1] == L':') start = 2;
  std::wstring base = path.substr(start);
  // Windows cuts a device's name at its extension ("COM2.txt" is COM2) and
  // at a colon ("COM1:", "nul:", "COM1:stream"), and drops trailing spaces.
  base = base.substr(0, base.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = Upper(c);
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$") {
    return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) {
    return false;
  }
  // The superscript digits count too.
  const wchar_t digit = base[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
         digit == L'\u00B3';
}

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
      // Refused before anything is probed: a script whose variable is
      // empty must not take the report for saved, and a report written to
      // a modem is a string of commands it obeys.
      if (options.save_to.empty() || NamesADevice(options.save_to)) {
        parsed.verdict =
            options.save_to.empty() ? CheckVerdict::kSaveEmpty : CheckVerdict::kSaveDevice;
        return parsed;
      }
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
      // An option whose value is missing or wrong is named with its value.
      parsed.bad_argument = argument;
      if (argument != argv[i]) parsed.bad_argument += std::wstring(L" ") + argv[i];
      return parsed;
    }
  }
  return parsed;
}
