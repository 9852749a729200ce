// The library's only door to the operating system.
//
// The library calls Windows only through the os:: functions made here from
// the list in windows_calls.h. The Windows build takes the types from the
// toolchain's own headers and forwards each os:: function to the real one,
// inline, so that the DLL is what it would be with direct calls. The host
// build takes the types from host/windows_api_host.h and forwards to the
// functions its test double implements in namespace win, where nothing but
// these forwarders can reach them by accident. A build that defines
// TAVRIN_TRACE_CALLS records every call of the list through trace.h.
#pragma once

#include "platform/windows_calls.h"
#include "platform/windows_types.h"

#if defined(TAVRIN_TRACE_CALLS)
#include "platform/trace.h"

namespace trace {

// Makes the call, then records it with its arguments, result and error.
template <typename Result, typename Invoke, typename... Arguments>
Result Traced(Call call, const char* name, Invoke invoke, Arguments... arguments) {
  static_assert(sizeof...(Arguments) <= kMaxArguments, "raise kMaxArguments");
  Event event{call, name, static_cast<int>(sizeof...(Arguments)), {AsWord(arguments)...}, 0, 0};
  if constexpr (std::is_void_v<Result>) {
    invoke();
    event.last_error = TAVRIN_REAL(GetLastError)();
    Deliver(event);
  } else {
    const Result result = invoke();
    event.result = AsWord(result);
    event.last_error = TAVRIN_REAL(GetLastError)();
    Deliver(event);
    return result;
  }
}

}  // namespace trace

#define TAVRIN_COMMA_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
#define TAVRIN_FORWARD(ret, name, params, args)                                                    \
  inline ret name params {                                                                         \
    return trace::Traced<ret>(trace::Call::k##name, #name,                                         \
                              [&] { return TAVRIN_REAL(name) args; } TAVRIN_COMMA_ARGUMENTS args); \
  }
#endif

#define TAVRIN_FORWARD_UNTRACED(ret, name, params, args) \
  inline ret name params {                               \
    return TAVRIN_REAL(name) args;                       \
  }
#ifndef TAVRIN_FORWARD
#define TAVRIN_FORWARD TAVRIN_FORWARD_UNTRACED
#endif

namespace os {
TAVRIN_WINDOWS_CALLS(TAVRIN_FORWARD)
TAVRIN_TOOL_WINDOWS_CALLS(TAVRIN_FORWARD_UNTRACED)

// The tools' one call that not every Windows they start on has: kernel32
// exports IsWow64Process from XP SP2 on, so it is looked up when called,
// not imported. Where it is missing no process runs under WOW64: FALSE,
// with ERROR_PROC_NOT_FOUND.
inline BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
#if defined(_WIN32)
  using Call = BOOL(WINAPI*)(HANDLE, BOOL*);
  const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
  const auto call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(
      kernel32 == nullptr ? nullptr : ::GetProcAddress(kernel32, "IsWow64Process")));
  if (call == nullptr) {
    *wow64 = FALSE;
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return call(process, wow64);
#else
  return win::IsWow64Process(process, wow64);
#endif
}
}  // namespace os

#undef TAVRIN_FORWARD
#undef TAVRIN_FORWARD_UNTRACED
