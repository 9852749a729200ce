/*
 * Hands text to the outside: a file, the clipboard, stderr. The small file functions each wrap one
 * Win32 step and return 0 or an error code. kWindowsFileCalls gathers them in a table for
 * WholeSavePath and SaveReportFile, which are given it to work with. Text for a file or a
 * redirected stderr goes through Utf8 first, while a console and the clipboard take the UTF-16 as
 * it is.
 */
#include "tools/check/check_output.h"

#include <shlobj.h>

#include <cstring>

namespace {

// The first call measures, the second fills. The length is passed, so no terminator is counted:
// L"é" is one unit and gives two bytes. Empty text measures 0 and comes back empty.
std::string Utf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, &utf8[0], bytes, nullptr, nullptr);
  }
  return utf8;
}

}  // namespace

std::wstring SystemErrorWords(DWORD error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text / sizeof text[0], nullptr);
  // System messages end in a full stop and a line break, which would stand before the number:
  // "Access is denied.\r\n" for 5 becomes "Access is denied (5)".
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                        text[length - 1] == L' ' || text[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) return L"(" + std::to_wstring(error) + L")";
  return std::wstring(text, length) + L" (" + std::to_wstring(error) + L")";
}

namespace {

DWORD FullPath(const std::wstring& path, std::wstring* full) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return GetLastError();
  std::wstring whole(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, &whole[0], nullptr);
  if (length == 0) return GetLastError();
  // On success the length leaves out the terminator that needed counts: C:\a.txt has needed 9 and
  // length 8. A length of needed or more means the path grew between the calls.
  if (length >= needed) return ERROR_INSUFFICIENT_BUFFER;
  whole.resize(length);
  *full = whole;
  return 0;
}

DWORD CreateNew(const std::wstring& path, void** file) {
  // CREATE_NEW fails if the name exists, so nothing is overwritten here. The caller owns the
  // handle and must end it with Close.
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return GetLastError();
  // Made by this call, so a file; checked all the same, as nothing but a
  // file on a disk may receive the report.
  if (GetFileType(opened) != FILE_TYPE_DISK) {
    CloseHandle(opened);
    return kErrorNotAFile;
  }
  *file = opened;
  return 0;
}

DWORD WriteAll(void* file, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return GetLastError();
  }
  // WriteFile can succeed with fewer bytes than asked; 0 must mean that all of them were taken.
  return written == bytes.size() ? 0 : ERROR_DISK_FULL;
}

DWORD Flush(void* file) {
  return FlushFileBuffers(file) ? 0 : GetLastError();
}

DWORD Close(void* file) {
  return CloseHandle(file) ? 0 : GetLastError();
}

DWORD Replace(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : GetLastError();
}

DWORD Remove(const std::wstring& path) {
  return DeleteFileW(path.c_str()) ? 0 : GetLastError();
}

// Filled by position: Flush and Close have the same signature, so swapping them would still
// compile.
constexpr ReportFileCalls kWindowsFileCalls = {FullPath, CreateNew, WriteAll, Flush,
                                               Close,    Replace,   Remove};

}  // namespace

bool SavePathNamesADevice(const std::wstring& path) {
  std::wstring full;
  return WholeSavePath(kWindowsFileCalls, path, &full) == kErrorNotAFile;
}

DWORD WriteUtf8File(const std::wstring& path, const std::wstring& text) {
  return SaveReportFile(kWindowsFileCalls, path, "\xEF\xBB\xBF" + Utf8(text));
}

void TellStderr(const std::wstring& text) {
  const std::wstring line = text + L"\r\n";
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD done = 0;
  if (err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN) {
    // Succeeds only for a console; a pipe or a file gets UTF-8 bytes instead.
    if (GetConsoleMode(err, &mode)) {
      WriteConsoleW(err, line.c_str(), static_cast<DWORD>(line.size()), &done, nullptr);
      return;
    }
    const std::string utf8 = Utf8(line);
    WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &done, nullptr);
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    WriteConsoleW(console, line.c_str(), static_cast<DWORD>(line.size()), &done, nullptr);
    CloseHandle(console);
  }
  // Lets go of the borrowed console, so that closing it does not end this program too.
  FreeConsole();
}

DWORD PutOnClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return GetLastError();
  DWORD error = 0;
  EmptyClipboard();
  // CF_UNICODETEXT needs the terminating zero: "ab" takes 6 bytes.
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) {
    error = GetLastError();
  } else {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it has taken it.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
      error = GetLastError();
      GlobalFree(memory);
    }
  }
  CloseClipboard();
  return error;
}

std::wstring DocumentsFolder() {
  wchar_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
    return std::wstring();
  }
  return path;
}
