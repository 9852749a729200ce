#include "tools/check/check_output.h"

#include <shlobj.h>

#include <cstring>

namespace {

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
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                        text[length - 1] == L' ' || text[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) return L"(" + std::to_wstring(error) + L")";
  return std::wstring(text, length) + L" (" + std::to_wstring(error) + L")";
}

DWORD WriteUtf8File(const std::wstring& path, const std::wstring& text) {
  const std::string utf8 = "\xEF\xBB\xBF" + Utf8(text);
  // CreateFileW opens a device as readily as a file, and a serial port
  // would take the report's lines for commands. Opened without truncating,
  // so that a device is let go untouched; a file is cut to size after the
  // write.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kErrorNotAFile;
  }
  DWORD written = 0;
  DWORD error = 0;
  if (!WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr)) {
    error = GetLastError();
  } else if (written != utf8.size()) {
    error = ERROR_DISK_FULL;
  } else if (!SetEndOfFile(file)) {
    error = GetLastError();
  }
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  return error;
}

void TellStderr(const std::wstring& text) {
  const std::wstring line = text + L"\r\n";
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD done = 0;
  if (err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN) {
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
  FreeConsole();
}

DWORD PutOnClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return GetLastError();
  DWORD error = 0;
  EmptyClipboard();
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
