// The scan thread that a process starts when it loads the library.
#pragma once

#include <atomic>

#include "platform/windows_api.h"

// The scan thread this process started, or null. Unlike Shared.ScanThread it
// is never a handle of another process, so it is the one to wait on.
extern HANDLE OwnScanThread;

// Set once a wait has seen this process's own scan thread end. Per process,
// like the thread: a fresh load of the library starts it false.
extern std::atomic<bool> OwnScanEnded;

// Starts the background scan unless some process has already recorded one.
// Called from the process-attach notification.
void StartBackgroundScan();

// Closes this process's scan-thread handle once the thread has ended, at
// unload. Shared.ScanThread may keep the stale value: no process waits on a
// handle of another.
void CloseOwnScanThread();

enum class ScanWait { kEnded, kNoScan, kFailed };

// Waits, without limit, for this process's background scan to end; once a
// wait has seen it end, answers at once without waiting again.
ScanWait WaitForOwnScan();
