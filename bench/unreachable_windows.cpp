// Every call of the library's list, each stopping the run with its name:
// the lookup benchmark's platform (pass_through_windows.cpp) defines the few
// a lookup makes, and the linker prefers those to these weak ones.
#include <cstdio>
#include <cstdlib>

#include "platform/windows_api.h"

namespace {

[[noreturn]] void Unreachable(const char* call) {
  std::fprintf(stderr, "MISUSE the lookup benchmark called %s, which a lookup never does\n", call);
  std::abort();
}

}  // namespace

namespace win {
#define TAVRIN_UNREACHABLE(ret, name, params, args) \
  __attribute__((weak)) ret WINAPI name params {    \
    Unreachable(#name);                             \
  }
TAVRIN_WINDOWS_CALLS(TAVRIN_UNREACHABLE)
TAVRIN_TOOL_WINDOWS_CALLS(TAVRIN_UNREACHABLE)
#undef TAVRIN_UNREACHABLE
}  // namespace win
