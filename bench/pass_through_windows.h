// What the lookup benchmark's platform offers the benchmark itself.
#pragma once

#include "platform/windows_api.h"

namespace bench {
// The handle of a scan thread that has ended: a wait on it returns at once.
extern const HANDLE kEndedThread;
}  // namespace bench
