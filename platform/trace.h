// The trace: a record of every Windows call the library makes, for a build
// that wants to see them (the diagnostic tool). The DLL is built without it.
//
// Each call is recorded after it returns: its arguments as they were passed
// (pointers still point at what the call filled in), its result, and
// GetLastError() right after it. The record goes to the receiver that the
// calling thread set; the last-error value is put back after the receiver
// has run, so that the traced code sees exactly what it would see untraced.
#pragma once

#include <type_traits>

#include "platform/windows_calls.h"
#include "platform/windows_types.h"

namespace trace {

#define TAVRIN_TRACE_ENUM(ret, name, params, args) k##name,
enum class Call { TAVRIN_WINDOWS_CALLS(TAVRIN_TRACE_ENUM) };
#undef TAVRIN_TRACE_ENUM

inline constexpr int kMaxArguments = 7;

struct Event {
  Call call;
  const char* name;
  int argument_count;
  // Each argument as a machine word: integers widened, pointers as addresses.
  ULONG_PTR arguments[kMaxArguments];
  ULONG_PTR result;  // 0 for calls without one
  DWORD last_error;
};

using Receiver = void (*)(void* context, const Event& event);

// Sends every later event of the calling thread to receiver (null: to
// nobody). Other threads' calls go to their own receivers, by default none.
void SetReceiver(Receiver receiver, void* context);
void Deliver(const Event& event);

template <typename T>
ULONG_PTR AsWord(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<ULONG_PTR>(value);
  } else {
    return static_cast<ULONG_PTR>(value);
  }
}

}  // namespace trace
