// The list of every Windows call the library makes, each once, with its
// signature: the whole of what the library asks of the operating system.
//
//   X(return type, name, (parameters), (arguments))
//
// windows_api.h turns the list into the os:: functions the library calls,
// and the host build into the declarations its test double implements.
// wsprintfA appears with the one argument the library formats (a port
// number), so that it can be forwarded like the others.
#pragma once

#define TAVRIN_WINDOWS_CALLS(X)                                                                    \
  X(HANDLE, CreateFileA,                                                                           \
    (LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,    \
     DWORD flags, HANDLE template_file),                                                           \
    (name, access, share, security, disposition, flags, template_file))                            \
  X(BOOL, CloseHandle, (HANDLE object), (object))                                                  \
  X(BOOL, GetCommState, (HANDLE file, DCB * dcb), (file, dcb))                                     \
  X(BOOL, SetCommState, (HANDLE file, DCB * dcb), (file, dcb))                                     \
  X(BOOL, GetCommTimeouts, (HANDLE file, COMMTIMEOUTS * timeouts), (file, timeouts))               \
  X(BOOL, SetCommTimeouts, (HANDLE file, COMMTIMEOUTS * timeouts), (file, timeouts))               \
  X(BOOL, ClearCommError, (HANDLE file, LPDWORD errors, COMSTAT * status), (file, errors, status)) \
  X(BOOL, WriteFile,                                                                               \
    (HANDLE file, LPCVOID buffer, DWORD length, LPDWORD written, OVERLAPPED * overlapped),         \
    (file, buffer, length, written, overlapped))                                                   \
  X(BOOL, ReadFile,                                                                                \
    (HANDLE file, LPVOID buffer, DWORD length, LPDWORD read, OVERLAPPED * overlapped),             \
    (file, buffer, length, read, overlapped))                                                      \
  X(BOOL, GetOverlappedResult,                                                                     \
    (HANDLE file, OVERLAPPED * overlapped, LPDWORD transferred, BOOL wait),                        \
    (file, overlapped, transferred, wait))                                                         \
  X(DWORD, GetLastError, (), ())                                                                   \
  X(void, Sleep, (DWORD milliseconds), (milliseconds))                                             \
  X(HANDLE, CreateThread,                                                                          \
    (LPSECURITY_ATTRIBUTES security, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,              \
     LPVOID parameter, DWORD flags, LPDWORD thread_id),                                            \
    (security, stack_size, start, parameter, flags, thread_id))                                    \
  X(DWORD, WaitForSingleObject, (HANDLE object, DWORD milliseconds), (object, milliseconds))       \
  X(void, InitializeCriticalSection, (CRITICAL_SECTION * section), (section))                      \
  X(void, DeleteCriticalSection, (CRITICAL_SECTION * section), (section))                          \
  X(void, EnterCriticalSection, (CRITICAL_SECTION * section), (section))                           \
  X(void, LeaveCriticalSection, (CRITICAL_SECTION * section), (section))                           \
  X(BOOL, GetModuleHandleExA, (DWORD flags, LPCSTR module_name, HMODULE * module),                 \
    (flags, module_name, module))                                                                  \
  X(BOOL, FreeLibrary, (HMODULE module), (module))                                                 \
  X(void, FreeLibraryAndExitThread, (HMODULE module, DWORD exit_code), (module, exit_code))        \
  X(int, wsprintfA, (LPSTR out, LPCSTR format, int value), (out, format, value))                   \
  X(LONG, InterlockedCompareExchange, (LONG volatile * target, LONG exchange, LONG comparand),     \
    (target, exchange, comparand))                                                                 \
  X(LPVOID, InterlockedCompareExchangePointer,                                                     \
    (LPVOID volatile * target, LPVOID exchange, LPVOID comparand), (target, exchange, comparand))  \
  X(LPVOID, InterlockedExchangePointer, (LPVOID volatile * target, LPVOID value), (target, value)) \
  X(HANDLE, CreateMutexA, (LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name),       \
    (security, initial_owner, name))                                                               \
  X(HANDLE, OpenMutexA, (DWORD access, BOOL inherit, LPCSTR name), (access, inherit, name))        \
  X(BOOL, ReleaseMutex, (HANDLE mutex), (mutex))                                                   \
  X(BOOL, PurgeComm, (HANDLE file, DWORD flags), (file, flags))                                    \
  X(UINT, GetSystemDirectoryA, (LPSTR buffer, UINT size), (buffer, size))                          \
  X(HMODULE, GetModuleHandleA, (LPCSTR module_name), (module_name))                                \
  X(HMODULE, LoadLibraryA, (LPCSTR file), (file))                                                  \
  X(HMODULE, LoadLibraryExA, (LPCSTR file, HANDLE reserved, DWORD flags), (file, reserved, flags)) \
  X(FARPROC, GetProcAddress, (HMODULE module, LPCSTR name), (module, name))

// Calls of the diagnostic tool and of the trace itself, never of the DLL:
// forwarded the same way, so that the tool runs over the test double too,
// but not traced.
#define TAVRIN_TOOL_WINDOWS_CALLS(X)                                                           \
  X(void, SetLastError, (DWORD error), (error))                                                \
  X(DWORD, GetTickCount, (), ())                                                               \
  X(DWORD, QueryDosDeviceA, (LPCSTR device, LPSTR target, DWORD size), (device, target, size)) \
  X(DWORD, FormatMessageA,                                                                     \
    (DWORD flags, LPCVOID source, DWORD message, DWORD language, LPSTR buffer, DWORD size,     \
     va_list * arguments),                                                                     \
    (flags, source, message, language, buffer, size, arguments))                               \
  X(HANDLE, CreateToolhelp32Snapshot, (DWORD flags, DWORD process_id), (flags, process_id))    \
  X(BOOL, Process32First, (HANDLE snapshot, PROCESSENTRY32 * entry), (snapshot, entry))        \
  X(BOOL, Process32Next, (HANDLE snapshot, PROCESSENTRY32 * entry), (snapshot, entry))         \
  X(BOOL, Module32First, (HANDLE snapshot, MODULEENTRY32 * entry), (snapshot, entry))          \
  X(BOOL, Module32Next, (HANDLE snapshot, MODULEENTRY32 * entry), (snapshot, entry))           \
  X(HANDLE, GetCurrentProcess, (), ())                                                         \
  X(DWORD, GetCurrentProcessId, (), ())                                                        \
  X(BOOL, TerminateThread, (HANDLE thread, DWORD exit_code), (thread, exit_code))              \
  X(DWORD, SleepEx, (DWORD milliseconds, BOOL alertable), (milliseconds, alertable))           \
  X(HANDLE, CreateEventA,                                                                      \
    (LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state, LPCSTR name),      \
    (security, manual_reset, initial_state, name))                                             \
  X(BOOL, SetEvent, (HANDLE event), (event))                                                   \
  X(HANDLE, OpenProcess, (DWORD access, BOOL inherit, DWORD process_id),                       \
    (access, inherit, process_id))
