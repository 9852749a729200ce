// <windows.h> for building Tavrin Port Check's words on the host: the
// project's stand-in types and the few calls the words make, which
// string_table.cpp answers from the tool's own strings_*.rc. Only the
// words' test sees this folder.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/host/windows_api_host.h"

using DWORD_PTR = std::uintptr_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using HLOCAL = void*;

inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400u;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000u;
inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100u;
inline constexpr UINT CP_ACP = 0;

HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD message, DWORD language,
                            LPWSTR buffer, DWORD size, va_list* arguments);
HLOCAL WINAPI LocalFree(HLOCAL memory);
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int size);
