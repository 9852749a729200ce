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

// Takes the lock of port number (1 to 9). Returns the mutex, now owned by
// this thread, or null when the port is to be probed without it: no mutex
// could be made under either name, or the wait ran out. A mutex abandoned by
// a process that died holding it is taken over at once.
HANDLE LockPort(int number);

// Gives up and closes a lock that LockPort returned; null does nothing.
void UnlockPort(HANDLE lock);
