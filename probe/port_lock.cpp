#include "probe/port_lock.h"

#include <cstddef>

namespace {

// Global\ first: ports belong to the machine, not to a session. Making a
// mutex there needs no privilege. What can refuse the lock is an existing
// mutex of that name whose descriptor keeps this program out (one made by
// an older copy of the library, without the descriptor below, in another
// user's program or a service), another kind of object holding the name,
// or, for a low-integrity program, the namespace itself: such a program
// can make no new mutex, and takes the lock only where a scan of a higher
// level made it. Then Local\ still keeps apart the programs of this
// session, where a user's programs run. When neither can be had, the port
// is probed unlocked, as before there was a lock: Windows opens a serial
// port exclusively, so a second scan then finds it busy.
constexpr const char* kMutexNameFormats[] = {"Global\\Tavrin.Port.COM%d",
                                             "Local\\Tavrin.Port.COM%d"};
constexpr std::size_t kMutexNameBytes = 32;
static_assert(kMutexNameBytes >= sizeof "Global\\Tavrin.Port.COM9",
              "the mutex name buffer must hold the longest name");

// A security descriptor in the platform's self-relative layout, spelled out
// so that it needs no call of advapi32 to build: the library imports
// nothing beyond KERNEL32, USER32 and msvcrt, and constant data cannot fail.
// In the platform's descriptor language it reads
//   D:(A;;0x00100001;;;WD)(A;;0x001F0001;;;OW)S:(ML;;NW;;;LW)
// - Everyone (WD) may wait for the lock and release it, and nothing more.
//   Everyone rather than Authenticated Users: a guest's or an anonymous
//   program scans ports too, and a program kept out of the lock falls back
//   to Local\ and talks to a port another program is probing. Holding the
//   lock grants nothing but the power to delay a scan by the wait's bound
//   per port, which any program can do anyway by holding the port open.
// - Owner Rights (OW), the creator, has full control. No owner is written:
//   the creator's token supplies it.
// - The Low mandatory label with no-write-up lets a low-integrity program
//   (a sandboxed browser plug-in, say) take the lock; without a label the
//   mutex would be Medium, out of such a program's reach.
struct Sid {
  BYTE revision;
  BYTE sub_authority_count;
  BYTE authority[6];  // big-endian, as the platform stores it
  DWORD sub_authority;
};
struct Ace {
  BYTE type;
  BYTE flags;
  WORD size;
  DWORD mask;
  Sid sid;
};
struct AclHeader {
  BYTE revision;
  BYTE reserved1;
  WORD size;
  WORD ace_count;
  WORD reserved2;
};
struct SelfRelativeDescriptor {
  BYTE revision;
  BYTE reserved;
  WORD control;
  DWORD owner_offset;
  DWORD group_offset;
  DWORD sacl_offset;
  DWORD dacl_offset;
  AclHeader sacl;
  Ace label;
  AclHeader dacl;
  Ace everyone;
  Ace owner_rights;
};
static_assert(sizeof(Sid) == 12 && sizeof(Ace) == 20 && sizeof(AclHeader) == 8 &&
                  sizeof(SelfRelativeDescriptor) == 96,
              "the descriptor must have the platform's packed layout");

constexpr BYTE kDescriptorRevision = 1;  // SECURITY_DESCRIPTOR_REVISION
constexpr BYTE kAclRevision = 2;         // ACL_REVISION
constexpr BYTE kAccessAllowed = 0x00;    // ACCESS_ALLOWED_ACE_TYPE
constexpr BYTE kMandatoryLabel = 0x11;   // SYSTEM_MANDATORY_LABEL_ACE_TYPE
constexpr DWORD kNoWriteUp = 0x1;        // SYSTEM_MANDATORY_LABEL_NO_WRITE_UP
constexpr WORD kDaclPresent = 0x0004;    // SE_DACL_PRESENT
constexpr WORD kSaclPresent = 0x0010;    // SE_SACL_PRESENT
constexpr WORD kSelfRelative = 0x8000;   // SE_SELF_RELATIVE
constexpr DWORD kMutexAllAccess = 0x001F0001;
static_assert(kMutexAllAccess == MUTEX_ALL_ACCESS, "the platform's full access to a mutex");

constexpr Sid kEveryone = {1, 1, {0, 0, 0, 0, 0, 1}, 0};            // S-1-1-0
constexpr Sid kOwnerRights = {1, 1, {0, 0, 0, 0, 0, 3}, 4};         // S-1-3-4
constexpr Sid kLowIntegrity = {1, 1, {0, 0, 0, 0, 0, 16}, 0x1000};  // S-1-16-4096

// The descriptor with its label (a SACL) or, for Windows before Vista,
// without: the same bytes, the SACL no longer referred to.
constexpr SelfRelativeDescriptor MakeDescriptor(bool labelled) {
  return {
      kDescriptorRevision,
      0,
      static_cast<WORD>(kSelfRelative | kDaclPresent | (labelled ? kSaclPresent : 0)),
      0,
      0,
      labelled ? static_cast<DWORD>(offsetof(SelfRelativeDescriptor, sacl)) : 0,
      offsetof(SelfRelativeDescriptor, dacl),
      {kAclRevision, 0, sizeof(AclHeader) + sizeof(Ace), 1, 0},
      {kMandatoryLabel, 0, sizeof(Ace), kNoWriteUp, kLowIntegrity},
      {kAclRevision, 0, sizeof(AclHeader) + 2 * sizeof(Ace), 2, 0},
      {kAccessAllowed, 0, sizeof(Ace), kPortLockAccess, kEveryone},
      {kAccessAllowed, 0, sizeof(Ace), kMutexAllAccess, kOwnerRights},
  };
}
alignas(4) constexpr SelfRelativeDescriptor kDescriptor = MakeDescriptor(true);
alignas(4) constexpr SelfRelativeDescriptor kUnlabelledDescriptor = MakeDescriptor(false);

HANDLE CreatePortMutex(const SelfRelativeDescriptor& descriptor, const char* name) {
  // Windows only reads the descriptor, which it copies into the new object.
  SECURITY_ATTRIBUTES attributes = {sizeof attributes,
                                    const_cast<SelfRelativeDescriptor*>(&descriptor), FALSE};
  // Not owned at creation: when the mutex exists already, asking for
  // ownership here would not say whether it was granted.
  return os::CreateMutexA(&attributes, FALSE, name);
}

bool RefusesTheLabel(DWORD error) {
  return error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_INVALID_ACL ||
         error == ERROR_INVALID_SECURITY_DESCR;
}

// The port's mutex, made with the descriptor above, or opened with the
// rights taking the lock needs.
HANDLE MakeOrOpenMutex(const char* name) {
  HANDLE lock = CreatePortMutex(kDescriptor, name);
  // Before Vista any SACL in a new object's descriptor needs
  // SeSecurityPrivilege, which a scan does not hold, and the label's ACE is
  // of a type those versions may not know (an invalid ACL, or an invalid
  // descriptor). They have no integrity levels, so the label has nothing to
  // do there anyway: the same mutex is made without it.
  if (lock == nullptr && RefusesTheLabel(os::GetLastError())) {
    lock = CreatePortMutex(kUnlabelledDescriptor, name);
  }
  if (lock != nullptr) return lock;
  // CreateMutexA asks an existing mutex for full control, which one made by
  // another user's scan grants only its creator.
  if (os::GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
  return os::OpenMutexA(kPortLockAccess, FALSE, name);
}

}  // namespace

PortLock LockPort(int number) {
  for (const char* format : kMutexNameFormats) {
    char name[kMutexNameBytes];
    // Cannot fail: the format and a one-digit number fit the buffer.
    os::wsprintfA(name, format, number);
    HANDLE lock = MakeOrOpenMutex(name);
    if (lock == nullptr) continue;
    const DWORD wait = os::WaitForSingleObject(lock, kPortLockWaitMs);
    if (wait == WAIT_OBJECT_0) return {lock, false};
    // The holder died mid-probe; the mutex is ours now.
    if (wait == WAIT_ABANDONED) return {lock, true};
    // Held past the bound, or the wait failed: probe without it rather than
    // lose the device to a holder that never lets go.
    os::CloseHandle(lock);
    return {nullptr, false};
  }
  return {nullptr, false};
}

void UnlockPort(HANDLE lock) {
  if (lock == nullptr) return;
  // Owned by this thread since LockPort, so the release cannot be refused.
  os::ReleaseMutex(lock);
  os::CloseHandle(lock);
}
