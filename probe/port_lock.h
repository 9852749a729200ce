// The machine-wide lock of one serial port, so that two scans never hold
// the same port at once, whichever programs run them.
//
// Programs ship their own copies of the library, and a 32-bit and a 64-bit
// program load different files: the shared section cannot keep their scans
// apart, but a named mutex can. Every copy and both architectures use the
// same names, "Global\Tavrin.Port.COM1" to "Global\Tavrin.Port.COM9", for
// both the load-time scan and Init's. One lock per port lets a second scan
// follow the first port by port, waiting about one port's probe.
#pragma once

#include "platform/windows_api.h"

// The longest a scan waits for another scan to give a port up: more than a
// whole probe of one port can take (a 1.5 s pause and three replies of up to
// 5 s each), so that only a holder that never lets go runs into it.
inline constexpr DWORD kPortLockWaitMs = 20000;

// What a program that only takes the lock needs of a mutex another user's
// scan made: to wait for it and to release it.
inline constexpr DWORD kPortLockAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

struct PortLock {
  HANDLE mutex;    // owned by this thread, or null: probe without the lock
  bool abandoned;  // its last holder died holding it, mid-probe
};

// Takes the lock of port number (1 to 9). The mutex is null when no mutex
// could be made or opened under either name, or the wait ran out. A mutex
// abandoned by a process that died holding it is taken over at once.
PortLock LockPort(int number);

// Gives up and closes a lock that LockPort returned; null does nothing.
void UnlockPort(HANDLE lock);
