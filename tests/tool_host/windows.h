// <windows.h> for building tavrin-find on the host, against the library's
// host build and the test double: the project's stand-in types, the
// double's calls under their Windows names, and the two console calls that
// the tool's test implements. Only the tool's own test sees this folder.
#pragma once

#include "platform/host/windows_api_host.h"

using win::CloseHandle;
using win::CreateThread;
using win::CreateToolhelp32Snapshot;
using win::GetCurrentProcessId;
using win::GetTickCount;
using win::Module32First;
using win::Module32Next;
using win::Process32First;
using win::Process32Next;
using win::WaitForSingleObject;

inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
HANDLE WINAPI GetStdHandle(DWORD which);
BOOL WINAPI GetConsoleMode(HANDLE console, DWORD* mode);
