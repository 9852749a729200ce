// What Tavrin Port Check hands on: the facts a report opens with, the
// report as a file or on the clipboard, and a script's stderr.
#pragma once

#include <windows.h>

#include <string>

#include "tools/report/support_header.h"

// The system's words for an error, in the user's language, with its
// number.
std::wstring SystemErrorWords(DWORD error);

// What WriteUtf8File answers for a path that opens a device, not a file:
// an error code of the program's own (bit 29, which Windows leaves to
// applications).
inline constexpr DWORD kErrorNotAFile = 0x20000001;

// Writes text as UTF-8 with a byte-order mark, which Notepad reads right.
// 0 when it was written, kErrorNotAFile when the path is no file on a disk
// (nothing is written then), else the error.
DWORD WriteUtf8File(const std::wstring& path, const std::wstring& text);

// Puts text on the clipboard as Unicode text. 0, else the error.
DWORD PutOnClipboard(HWND owner, const std::wstring& text);

// A line on a script's stderr, when it has one: the handle the program was
// started with, or the console of the program that started it.
void TellStderr(const std::wstring& text);

// The user's Documents folder; empty when Windows does not say.
std::wstring DocumentsFolder();
