// The library's only door to the operating system.
//
// Every Windows call the library makes is declared through this header. The
// Windows build takes the declarations from the toolchain's own headers; the
// host build takes them from host/windows_api_host.h, a small layer of the
// project's own whose functions a test double implements.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "host/windows_api_host.h"
#endif
