// The platform's types and constants: the toolchain's own headers for
// Windows, the project's stand-in (with the test double's declarations) for
// the host. Code calls Windows through windows_api.h, never from here.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The process snapshots of the diagnostic tool.
#include <tlhelp32.h>
#define TAVRIN_REAL(name) ::name
#else
#include "host/windows_api_host.h"
#define TAVRIN_REAL(name) win::name
#endif
