#pragma once

#include "platform/windows_api.h"

// Runs a scan in the caller's thread the first time any process calls it and
// returns 0; returns 1 without scanning ever after.
extern "C" int WINAPI Init(void);
