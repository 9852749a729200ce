// What Tavrin Port Check hands on: the facts a report opens with, the
// report as a file or on the clipboard, and a script's stderr.
#pragma once

#include <windows.h>

#include <string>

#include "tools/check/report_file.h"
#include "tools/report/support_header.h"

// The system's words for an error, in the user's language, with its
// number.
std::wstring SystemErrorWords(DWORD error);

// Writes text as UTF-8 with a byte-order mark, which Notepad reads right,
// by SaveReportFile's steps. 0 when it was written, kErrorNotAFile when the
// path names a device (nothing is opened then), else the error; a file
// already there is left whole unless the new one took its place.
DWORD WriteUtf8File(const std::wstring& path, const std::wstring& text);

// Whether Windows takes the path, made whole, for a device: refused before
// anything is opened.
bool SavePathNamesADevice(const std::wstring& path);

// Puts text on the clipboard as Unicode text. 0, else the error.
DWORD PutOnClipboard(HWND owner, const std::wstring& text);

// A line on a script's stderr, when it has one: the handle the program was
// started with, or the console of the program that started it.
void TellStderr(const std::wstring& text);

// The user's Documents folder; empty when Windows does not say.
std::wstring DocumentsFolder();
