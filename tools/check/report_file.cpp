#include "tools/check/report_file.h"

#include "tools/check/check_arguments.h"

namespace {

// Names taken by an earlier save that was killed before it could remove
// its file are passed over, up to this many.
constexpr int kTemporaryNameAttempts = 16;
// CreateFileW's answer when the name is taken.
constexpr DWORD kErrorFileExists = 80;

}  // namespace

std::wstring TemporaryNameFor(const std::wstring& target, int attempt) {
  static_assert(kTemporaryNameAttempts <= 16, "one hex digit names each attempt");
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  return folder + L"~tavrin" + L"0123456789abcdef"[attempt & 15] + L".tmp";
}

DWORD WholeSavePath(const ReportFileCalls& calls, const std::wstring& path, std::wstring* full) {
  if (NamesADevice(path)) return kErrorNotAFile;
  const DWORD error = calls.full_path(path, full);
  if (error != 0) return error;
  // What Windows makes of the path is what counts: "COM1:" and
  // "C:\x\NUL.txt" come back as "\\.\COM1" and "\\.\NUL".
  return NamesADevice(*full) ? kErrorNotAFile : 0;
}

DWORD SaveReportFile(const ReportFileCalls& calls, const std::wstring& path,
                     const std::string& bytes) {
  std::wstring full;
  DWORD error = WholeSavePath(calls, path, &full);
  if (error != 0) return error;

  void* file = nullptr;
  std::wstring temporary;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(full, attempt);
    error = calls.create_new(temporary, &file);
    if (error != kErrorFileExists) break;
  }
  if (error != 0) return error;
  error = calls.write(file, bytes);
  if (error == 0) error = calls.flush(file);
  const DWORD closed = calls.close(file);
  if (error == 0) error = closed;
  // A device can never be the target of a rename: the path is a file, or
  // nothing yet.
  if (error == 0) error = calls.replace(temporary, full);
  // Nothing more can be done if the new file cannot be removed; the error
  // that matters is the one that stopped the save.
  if (error != 0) calls.remove(temporary);
  return error;
}
