// Values shared by every process that has the library loaded.
//
// They live in the section .NAMESEG, which the linker marks shared: the
// loader maps one copy of it into all those processes. Handles in it are
// only meaningful in the process that created them.
#pragma once

#include "platform/windows_api.h"

// Other processes change these words at any moment: they are volatile, and
// written only by interlocked operations.
struct SharedState {
  // The background scan thread started at the first load, or a placeholder
  // while that load starts it; cleared only when the start fails.
  HANDLE volatile ScanThread;
  // Set by the first Init in any process; never reset.
  LONG volatile InitDone;
};

extern SharedState Shared;
