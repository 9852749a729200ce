// Values shared by every process that has the library loaded.
//
// They live in the section .NAMESEG, which the linker marks shared: the
// loader maps one copy of it into all those processes. Handles in it are
// only meaningful in the process that created them.
#pragma once

#include "platform/windows_api.h"

struct SharedState {
  // The background scan thread started at the first load; never cleared.
  HANDLE ScanThread;
  // Set by the first Init in any process; never reset.
  LONG InitDone;
};

extern SharedState Shared;
