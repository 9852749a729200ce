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
using HRSRC = void*;
using HGLOBAL = void*;
using LANGID = std::uint16_t;

inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400u;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000u;
inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100u;
inline constexpr UINT CP_ACP = 0;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_GERMAN = 0x07;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
inline constexpr LANGID MAKELANGID(WORD primary, WORD sub) {
  return static_cast<LANGID>(sub << 10 | primary);
}
inline LPCWSTR MAKEINTRESOURCEW(unsigned id) {
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);

HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD message, DWORD language,
                            LPWSTR buffer, DWORD size, va_list* arguments);
HLOCAL WINAPI LocalFree(HLOCAL memory);
// A string table's block in the given language, as the resource compiler
// lays it out: sixteen strings, each its length and then its characters.
HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL loaded);
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int size);
