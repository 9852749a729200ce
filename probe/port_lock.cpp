#include "probe/port_lock.h"

#include <cstddef>

namespace {

// Global\ first: ports belong to the machine, not to a session. Creating a
// global object needs a privilege that programs in a user's session may
// lack, and a global mutex made by another user may refuse us access; then
// Local\ still keeps apart the programs of this session, where a user's
// programs run. When neither can be had (another object holds the name),
// the port is probed unlocked, as before there was a lock: Windows opens a
// serial port exclusively, so a second scan then finds it busy.
constexpr const char* kMutexNameFormats[] = {"Global\\Tavrin.Port.COM%d",
                                             "Local\\Tavrin.Port.COM%d"};
constexpr std::size_t kMutexNameBytes = 32;
static_assert(kMutexNameBytes >= sizeof "Global\\Tavrin.Port.COM9",
              "the mutex name buffer must hold the longest name");

}  // namespace

HANDLE LockPort(int number) {
  for (const char* format : kMutexNameFormats) {
    char name[kMutexNameBytes];
    // Cannot fail: the format and a one-digit number fit the buffer.
    os::wsprintfA(name, format, number);
    // Not owned at creation: when the mutex exists already, asking for
    // ownership here would not say whether it was granted.
    HANDLE lock = os::CreateMutexA(nullptr, FALSE, name);
    if (lock == nullptr) continue;
    const DWORD wait = os::WaitForSingleObject(lock, kPortLockWaitMs);
    // Abandoned: the holder died mid-probe; the mutex is ours now.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return lock;
    // Held past the bound, or the wait failed: probe without it rather than
    // lose the device to a holder that never lets go.
    os::CloseHandle(lock);
    return nullptr;
  }
  return nullptr;
}

void UnlockPort(HANDLE lock) {
  if (lock == nullptr) return;
  // Owned by this thread since LockPort, so the release cannot be refused.
  os::ReleaseMutex(lock);
  os::CloseHandle(lock);
}
