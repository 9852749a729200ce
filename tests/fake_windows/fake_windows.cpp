/*
 * Simulates the Windows calls a serial-port program makes, all against one shared World guarded by
 * world.lock. Functions in namespace fake set the scene and read back results; those in namespace
 * win are the calls under test. Most of these take the lock, log a line, apply scripted faults and
 * change World, and a call that should end the process throws fake::ProcessExit. Time is virtual:
 * sleeps and timed-out waits advance now_us, which decides what input has arrived. Handles are
 * addresses of objects inside World, so those objects stay put until Reset, which belongs between
 * scenarios.
 */
#include "fake_windows/fake_windows.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace {

// One input byte and the virtual time from which it can be read. A queue of these is kept in time
// order by Enqueue, and Available and DropArrivedInput rely on that order.
struct Arrival {
  char byte;
  std::uint64_t at_us;
};

// One timer tick at the platform's default resolution, 64 a second.
constexpr std::uint64_t kTickUs = 15625;

// What GetOverlappedResult will report for the transfer last left pending.
struct PendingTransfer {
  bool active = false;
  bool is_read = false;
  // How many more GetOverlappedResult calls answer ERROR_IO_INCOMPLETE before the transfer ends.
  // With 2, the first two calls report it incomplete and the third completes it.
  int incomplete_left = 0;
  // Zero means the transfer succeeds; another value becomes the last error when it completes.
  DWORD failed_with = 0;
  DWORD count = 0;
  // The caller's own buffer, filled when GetOverlappedResult completes the read and not when
  // ReadFile returns, so it has to live until then. Null for a write.
  char* read_into = nullptr;
  bool never_completes = false;
};

// A simulated serial port. The address of its slot in World::ports is the handle CreateFileA
// returns, so slots are overwritten in place and not moved.
struct Port {
  enum State { kAbsent, kBusy, kDevice } state = kAbsent;
  fake::Device device;
  bool open = false;
  // Counts successful opens since Reset; closing the port does not lower it.
  int opens = 0;
  bool fail_settings[4] = {};  // indexed by fake::SettingsCall
  // Zero-based number of the one call that fails, per kind. Counting starts at 0, so -1 matches no
  // call.
  int fail_settings_nth[4] = {-1, -1, -1, -1};
  int settings_calls[4] = {};
  fake::LineState line = fake::InitialLineState();
  std::deque<Arrival> input;
  std::string written;
  DWORD line_errors = 0;  // ClearCommError's, once the dialogue has begun
  std::vector<fake::LineState> at_writes;
  // Keyed by the zero-based number of the WriteFile call on this port, counted across closing and
  // reopening. read_script does the same for ReadFile.
  std::map<int, fake::Transfer> write_script;
  std::map<int, fake::Transfer> read_script;
  int writes = 0;
  int reads = 0;
  PendingTransfer pending;
  // Until the clock reaches this, CreateFileA answers ERROR_ACCESS_DENIED, whatever device is
  // attached.
  std::uint64_t busy_until_us = 0;
  DWORD over_reported = 0;  // ClearCommError's count above what has arrived
};

// A handle OpenProcess gave out.
struct ProcessHandle {
  DWORD id;
  bool open;
};

// A thread made by CreateThread; its address is the handle. The runner must be joined before the
// entry is destroyed, since destroying a joinable std::thread terminates the program. The id is
// default-constructed until the new thread fills it in.
struct Thread {
  std::thread runner;
  std::thread::id id;
  bool done = false;
  bool handle_open = true;
  bool terminated = false;  // by TerminateThread: dies in the call it is in, or its next
};

// A named mutex, shared by its handles. When elsewhere is set, the owner field means nothing, so
// code checks elsewhere before comparing owners.
struct Mutex {
  std::string name;
  bool owned = false;
  std::thread::id owner;
  int count = 0;
  bool abandoned = false;
  // Held by another process until a virtual time, then released or, if it
  // dies holding it, abandoned.
  bool elsewhere = false;
  std::uint64_t elsewhere_until_us = fake::kForever;
  bool elsewhere_dies = false;
  // What this process may do with it, from the descriptor it was made with.
  fake::MutexAccess access = fake::MutexAccess::kFull;
  bool low_label = false;
};

// One handle to a mutex. Closing it clears open and leaves the entry in place, so its address is
// not given to a later handle before Reset.
struct MutexHandle {
  Mutex* mutex;
  bool open = true;
};

// An unnamed manual-reset event: all the tools make.
struct Event {
  bool set = false;
  bool open = true;
};

// Bookkeeping for one CRITICAL_SECTION, kept beside the real lock so that entering, leaving or
// deleting it out of order can be noticed.
struct Section {
  bool initialised = false;
  int held = 0;
};

// A Toolhelp snapshot: the processes, or one process's modules, and how far
// the First/Next calls have walked them.
struct Snapshot {
  bool of_modules = false;
  DWORD process_id = 0;
  std::size_t next = 0;
  bool open = true;
};

// The whole simulated machine. Apart from the atomic operations' targets, the loader lock and the
// last error, state lives here and is read and written under lock. A field added here needs a
// matching line in Reset, or it leaks into the next scenario.
struct World {
  std::mutex lock;
  // Shared by every blocking wait in the double, so a wake-up says only that something changed:
  // each wait has its own predicate, and wakers use notify_all.
  std::condition_variable changed;
  std::uint64_t now_us = 0;
  bool log_enabled = true;
  std::vector<std::string> calls;
  Port ports[fake::kPortCount];
  std::deque<Thread> threads;  // a deque keeps handles stable as it grows
  bool fail_create_thread = false;
  bool fail_get_module_handle = false;
  bool hold_create_thread = false;
  int create_thread_callers_held = 0;
  bool hold_sleeps = false;
  int sleepers_held = 0;
  // Starts at 1, the reference held by whoever loaded the module. GetModuleHandleExA adds one;
  // FreeLibrary and FreeLibraryAndExitThread take one away.
  int module_references = 1;
  int ports_open = 0;
  int max_ports_open = 0;
  std::vector<std::string> dos_devices;
  bool german_user = false, english_messages = true;
  std::deque<Mutex> mutexes;  // deques keep addresses stable as they grow
  std::deque<MutexHandle> mutex_handles;
  std::deque<Event> events;
  // JoinThreads is ending what waits for ever: an event no one will set, a
  // held SetCommState.
  bool ending_waits = false;
  int hold_set_comm_state = -1;  // the port index whose SetCommState blocks
  int set_comm_state_held = 0;
  std::vector<std::string> failing_namespaces;
  std::map<CRITICAL_SECTION*, Section> sections;
  fake::WinmmFault winmm_fault = fake::WinmmFault::kNone;
  std::string system_directory = fake::kSystemDirectory;
  int timer_periods = 0;
  int winmm_references = 0;
  // Counts how often winmm went from no references to one. FreeLibrary does not lower it, so
  // loading, freeing and loading again gives 2.
  int winmm_mappings = 0;
  std::string exit_at;
  // Zero-based position in the log of the line at which the process ends. LOG compares this plus
  // one with the log's size after adding a line, so 0 means the first line and -1 matches nothing.
  int exit_at_call = -1;
  std::string exit_after;
  std::string hold_sleeps_after;
  bool dying_after_call = false;
  DWORD process_snapshot_error = 0;
  int process_snapshot_failures = -1;  // left to fail; -1: for ever
  std::string last_mutex_descriptor;
  fake::Integrity integrity = fake::Integrity::kMedium;
  bool pre_vista = false;
  DWORD label_refused_with = ERROR_PRIVILEGE_NOT_HELD;
  bool coarse_tick_count = false;
  std::vector<fake::Process> processes;
  bool wow64 = false;
  std::deque<Snapshot> snapshots;
  std::deque<ProcessHandle> process_handles;
};

World world;
// Separate from world.lock, so a test can hold it while other threads go on making calls.
// CreateThread's new thread passes through it before running its start routine.
std::mutex loader_lock;
// One per thread, as on Windows, so it needs no lock. Reset does not touch it, and successful
// calls leave the earlier value standing.
thread_local DWORD last_error = 0;

using Guard = std::unique_lock<std::mutex>;

// Declared ahead because the LOG macro expands to calls of it. Run with world.lock held.
void EndProcessHere();

// A macro so that the line is not even built while logging is off: the
// fuzzer runs millions of calls.
#define LOG(line)                                                                            \
  do {                                                                                       \
    if (world.log_enabled) {                                                                 \
      world.calls.push_back(line);                                                           \
      if (!world.exit_at.empty() && world.calls.back().rfind(world.exit_at, 0) == 0) {       \
        EndProcessHere();                                                                    \
      }                                                                                      \
      if (world.exit_at_call + 1 == static_cast<int>(world.calls.size())) {                  \
        EndProcessHere();                                                                    \
      }                                                                                      \
      if (!world.exit_after.empty() && world.calls.back().rfind(world.exit_after, 0) == 0) { \
        world.exit_after.clear();                                                            \
        world.dying_after_call = true;                                                       \
      }                                                                                      \
      if (!world.hold_sleeps_after.empty() &&                                                \
          world.calls.back().rfind(world.hold_sleeps_after, 0) == 0) {                       \
        world.hold_sleeps_after.clear();                                                     \
        world.hold_sleeps = true;                                                            \
      }                                                                                      \
    }                                                                                        \
  } while (0)

// The thread making the call dies there: what it owned is abandoned.
void EndProcessHere() {
  // The triggers are disarmed before the throw, so calls made afterwards, for instance by
  // destructors during unwinding, do not end the process a second time.
  world.exit_at.clear();
  world.exit_at_call = -1;
  for (Mutex& mutex : world.mutexes) {
    // Only holds of the dying thread are abandoned. Those of other threads stay, and one held
    // elsewhere belongs to another process.
    if (mutex.owned && !mutex.elsewhere && mutex.owner == std::this_thread::get_id()) {
      mutex.owned = false;
      mutex.count = 0;
      mutex.abandoned = true;
    }
  }
  // Unwinding destroys the caller's Guard, so world.lock is released on the way out.
  // CreateThread's wrapper catches this for threads it started; on a test's own thread the test
  // must catch it.
  throw fake::ProcessExit{};
}

// Whether TerminateThread was called on the thread making this call.
bool ThisThreadTerminated() {
  // The caller holds world.lock. This also runs inside wait predicates, so TerminateThread can
  // wake a blocked thread and have it notice its own mark.
  for (const Thread& thread : world.threads) {
    if (thread.terminated && thread.id == std::this_thread::get_id()) return true;
  }
  return false;
}

// Declared first in a call of the double, before its lock: when the call
// has been marked to end the process after its effect, the thread dies as
// the call returns, its effect done and its lock released.
struct ReturnGate {
  ReturnGate() = default;
  ReturnGate(const ReturnGate&) = delete;
  ReturnGate& operator=(const ReturnGate&) = delete;
  // Destructors are noexcept by default, and a throw from one would then terminate the program;
  // noexcept(false) lets ProcessExit out.
  ~ReturnGate() noexcept(false) {
    // Taking the lock again works because the gate is declared before the call's Guard and so is
    // destroyed after it. Declared the other way round, this line would deadlock on a lock the
    // same thread still holds.
    Guard g(world.lock);
    // The call is already leaving by an exception, or runs in a destructor during unwinding. A
    // second exception thrown here would terminate the program.
    if (std::uncaught_exceptions() > 0) return;
    // A thread terminated from another one never returns from its call.
    if (ThisThreadTerminated()) EndProcessHere();
    if (!world.dying_after_call) return;
    world.dying_after_call = false;
    EndProcessHere();
  }
};

// For callers already holding world.lock, which is not recursive; fake::NowMs is the locking form.
// Fractions are cut off: 15625 us reads as 15 ms.
std::uint64_t NowMsLocked() {
  return world.now_us / 1000;
}

// A word the log can show exactly for the small values it cares about.
std::string WordText(const void* value) {
  // Values 0 to 15 are written as numbers and anything larger as "handle", because real addresses
  // differ from run to run and would make log lines impossible to compare.
  const auto word = reinterpret_cast<std::uintptr_t>(value);
  return word < 16 ? std::to_string(word) : "handle";
}

// Finds the mutex behind an open handle. A closed or unknown handle gives nullptr, which the
// callers turn into their own error.
Mutex* MutexOf(HANDLE handle) {
  for (MutexHandle& h : world.mutex_handles) {
    if (handle == &h && h.open) return h.mutex;
  }
  return nullptr;
}

// Another process's hold ends once the clock has reached its time.
void SettleElsewhere(Mutex* mutex) {
  // Nothing runs in the background to release the mutex, so this must be called before owned is
  // read. A hold of kForever lies beyond any time the clock reaches.
  if (!mutex->elsewhere || world.now_us < mutex->elsewhere_until_us) return;
  mutex->elsewhere = false;
  mutex->owned = false;
  mutex->count = 0;
  mutex->abandoned = mutex->elsewhere_dies;
}

// The caller has made sure nobody owns the mutex. An abandoned mutex is still acquired, and
// WAIT_ABANDONED is reported once: the flag is cleared here, so the next taker gets WAIT_OBJECT_0.
DWORD TakeMutex(Mutex* mutex) {
  const bool abandoned = mutex->abandoned;
  mutex->owned = true;
  mutex->owner = std::this_thread::get_id();
  mutex->count = 1;
  mutex->abandoned = false;
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// Indexes here start at 0 and port names at 1, so index 0 is COM1.
std::string PortName(int index) {
  return "COM" + std::to_string(index + 1);
}

// Index of the simulated port behind a handle, or -1.
int PortIndex(HANDLE handle) {
  for (int i = 0; i < fake::kPortCount; ++i) {
    if (handle == &world.ports[i]) return i;
  }
  return -1;
}

// The common start of the port calls: turns a handle into an open port or sets
// ERROR_INVALID_HANDLE. It writes index in both cases, giving -1 for a handle that is no port at
// all. Being closed makes a port's handle invalid even though its address stays the same.
Port* OpenPort(HANDLE handle, int* index) {
  *index = PortIndex(handle);
  if (*index < 0 || !world.ports[*index].open) {
    // Windows may have given the closed handle's number to another object.
    if (*index >= 0) LOG("MISUSE a port call on " + PortName(*index) + ", which is closed");
    last_error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return &world.ports[*index];
}

// How many bytes can be read now. Stopping at the first future arrival is right because the queue
// is in time order: with arrivals at 0, 0 and 5000 us and the clock at 1000, the answer is 2.
DWORD Available(const Port& port) {
  DWORD count = 0;
  for (const Arrival& a : port.input) {
    if (a.at_us > world.now_us) break;
    ++count;
  }
  return count;
}

// Discards what has reached the port by now; bytes still on their way
// arrive afterwards.
void DropArrivedInput(Port* port) {
  while (!port->input.empty() && port->input.front().at_us <= world.now_us) port->input.pop_front();
}

// Moves at most wanted arrived bytes into the buffer and returns how many. It does not wait, and
// no zero is put after them.
DWORD TakeInput(Port* port, char* into, DWORD wanted) {
  const DWORD count = std::min(wanted, Available(*port));
  for (DWORD i = 0; i < count; ++i) {
    into[i] = port->input.front().byte;
    port->input.pop_front();
  }
  return count;
}

// Queues text with its first byte at first_us and gap_us between bytes, moved later if the queue
// already ends later. With the last byte queued for 5000, "ab" at 3000 with a gap of 1000 arrives
// at 5000 and 6000. Keeping that order is what Available depends on.
void Enqueue(Port* port, const std::string& text, std::uint64_t first_us, std::uint64_t gap_us) {
  // Bytes arrive in order: nothing overtakes what is already queued.
  std::uint64_t at = first_us;
  if (!port->input.empty()) at = std::max(at, port->input.back().at_us);
  for (char c : text) {
    port->input.push_back({c, at});
    at += gap_us;
  }
}

// Lets the device answer one write. The reply is looked up by the exact bytes of that write, so a
// command split over two writes finds none. The echo, if on, arrives at once and is queued ahead
// of the reply. A delay of 20 ms with 1 ms per byte puts the first byte at now + 20000 us and the
// second at now + 21000 us.
void Deliver(Port* port, const std::string& command) {
  if (port->device.echo) Enqueue(port, command, world.now_us, 0);
  auto reply = port->device.replies.find(command);
  if (reply == port->device.replies.end()) return;
  Enqueue(port, reply->second.text, world.now_us + reply->second.delay_ms * 1000,
          reply->second.per_byte_ms * 1000);
}

// Looks up what the script says for this call number. Unscripted calls get a default-constructed
// Transfer, so its defaults define ordinary behaviour.
fake::Transfer Scripted(const std::map<int, fake::Transfer>& script, int call) {
  auto found = script.find(call);
  return found == script.end() ? fake::Transfer{} : found->second;
}

// Leaves a transfer to be finished by GetOverlappedResult and returns what the platform does for
// that, FALSE with ERROR_IO_PENDING, so callers can return its result directly. A port has room
// for one: a new transfer replaces the one before. The initialiser is positional and must follow
// the field order of PendingTransfer.
BOOL StartPending(Port* port, const fake::Transfer& transfer, bool is_read, char* into,
                  DWORD count) {
  port->pending = {true,
                   is_read,
                   transfer.incomplete_waits,
                   transfer.failed_with,
                   count,
                   into,
                   transfer.kind == fake::Transfer::kNeverCompletes};
  last_error = ERROR_IO_PENDING;
  return FALSE;
}

// Counts the call, and says whether it fails.
bool Fails(Port& port, fake::SettingsCall call) {
  // The count goes up whether or not the call fails, so fail_settings_nth refers to the call's
  // place among all calls of its kind on this port. With nth at 1, the first call passes, the
  // second fails and the third passes.
  const int kind = static_cast<int>(call);
  const int nth = port.settings_calls[kind]++;
  return port.fail_settings[kind] || port.fail_settings_nth[kind] == nth;
}

Mutex* FindMutex(const std::string& name) {
  for (Mutex& mutex : world.mutexes) {
    if (mutex.name == name) return &mutex;
  }
  return nullptr;
}

// The pointer stays valid until Reset, since entries are added at the deque's end and none is
// removed singly.
Mutex* FindOrMakeMutex(const std::string& name) {
  if (Mutex* found = FindMutex(name)) return found;
  Mutex& mutex = world.mutexes.emplace_back();
  mutex.name = name;
  return &mutex;
}

// A fixed value that is compared and not dereferenced. It has to differ from Kernel32Module and
// fake::Module, because FreeLibrary and GetProcAddress tell modules apart by it.
HMODULE WinmmModule() {
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x20000000));
}

HMODULE Kernel32Module() {
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x30000000));
}

// A stand-in for AddDllDirectory, whose address is all the library asks for.
void AddDllDirectoryEntry() {}

// The platform's descriptor language for a self-relative security
// descriptor, read byte by byte as the platform lays it out: the DACL's and
// the SACL's entries, each as (type;flags;mask;;;SID).
std::string DescriptorText(const void* descriptor) {
  const auto* bytes = static_cast<const unsigned char*>(descriptor);
  // Two bytes, low one first: 0x04 followed by 0x80 gives 0x8004. dword below joins two such words
  // the same way.
  auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  auto dword = [&](std::size_t at) {
    return static_cast<std::uint32_t>(word(at) | static_cast<std::uint32_t>(word(at + 2)) << 16);
  };
  char text[64];
  // Both checks come before any offset is used. In an absolute descriptor the fields are pointers
  // instead of offsets, and reading them this way would be meaningless. CreateMutexA looks for the
  // MISUSE prefix and logs the text.
  if (bytes[0] != 1 || !(word(2) & 0x8000)) return "MISUSE not a self-relative descriptor";
  // Turns the list at a byte offset into text. It stops at the first malformed entry and returns
  // what it had so far with a note, so a test comparing the whole text sees where it went wrong.
  auto acl = [&](std::size_t at) {
    std::string out;
    if (bytes[at] != 2) return std::string("(bad ACL revision)");
    const unsigned size = word(at + 2);
    const unsigned count = word(at + 4);
    std::size_t ace = at + 8;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned type = bytes[ace];
      const unsigned ace_size = word(ace + 2);
      // The entry's stated size must stay within its list before the SID behind its header is
      // read.
      if (ace + ace_size > at + size) return out + "(ACE past its ACL)";
      const std::size_t sid = ace + 8;
      std::uint64_t authority = 0;
      // The authority is six bytes with the highest first, unlike the other numbers here: 0 0 0 0
      // 0 16 gives 16.
      for (int b = 0; b < 6; ++b) authority = authority << 8 | bytes[sid + 2 + b];
      std::string sid_text = "S-" + std::to_string(bytes[sid]) + "-" + std::to_string(authority);
      for (unsigned k = 0; k < bytes[sid + 1]; ++k)
        sid_text += "-" + std::to_string(dword(sid + 8 + 4 * k));
      // An entry is 8 bytes of header and mask, 8 bytes of fixed SID part and 4 for each
      // sub-authority. A SID with one sub-authority, such as S-1-16-4096, therefore needs exactly
      // 20.
      if (16u + 4u * bytes[sid + 1] != ace_size) return out + "(ACE size does not match its SID)";
      // Flags in decimal and the mask as eight hex digits. CreateMutexA searches for an entry in
      // exactly this form, so a change here must be made there too.
      std::snprintf(text, sizeof text, ";%u;0x%08x;;;", bytes[ace + 1], dword(ace + 4));
      out += std::string("(") +
             (type == 0      ? "A"
              : type == 0x11 ? "ML"
                             : std::to_string(type)) +
             text + sid_text + ")";
      ace += ace_size;
    }
    return out;
  };
  std::string out;
  // Three cases are kept apart: no DACL flag prints nothing, the flag with offset 0 prints D:NULL,
  // and the flag with an offset prints the entries. The SACL line below works alike.
  if (word(2) & 0x0004) out += "D:" + (dword(16) ? acl(dword(16)) : std::string("NULL"));
  if (word(2) & 0x0010) out += "S:" + (dword(12) ? acl(dword(12)) : std::string("NULL"));
  if (dword(4) != 0) out += " O:set";
  if (dword(8) != 0) out += " G:set";
  return out;
}

// Whether this process may have the access it asks of a mutex.
bool Granted(const Mutex& mutex, DWORD access) {
  // Integrity is checked before the mutex's own access setting. A low-integrity process is refused
  // when it asks to wait on or release a mutex without a low label, even one whose access is
  // kFull.
  if (world.integrity == fake::Integrity::kLow && !mutex.low_label &&
      (access & (SYNCHRONIZE | MUTEX_MODIFY_STATE))) {
    return false;
  }
  switch (mutex.access) {
    case fake::MutexAccess::kFull:
      return true;
    case fake::MutexAccess::kWaitOnly:
      // Any bit beyond waiting and releasing is refused. Asking for SYNCHRONIZE alone passes,
      // while the MUTEX_ALL_ACCESS that CreateMutexA asks for does not, so such a mutex can be
      // reached through OpenMutexA alone.
      return (access & ~(SYNCHRONIZE | MUTEX_MODIFY_STATE)) == 0;
    case fake::MutexAccess::kNothing:
      return false;
  }
  return false;
}

// Matches at the start of the name only, because rfind is given position 0.
bool NamespaceRefused(const std::string& name) {
  for (const std::string& prefix : world.failing_namespaces) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Each call makes a new handle, even for a mutex that has others, so each has to be closed on its
// own. Granting access is the caller's job.
HANDLE NewMutexHandle(Mutex* mutex) {
  MutexHandle& handle = world.mutex_handles.emplace_back();
  handle.mutex = mutex;
  return &handle;
}

// winmm's two calls, as GetProcAddress hands them out.
UINT WINAPI TimeBeginPeriod(UINT period_ms) {
  Guard g(world.lock);
  LOG("timeBeginPeriod " + std::to_string(period_ms));
  if (world.winmm_fault == fake::WinmmFault::kPeriodRefused) return 97;  // TIMERR_NOCANDO
  // Counts requests and ignores the period's length: Sleep asks only whether any request is in
  // force. A refused one is not counted, so it must not be matched by a timeEndPeriod.
  ++world.timer_periods;
  return 0;
}

UINT WINAPI TimeEndPeriod(UINT period_ms) {
  Guard g(world.lock);
  LOG("timeEndPeriod " + std::to_string(period_ms));
  if (world.timer_periods == 0) {
    LOG("MISUSE timeEndPeriod without its timeBeginPeriod");
    return 97;
  }
  --world.timer_periods;
  return 0;
}

}  // namespace

namespace fake {

// A device that answers three commands. The keys include the carriage return, so the bytes written
// must end in it to be answered. No delays are given, so replies take the Reply type's defaults.
Device Modem(const std::string& identity) {
  Device device;
  device.replies["AT\r"] = {"\r\nOK\r\n"};
  device.replies["AT&F2\r"] = {"\r\nOK\r\n"};
  device.replies["ATI92\r"] = {"\r\n" + identity + "\r\n\r\nOK\r\n"};
  return device;
}

LineState InitialLineState() {
  // Every field the probe sets starts at another value, so that a setting the
  // probe forgot shows. (Windows itself never reports fBinary 0.)
  LineState state{};
  state.dcb.DCBlength = sizeof(DCB);
  state.dcb.BaudRate = 9600;
  state.dcb.fBinary = 0;
  state.dcb.fParity = 1;
  state.dcb.fOutxCtsFlow = 0;
  state.dcb.fOutxDsrFlow = 0;
  state.dcb.fDtrControl = 1;
  state.dcb.fRtsControl = 1;
  state.dcb.fOutX = 1;
  state.dcb.fInX = 1;
  state.dcb.ByteSize = 7;
  state.dcb.Parity = 2;
  state.dcb.StopBits = TWOSTOPBITS;
  state.dcb.XonChar = 0x11;
  state.dcb.XoffChar = 0x13;
  // In order: read interval, read total per byte, read total constant, then the two write totals.
  // The read totals are not zero, so under these settings ReadFile returns with what has arrived
  // instead of waiting without end.
  state.timeouts = {50, 10, 500, 0, 0};
  return state;
}

void Reset() {
  // Before the lock is taken: the threads need world.lock to finish, and threads.clear() below may
  // destroy only joined ones.
  JoinThreads();
  Guard g(world.lock);
  world.now_us = 0;
  world.log_enabled = true;
  world.calls.clear();
  // Assigned in place, so a port keeps its address. A handle kept from before Reset refers to the
  // same port, now closed, and is refused until that port is opened again.
  for (Port& port : world.ports) port = Port{};
  world.threads.clear();
  world.events.clear();
  world.hold_set_comm_state = -1;
  world.fail_create_thread = false;
  world.fail_get_module_handle = false;
  world.hold_create_thread = false;
  world.hold_sleeps = false;
  world.module_references = 1;
  world.ports_open = 0;
  world.max_ports_open = 0;
  world.dos_devices.clear();
  world.german_user = false;
  world.english_messages = true;
  world.mutexes.clear();
  world.mutex_handles.clear();
  world.failing_namespaces.clear();
  world.sections.clear();
  world.winmm_fault = WinmmFault::kNone;
  world.system_directory = kSystemDirectory;
  world.timer_periods = 0;
  world.winmm_references = 0;
  world.winmm_mappings = 0;
  world.exit_at.clear();
  world.exit_at_call = -1;
  world.exit_after.clear();
  world.hold_sleeps_after.clear();
  world.dying_after_call = false;
  world.process_snapshot_error = 0;
  world.process_snapshot_failures = -1;
  world.last_mutex_descriptor.clear();
  world.integrity = Integrity::kMedium;
  world.pre_vista = false;
  world.label_refused_with = ERROR_PRIVILEGE_NOT_HELD;
  world.coarse_tick_count = false;
  world.processes.clear();
  world.wow64 = false;
  world.snapshots.clear();
  world.process_handles.clear();
}

void SetProcesses(std::vector<Process> processes) {
  Guard g(world.lock);
  world.processes = std::move(processes);
}

void SetWow64(bool wow64) {
  Guard g(world.lock);
  world.wow64 = wow64;
}

// Port numbers in this namespace start at 1, as in COM1, and are turned into indexes by
// subtracting one without a range check. The caller passes 1 to kPortCount.
void SetLine(int port, LineState line) {
  Guard g(world.lock);
  world.ports[port - 1].line = line;
}

// Sets up a mutex as another process's, held until a virtual time or, with kForever, without end.
// If dies is set, it becomes abandoned when that time comes. An existing mutex of this name is
// taken over, whoever owned it.
void HoldMutexElsewhere(const std::string& name, std::uint64_t until_ms, bool dies,
                        MutexAccess access) {
  Guard g(world.lock);
  Mutex* mutex = FindOrMakeMutex(name);
  mutex->owned = true;
  mutex->count = 1;
  mutex->elsewhere = true;
  // kForever is passed through unmultiplied, because multiplying it by 1000 would overflow to some
  // finite time.
  mutex->elsewhere_until_us = until_ms == kForever ? kForever : until_ms * 1000;
  mutex->elsewhere_dies = dies;
  mutex->access = access;
  // Allowing others to wait goes with a low label here, so that a low-integrity process also gets
  // past the first check in Granted.
  mutex->low_label = access == MutexAccess::kWaitOnly;
}

// The text of the latest CreateMutexA's descriptor, or an empty string if it gave none. It is
// recorded before access is decided, so a refused call updates it too.
std::string LastMutexDescriptor() {
  Guard g(world.lock);
  return world.last_mutex_descriptor;
}

void SetIntegrity(Integrity level) {
  Guard g(world.lock);
  world.integrity = level;
}

// Moves the clock without waking anyone. A held Sleep goes on waiting for ReleaseSleeps, but the
// time added here counts towards it.
void AdvanceClock(std::uint64_t ms) {
  Guard g(world.lock);
  world.now_us += ms * 1000;
}

void SetCoarseTickCount(bool coarse) {
  Guard g(world.lock);
  world.coarse_tick_count = coarse;
}

int OpenProcessHandles() {
  Guard g(world.lock);
  int open = 0;
  for (const ProcessHandle& h : world.process_handles) open += h.open ? 1 : 0;
  return open;
}

void ReportLineErrors(int port, DWORD errors) {
  Guard g(world.lock);
  world.ports[port - 1].line_errors = errors;
}

// Affects two calls: CreateMutexA refuses a new mutex whose descriptor has a SACL, with the error
// given here, and OpenProcess refuses an access it does not know.
void SetPreVistaWindows(bool pre_vista, DWORD label_refused_with) {
  Guard g(world.lock);
  world.pre_vista = pre_vista;
  world.label_refused_with = label_refused_with;
}

// Makes ClearCommError claim this many bytes more than have arrived, so a caller that then reads
// the reported count asks for more than there is.
void OverReportInput(int port, DWORD extra) {
  Guard g(world.lock);
  world.ports[port - 1].over_reported = extra;
}

void SetSystemDirectory(const std::string& path) {
  Guard g(world.lock);
  world.system_directory = path;
}

int WinmmMappings() {
  Guard g(world.lock);
  return world.winmm_mappings;
}

// Adds up open ports, mutex handles, thread handles and snapshots, plus kWinmmStartupHandles for
// each time winmm was mapped. Freeing winmm does not bring that part down. Events are not counted,
// and process handles have OpenProcessHandles.
int OpenHandles() {
  Guard g(world.lock);
  int open = world.ports_open + world.winmm_mappings * kWinmmStartupHandles;
  for (const MutexHandle& h : world.mutex_handles) open += h.open;
  for (const Thread& t : world.threads) open += t.handle_open;
  for (const Snapshot& snapshot : world.snapshots) open += snapshot.open;
  return open;
}

// Deleted sections stay in the map with initialised false, so they add nothing.
int LiveCriticalSections() {
  Guard g(world.lock);
  int live = 0;
  for (const auto& [section, state] : world.sections) live += state.initialised;
  return live;
}

void SetBusyUntil(int port, std::uint64_t until_ms) {
  Guard g(world.lock);
  world.ports[port - 1].busy_until_us = until_ms * 1000;
}

// Input that comes unasked at an absolute virtual time. Bytes already queued for later push it
// back, as Enqueue keeps the order.
void ArriveAt(int port, const std::string& text, std::uint64_t at_ms) {
  Guard g(world.lock);
  Enqueue(&world.ports[port - 1], text, at_ms * 1000, 0);
}

// Ends the process at the nth log line, counted from 0: with 3, the fourth line is logged and the
// thread making that call dies. MISUSE and HANG lines count as well. Nothing happens while logging
// is off, or if the log is already longer than that.
void ExitProcessAtCall(int nth) {
  Guard g(world.lock);
  world.exit_at_call = nth;
}

// The matching call takes its full effect and the thread dies as the call returns, through
// ReturnGate. ExitProcessAt instead stops at the log line, before what follows it. The prefix
// matches once, and an empty one disarms this.
void ExitProcessAfter(const std::string& prefix) {
  Guard g(world.lock);
  world.exit_after = prefix;
}

// Fails the next times process snapshots; a negative number fails them until Reset. Module
// snapshots are governed by each Process's own refusals.
void FailProcessSnapshot(DWORD error, int times) {
  Guard g(world.lock);
  world.process_snapshot_error = error;
  world.process_snapshot_failures = times;
}

void FailMutexNamespace(const std::string& prefix) {
  Guard g(world.lock);
  world.failing_namespaces.push_back(prefix);
}

// Settles first, so a hold by another process whose time has passed reads as released, even if
// nobody has touched the mutex since.
bool MutexHeld(const std::string& name) {
  Guard g(world.lock);
  Mutex* mutex = FindMutex(name);
  if (mutex == nullptr) return false;
  SettleElsewhere(mutex);
  return mutex->owned;
}

// Counts mutexes held by any thread of this process, not just the calling one.
int MutexesOwnedHere() {
  Guard g(world.lock);
  int owned = 0;
  for (Mutex& mutex : world.mutexes) {
    SettleElsewhere(&mutex);
    owned += mutex.owned && !mutex.elsewhere;
  }
  return owned;
}

int OpenMutexHandles() {
  Guard g(world.lock);
  int open = 0;
  for (const MutexHandle& h : world.mutex_handles) open += h.open;
  return open;
}

void FailWinmm(WinmmFault fault) {
  Guard g(world.lock);
  world.winmm_fault = fault;
}

int TimerPeriodsInForce() {
  Guard g(world.lock);
  return world.timer_periods;
}

int WinmmReferences() {
  Guard g(world.lock);
  return world.winmm_references;
}

void ExitProcessAt(const std::string& prefix) {
  Guard g(world.lock);
  world.exit_at = prefix;
}

int OpenThreadHandles() {
  Guard g(world.lock);
  int open = 0;
  for (const Thread& t : world.threads) open += t.handle_open;
  return open;
}

void SetAbsent(int port) {
  Guard g(world.lock);
  world.ports[port - 1].state = Port::kAbsent;
}

void SetBusy(int port) {
  Guard g(world.lock);
  world.ports[port - 1].state = Port::kBusy;
}

void Attach(int port, Device device) {
  Guard g(world.lock);
  world.ports[port - 1].state = Port::kDevice;
  world.ports[port - 1].device = std::move(device);
}

void ScriptWrite(int port, int call, Transfer transfer) {
  Guard g(world.lock);
  world.ports[port - 1].write_script[call] = transfer;
}

void ScriptRead(int port, int call, Transfer transfer) {
  Guard g(world.lock);
  world.ports[port - 1].read_script[call] = transfer;
}

void FailSettingsCall(int port, SettingsCall call) {
  Guard g(world.lock);
  world.ports[port - 1].fail_settings[static_cast<int>(call)] = true;
}

void FailSettingsCallOnce(int port, SettingsCall call, int nth) {
  Guard g(world.lock);
  world.ports[port - 1].fail_settings_nth[static_cast<int>(call)] = nth;
}

void SetGermanWindows(bool english_messages_too) {
  Guard g(world.lock);
  world.german_user = true;
  world.english_messages = english_messages_too;
}

void SetDosDevices(std::vector<std::string> names) {
  Guard g(world.lock);
  world.dos_devices = std::move(names);
}

void FailCreateThread() {
  Guard g(world.lock);
  world.fail_create_thread = true;
}

void FailGetModuleHandleEx() {
  Guard g(world.lock);
  world.fail_get_module_handle = true;
}

void HoldCreateThread() {
  Guard g(world.lock);
  world.hold_create_thread = true;
}

void ReleaseCreateThread() {
  Guard g(world.lock);
  world.hold_create_thread = false;
  world.changed.notify_all();
}

// Lets a test wait until a caller is really blocked inside CreateThread before it goes on.
// SleepersHeld and SetCommStateCallersHeld serve the same purpose for their calls.
int CreateThreadCallersHeld() {
  Guard g(world.lock);
  return world.create_thread_callers_held;
}

std::uint64_t NowMs() {
  Guard g(world.lock);
  return NowMsLocked();
}

void SetCallLog(bool enabled) {
  Guard g(world.lock);
  world.log_enabled = enabled;
}

std::vector<std::string> Calls() {
  Guard g(world.lock);
  return world.calls;
}

// Takes no lock of its own because Calls() does, and the lock is not recursive. It leaves out the
// polling and pausing calls, whose verb is the text before the first space, so the rest can be
// compared as a fixed sequence.
std::vector<std::string> PortCalls() {
  std::vector<std::string> kept;
  for (const std::string& call : Calls()) {
    const std::string verb = call.substr(0, call.find(' '));
    if (verb != "Sleep" && verb != "ClearCommError" && verb != "ReadFile" &&
        verb != "GetOverlappedResult") {
      kept.push_back(call);
    }
  }
  return kept;
}

std::string Written(int port) {
  Guard g(world.lock);
  return world.ports[port - 1].written;
}

// The settings in force at each write that was accepted, in order. Writes that fail at once leave
// no entry.
std::vector<LineState> LineAtWrites(int port) {
  Guard g(world.lock);
  return world.ports[port - 1].at_writes;
}

LineState Line(int port) {
  Guard g(world.lock);
  return world.ports[port - 1].line;
}

bool IsOpen(int port) {
  Guard g(world.lock);
  return world.ports[port - 1].open;
}

int OpenCount(int port) {
  Guard g(world.lock);
  return world.ports[port - 1].opens;
}

int MaxPortsOpenAtOnce() {
  Guard g(world.lock);
  return world.max_ports_open;
}

void HoldSleeps() {
  Guard g(world.lock);
  world.hold_sleeps = true;
}

// Starts holding sleeps when a log line with this prefix appears. LOG runs before Sleep looks at
// the flag, so a prefix that matches a Sleep line holds that very sleep.
void HoldSleepsAfter(const std::string& prefix) {
  Guard g(world.lock);
  world.hold_sleeps_after = prefix;
}

// Clearing the flag is not enough: sleepers look at it again only when notified.
void ReleaseSleeps() {
  Guard g(world.lock);
  world.hold_sleeps = false;
  world.changed.notify_all();
}

int SleepersHeld() {
  Guard g(world.lock);
  return world.sleepers_held;
}

// Stands in for code running under the platform's loader lock. While it is held, threads made by
// CreateThread do not reach their start routine, so waiting for one of them from inside would
// block. The thread that locked it must unlock it.
void LoaderLock() {
  loader_lock.lock();
}
void LoaderUnlock() {
  loader_lock.unlock();
}

HMODULE Module() {
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x10000000));
}

int ModuleReferences() {
  Guard g(world.lock);
  return world.module_references;
}

// Includes threads that have ended, since entries stay until Reset.
int ThreadsCreated() {
  Guard g(world.lock);
  return static_cast<int>(world.threads.size());
}

// Waits for every created thread to end. Event waits without a time-out and a held SetCommState
// are broken off by ending_waits. A held Sleep or CreateThread is not, and neither is a thread
// stopped by the loader lock, so release those first.
void JoinThreads() {
  std::vector<std::thread*> runners;
  {
    Guard g(world.lock);
    for (Thread& t : world.threads) runners.push_back(&t.runner);
    world.ending_waits = true;
    world.changed.notify_all();
  }
  // Joined without the lock, because each thread takes it to make calls and to mark itself done.
  // The pointers stay good if the deque grows meanwhile.
  for (std::thread* runner : runners) {
    if (runner->joinable()) runner->join();
  }
  Guard g(world.lock);
  world.ending_waits = false;
}

void HoldSetCommState(int port) {
  Guard g(world.lock);
  world.hold_set_comm_state = port - 1;
}

void ReleaseSetCommState() {
  Guard g(world.lock);
  world.hold_set_comm_state = -1;
  world.changed.notify_all();
}

int SetCommStateCallersHeld() {
  Guard g(world.lock);
  return world.set_comm_state_held;
}

}  // namespace fake

namespace win {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("CreateFileA " + std::string(name) + " access=" + std::to_string(access) +
      " share=" + std::to_string(share) + " security=" + (security ? "set" : "null") +
      " disposition=" + std::to_string(disposition) + " flags=" + std::to_string(flags) +
      " template=" + (template_file ? "set" : "null"));
  int index = -1;
  // Accepts exactly COM1 to COM9; "COM10" or a name with a device prefix is not found. The digit
  // is used as an index directly, which relies on kPortCount being at least nine.
  if (std::strlen(name) == 4 && std::strncmp(name, "COM", 3) == 0 && name[3] >= '1' &&
      name[3] <= '9') {
    index = name[3] - '1';
  }
  if (index < 0 || world.ports[index].state == Port::kAbsent) {
    last_error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  Port& port = world.ports[index];
  // Three cases look the same to the caller: set busy for good, already open here, or busy until a
  // time not yet reached. A port is exclusive, so a second open fails until the first is closed.
  if (port.state == Port::kBusy || port.open || world.now_us < port.busy_until_us) {
    last_error = ERROR_ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
  }
  port.open = true;
  ++port.opens;
  world.max_ports_open = std::max(world.max_ports_open, ++world.ports_open);
  return &port;
}

// Finds out what kind of object the handle is by comparing addresses, kind by kind, and tries
// ports last. Closing marks the entry closed and keeps it, which is how a second close can be
// recognised. Closing a process handle or snapshot logs nothing unless it is misuse, so it does
// not shift the numbering ExitProcessAtCall uses.
BOOL WINAPI CloseHandle(HANDLE object) {
  ReturnGate gate;
  Guard g(world.lock);
  for (ProcessHandle& h : world.process_handles) {
    if (object != &h) continue;
    if (!h.open) LOG("MISUSE CloseHandle of a process handle already closed");
    h.open = false;
    return TRUE;
  }
  for (Snapshot& snapshot : world.snapshots) {
    if (object != &snapshot) continue;
    if (!snapshot.open) LOG("MISUSE CloseHandle of a snapshot already closed");
    snapshot.open = false;
    return TRUE;
  }
  for (MutexHandle& h : world.mutex_handles) {
    if (object != &h) continue;
    LOG("CloseHandle " + h.mutex->name);
    if (!h.open) {
      LOG("MISUSE CloseHandle of a mutex handle already closed");
      last_error = ERROR_INVALID_HANDLE;
      return FALSE;
    }
    h.open = false;
    return TRUE;
  }
  for (Event& event : world.events) {
    if (object != &event) continue;
    LOG("CloseHandle event");
    if (!event.open) LOG("MISUSE CloseHandle of an event already closed");
    event.open = false;
    return TRUE;
  }
  for (Thread& t : world.threads) {
    if (object != &t) continue;
    LOG("CloseHandle thread");
    if (!t.handle_open) {
      LOG("MISUSE CloseHandle of a thread handle already closed");
      last_error = ERROR_INVALID_HANDLE;
      return FALSE;
    }
    t.handle_open = false;
    return TRUE;
  }
  int index = 0;
  Port* port = OpenPort(object, &index);
  if (port == nullptr) {
    LOG("CloseHandle ?");
    return FALSE;
  }
  LOG("CloseHandle " + PortName(index));
  port->open = false;
  --world.ports_open;
  // Closing a serial port purges what it had received; what arrives later
  // is the next opener's.
  DropArrivedInput(port);
  // A transfer still pending is forgotten, so the next opener cannot collect it.
  port->pending = {};
  return TRUE;
}

BOOL WINAPI GetCommState(HANDLE file, DCB* dcb) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  // Logs the DCBlength the caller passed in, before the structure is overwritten, so a test can
  // see whether it was filled in.
  LOG("GetCommState " + PortName(index) + " DCBlength=" + std::to_string(dcb->DCBlength));
  if (Fails(*port, fake::SettingsCall::kGetCommState)) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  *dcb = port->line.dcb;
  return TRUE;
}

BOOL WINAPI SetCommState(HANDLE file, DCB* dcb) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  if (world.hold_set_comm_state == index) {
    // A driver that does not return: until released, or the thread's end.
    // A test that waits for the call itself would wait for ever; after ten
    // seconds of real time the call returns, logged as a hang.
    ++world.set_comm_state_held;
    // The wait gives up world.lock, so other threads can go on and a test can release or terminate
    // this one. The result is false only if ten real seconds pass with none of the three
    // conditions true.
    const bool ended = world.changed.wait_for(g, std::chrono::seconds(10), [] {
      return world.hold_set_comm_state == -1 || ThisThreadTerminated() || world.ending_waits;
    });
    --world.set_comm_state_held;
    if (!ended) {
      LOG("HANG SetCommState held for ten seconds of real time");
    } else if (world.hold_set_comm_state != -1) {
      // The wait ended although the port is still held, so the thread was terminated or
      // JoinThreads is ending it. It dies here with the settings unchanged.
      throw fake::ProcessExit{};
    }
  }
  // The settings change before the call is logged, so that a process
  // ending inside the call leaves them changed.
  const bool fails = Fails(*port, fake::SettingsCall::kSetCommState);
  if (!fails) port->line.dcb = *dcb;
  LOG("SetCommState " + PortName(index));
  if (fails) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("GetCommTimeouts " + PortName(index));
  if (Fails(*port, fake::SettingsCall::kGetCommTimeouts)) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  *timeouts = port->line.timeouts;
  return TRUE;
}

BOOL WINAPI SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  // The settings change before the call is logged, so that a process
  // ending inside the call leaves them changed.
  const bool fails = Fails(*port, fake::SettingsCall::kSetCommTimeouts);
  if (!fails) port->line.timeouts = *timeouts;
  LOG("SetCommTimeouts " + PortName(index));
  if (fails) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI ClearCommError(HANDLE file, LPDWORD errors, COMSTAT* status) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("ClearCommError " + PortName(index));
  // Errors show up only after something was written to the port. Reading them does not clear them,
  // so they are reported on each later call too.
  if (errors != nullptr) *errors = port->written.empty() ? 0 : port->line_errors;
  if (status != nullptr) {
    *status = COMSTAT{};
    status->cbInQue = Available(*port) + port->over_reported;
  }
  return TRUE;
}

BOOL WINAPI PurgeComm(HANDLE file, DWORD flags) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("PurgeComm " + PortName(index) + " flags=" + std::to_string(flags));
  // Other flags are logged and have no effect. Input still on its way survives the purge and
  // arrives at its time.
  if (flags & PURGE_RXCLEAR) DropArrivedInput(port);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD length, LPDWORD written,
                      OVERLAPPED* overlapped) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  const std::string bytes(static_cast<const char*>(buffer), length);
  LOG("WriteFile " + PortName(index) + " " + bytes);
  // The call number advances even if this write then fails, so a retry gets the next script entry.
  const fake::Transfer transfer = Scripted(port->write_script, port->writes++);
  if (overlapped == nullptr || overlapped->hEvent != nullptr) {
    LOG("MISUSE WriteFile without an overlapped record free of events");
  }
  if (transfer.kind == fake::Transfer::kFailAtOnce) {
    last_error = transfer.failed_with ? transfer.failed_with : ERROR_GEN_FAILURE;
    return FALSE;
  }
  // From here on the device has the bytes. A write that fails at once returns above this, so
  // nothing is recorded and no reply is queued.
  port->written += bytes;
  port->at_writes.push_back(port->line);
  // The reply is timed from the write itself, so it is queued even while the write is still
  // pending or if it later completes with an error.
  Deliver(port, bytes);
  if (transfer.kind == fake::Transfer::kPending ||
      transfer.kind == fake::Transfer::kNeverCompletes) {
    return StartPending(port, transfer, false, nullptr, length);
  }
  if (written != nullptr) *written = length;
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD length, LPDWORD read,
                     OVERLAPPED* overlapped) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("ReadFile " + PortName(index) + " " + std::to_string(length));
  if (overlapped == nullptr || overlapped->hEvent != nullptr || overlapped->Internal != 0) {
    LOG("MISUSE ReadFile without a zeroed overlapped record");
  }
  const fake::Transfer transfer = Scripted(port->read_script, port->reads++);
  if (transfer.kind == fake::Transfer::kFailAtOnce) {
    last_error = transfer.failed_with ? transfer.failed_with : ERROR_GEN_FAILURE;
    return FALSE;
  }
  char* into = static_cast<char*>(buffer);
  if (transfer.kind == fake::Transfer::kPending) {
    return StartPending(port, transfer, true, into, length);
  }
  if (length > Available(*port)) {
    // Fewer bytes have arrived than asked for: the read waits for the rest
    // as the port's read time-outs say.
    const COMMTIMEOUTS& t = port->line.timeouts;
    // With both read totals zero and an interval other than MAXDWORD, a read waits until its bytes
    // come, so it is left pending without end. Zero totals with MAXDWORD mean return at once with
    // what is there. With a total set, the double also returns what has arrived, without advancing
    // the clock.
    const bool no_totals = t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    if (no_totals && t.ReadIntervalTimeout != MAXDWORD) {
      fake::Transfer forever;
      forever.kind = fake::Transfer::kNeverCompletes;
      return StartPending(port, forever, true, into, length);
    }
  }
  const DWORD count = TakeInput(port, into, length);
  // A script can make the reported count larger than the number of bytes actually put in the
  // buffer.
  if (read != nullptr) *read = count + transfer.extra_reported;
  return TRUE;
}

BOOL WINAPI GetOverlappedResult(HANDLE file, OVERLAPPED* /*overlapped*/, LPDWORD transferred,
                                BOOL wait) {
  ReturnGate gate;
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("GetOverlappedResult " + PortName(index) + (wait ? " wait" : " nowait"));
  PendingTransfer& pending = port->pending;
  if (!pending.active) {
    last_error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  // Blocking here would hang the test run, so the wait is logged as a HANG and the transfer is
  // ended with an error.
  if (pending.never_completes && wait) {
    LOG("HANG GetOverlappedResult " + PortName(index) + " waits for a " +
        (pending.is_read ? "read" : "write") + " that never completes");
    pending.active = false;
    last_error = ERROR_OPERATION_ABORTED;
    return FALSE;
  }
  if (pending.incomplete_left > 0) {
    --pending.incomplete_left;
    last_error = ERROR_IO_INCOMPLETE;
    return FALSE;
  }
  pending.active = false;
  DWORD count = pending.count;
  // A read takes its bytes at completion, so input that arrived since ReadFile returned is
  // included, up to the length first asked for.
  if (pending.is_read) count = TakeInput(port, pending.read_into, pending.count);
  if (pending.failed_with != 0) {
    // A read that ends in an error still delivers and reports what it moved, while a write in that
    // case reports 0.
    if (transferred != nullptr) *transferred = pending.is_read ? count : 0;
    last_error = pending.failed_with;
    return FALSE;
  }
  if (transferred != nullptr) *transferred = count;
  return TRUE;
}

// Takes no lock, logs nothing and has no gate, so asking for the error neither changes the log nor
// ends the process.
DWORD WINAPI GetLastError() {
  return last_error;
}

void WINAPI Sleep(DWORD milliseconds) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("Sleep " + std::to_string(milliseconds));
  // A sleep ends at a timer tick: whole ticks of 15.625 ms unless a finer
  // resolution was asked for, which the double takes as exact.
  std::uint64_t us = std::uint64_t{milliseconds} * 1000;
  // Rounds up to whole ticks: 10 ms becomes one tick, 15625 us, and 20 ms becomes two, 31250 us.
  // Sleep(0) stays 0. With a timer period in force the sleep lasts exactly as asked.
  if (world.timer_periods == 0) us = (us + kTickUs - 1) / kTickUs * kTickUs;
  // Counted from when it began: time that passed while it was held is part
  // of it.
  const std::uint64_t ends_us = world.now_us + us;
  // The end was fixed before this wait, so a held sleeper does not start its pause anew on
  // release.
  if (world.hold_sleeps) {
    ++world.sleepers_held;
    world.changed.wait(g, [] { return !world.hold_sleeps || ThisThreadTerminated(); });
    --world.sleepers_held;
  }
  // Never sets the clock back: if other calls moved it past this sleep's end while it was held,
  // the later time stays.
  world.now_us = std::max(world.now_us, ends_us);
}

// The tools' wait for another thread of theirs, not a pause of the probe:
// real time, and neither logged nor held.
DWORD WINAPI SleepEx(DWORD milliseconds, BOOL /*alertable*/) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return 0;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                           LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                           LPDWORD thread_id) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("CreateThread security=" + std::string(security ? "set" : "null") +
      " stack=" + std::to_string(stack_size) + " parameter=" + (parameter ? "set" : "null") +
      " flags=" + std::to_string(flags));
  // The call is logged before it is held and creates the thread after release, so a test can act
  // while the caller is in between. Failure is checked after the hold, so it can still be set
  // meanwhile.
  if (world.hold_create_thread) {
    ++world.create_thread_callers_held;
    world.changed.wait(g, [] { return !world.hold_create_thread; });
    --world.create_thread_callers_held;
  }
  if (world.fail_create_thread) {
    last_error = ERROR_GEN_FAILURE;
    return nullptr;
  }
  Thread& thread = world.threads.emplace_back();
  if (thread_id != nullptr) *thread_id = static_cast<DWORD>(world.threads.size());
  // The new thread needs world.lock first, which this call holds until it returns, so runner is
  // assigned before the thread reads or changes anything. The reference to the entry stays good
  // because the deque does not move its elements.
  thread.runner = std::thread([&thread, start, parameter] {
    {
      Guard started(world.lock);
      // Set by the thread itself, because ThisThreadTerminated compares it with the id of the
      // thread making a call.
      thread.id = std::this_thread::get_id();
    }
    // A new thread runs its loader notifications first, under the loader lock.
    { std::lock_guard<std::mutex> loader(loader_lock); }
    // An exception leaving a std::thread's function would terminate the whole test program, so a
    // simulated process end is caught here.
    try {
      start(parameter);
    } catch (const fake::ProcessExit&) {
      // Killed where it stood.
    }
    Guard done(world.lock);
    // Set for a killed thread as well as one that returned, so a wait on its handle ends in both
    // cases.
    thread.done = true;
    world.changed.notify_all();
  });
  return &thread;
}

// Only marks the thread, since a C++ thread cannot be killed from outside. It dies in a wait that
// checks the mark, or when a call with a ReturnGate returns; code that makes no such calls runs
// on.
BOOL WINAPI TerminateThread(HANDLE object, DWORD /*exit_code*/) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("TerminateThread thread");
  for (Thread& thread : world.threads) {
    if (object != &thread) continue;
    thread.terminated = true;
    world.changed.notify_all();
    return TRUE;
  }
  last_error = ERROR_INVALID_HANDLE;
  return FALSE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state,
                           LPCSTR name) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("CreateEventA security=" + std::string(security ? "set" : "null") +
      " manual=" + std::to_string(manual_reset) + " set=" + std::to_string(initial_state) +
      " name=" + (name ? name : "null"));
  // Reported and then carried on with: the event made is still manual-reset and the name is not
  // used to find it again.
  if (!manual_reset || name != nullptr) {
    LOG("MISUSE CreateEventA: the double has unnamed manual-reset events only");
  }
  Event& event = world.events.emplace_back();
  event.set = initial_state != FALSE;
  return &event;
}

// A closed event is passed over like an unknown handle and gives ERROR_INVALID_HANDLE. The flag
// stays set, so later waits succeed too.
BOOL WINAPI SetEvent(HANDLE object) {
  ReturnGate gate;
  Guard g(world.lock);
  for (Event& event : world.events) {
    if (object != &event || !event.open) continue;
    LOG("SetEvent");
    event.set = true;
    world.changed.notify_all();
    return TRUE;
  }
  LOG("SetEvent ?");
  last_error = ERROR_INVALID_HANDLE;
  return FALSE;
}

// Waits on a thread, a mutex or an event, found by address. Threads and events use real waiting
// because other real threads must act; mutexes are settled from the virtual clock without
// blocking. A time-out adds the full limit to the virtual clock.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  ReturnGate gate;
  Guard g(world.lock);
  const std::string limit = milliseconds == INFINITE ? "INFINITE" : std::to_string(milliseconds);
  const std::uint64_t limit_us = std::uint64_t{milliseconds} * 1000;
  for (Thread& thread : world.threads) {
    if (object != &thread) continue;
    LOG("WaitForSingleObject thread " + limit);
    if (!thread.handle_open) {
      LOG("MISUSE WaitForSingleObject on a thread handle already closed");
      last_error = ERROR_INVALID_HANDLE;
      return WAIT_FAILED;
    }
    if (milliseconds == INFINITE) {
      // The wait releases world.lock, without which the awaited thread could not make its calls or
      // mark itself done.
      world.changed.wait(g, [&thread] { return thread.done; });
      return WAIT_OBJECT_0;
    }
    // A thread about to end is given a moment of real time to do so, so
    // that a program polling it with a time-out sees it end as on Windows
    // rather than racing its start-up; one still running then costs the
    // wait's whole time-out, in virtual time.
    if (world.changed.wait_for(g, std::chrono::milliseconds(200),
                               [&thread] { return thread.done; })) {
      return WAIT_OBJECT_0;
    }
    world.now_us += limit_us;
    return WAIT_TIMEOUT;
  }
  if (Mutex* mutex = MutexOf(object)) {
    LOG("WaitForSingleObject " + mutex->name + " " + limit);
    SettleElsewhere(mutex);
    // Free or abandoned, it is taken at once; TakeMutex tells the two apart in its result.
    if (!mutex->owned) return TakeMutex(mutex);
    // The owning thread may take its mutex again. Each such wait needs its own ReleaseMutex.
    if (!mutex->elsewhere && mutex->owner == std::this_thread::get_id()) {
      ++mutex->count;
      return WAIT_OBJECT_0;
    }
    // Another process will let go within the limit, so the clock jumps to that moment. With a
    // release due at 300 ms and the clock at 0, a limit of 500 ms acquires it at 300 ms, while a
    // limit of 200 ms times out at 200 ms.
    if (mutex->elsewhere && mutex->elsewhere_until_us != fake::kForever &&
        (milliseconds == INFINITE || mutex->elsewhere_until_us <= world.now_us + limit_us)) {
      world.now_us = std::max(world.now_us, mutex->elsewhere_until_us);
      SettleElsewhere(mutex);
      return TakeMutex(mutex);
    }
    // Reached when the mutex is held elsewhere for ever or by another thread of this process. It
    // is logged as a HANG and fails, so the test ends instead of blocking.
    if (milliseconds == INFINITE) {
      LOG("HANG WaitForSingleObject waits for ever for " + mutex->name);
      last_error = ERROR_INVALID_HANDLE;
      return WAIT_FAILED;
    }
    world.now_us += limit_us;
    return WAIT_TIMEOUT;
  }
  for (Event& event : world.events) {
    if (object != &event) continue;
    LOG("WaitForSingleObject event " + limit);
    if (!event.open) {
      LOG("MISUSE WaitForSingleObject on an event already closed");
      last_error = ERROR_INVALID_HANDLE;
      return WAIT_FAILED;
    }
    if (milliseconds != INFINITE) {
      // As for a thread: a moment of real time, then the whole time-out.
      if (world.changed.wait_for(g, std::chrono::milliseconds(200),
                                 [&event] { return event.set; })) {
        return WAIT_OBJECT_0;
      }
      world.now_us += limit_us;
      return WAIT_TIMEOUT;
    }
    // A thread waiting here for ever ends when it is terminated or when JoinThreads runs. In those
    // cases the event is still unset, and the thread dies by ProcessExit instead of returning.
    world.changed.wait(
        g, [&event] { return event.set || ThisThreadTerminated() || world.ending_waits; });
    // Never set: the thread waits until the process ends, which ends it here.
    if (!event.set) throw fake::ProcessExit{};
    return WAIT_OBJECT_0;
  }
  LOG("WaitForSingleObject ? " + limit);
  last_error = ERROR_INVALID_HANDLE;
  return WAIT_FAILED;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name) {
  ReturnGate gate;
  Guard g(world.lock);
  const std::string text = name == nullptr ? "(unnamed)" : name;
  std::string descriptor;
  if (security != nullptr && security->nLength != sizeof(SECURITY_ATTRIBUTES)) {
    LOG("MISUSE CreateMutexA with a SECURITY_ATTRIBUTES of the wrong nLength");
  }
  if (security != nullptr && security->lpSecurityDescriptor != nullptr) {
    descriptor = DescriptorText(security->lpSecurityDescriptor);
  }
  // Stored before any refusal below, so LastMutexDescriptor also describes a call that failed.
  world.last_mutex_descriptor = descriptor;
  LOG("CreateMutexA " + text + " security=" + (security ? "set" : "null") +
      " owner=" + std::to_string(initial_owner));
  if (descriptor.rfind("MISUSE", 0) == 0) LOG(descriptor);
  if (NamespaceRefused(text)) {
    last_error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  Mutex* mutex = FindMutex(text);
  if (mutex == nullptr) {
    // A low-integrity program may make no new object in the namespace.
    if (world.integrity == fake::Integrity::kLow) {
      last_error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    // Applies to new mutexes only. "S:" shows a SACL in the text DescriptorText wrote, where SIDs
    // begin with "S-" and do not match.
    if (world.pre_vista && descriptor.find("S:") != std::string::npos) {
      last_error = world.label_refused_with;
      return nullptr;
    }
    mutex = FindOrMakeMutex(text);
    // The label must match this text exactly: flags 0, mask 1 and the SID S-1-16-4096. Any other
    // form leaves the mutex closed to low-integrity processes. The descriptor of an already
    // existing mutex is not changed.
    mutex->low_label = descriptor.find("(ML;0;0x00000001;;;S-1-16-4096)") != std::string::npos;
  } else if (!Granted(*mutex, MUTEX_ALL_ACCESS)) {
    // An existing mutex is opened with full access, or not at all.
    last_error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  HANDLE handle = NewMutexHandle(mutex);
  // If someone else owns it, the call still succeeds and returns a handle, without ownership.
  if (initial_owner && !mutex->owned) TakeMutex(mutex);
  return handle;
}

// Opens without creating, and keeps two failures apart: ERROR_FILE_NOT_FOUND if no such mutex
// exists, ERROR_ACCESS_DENIED if the namespace or the mutex refuses.
HANDLE WINAPI OpenMutexA(DWORD access, BOOL inherit, LPCSTR name) {
  ReturnGate gate;
  Guard g(world.lock);
  const std::string text = name == nullptr ? "(unnamed)" : name;
  LOG("OpenMutexA " + text + " access=" + std::to_string(access) +
      " inherit=" + std::to_string(inherit));
  if (NamespaceRefused(text)) {
    last_error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  Mutex* mutex = FindMutex(text);
  if (mutex == nullptr) {
    last_error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (!Granted(*mutex, access)) {
    last_error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return NewMutexHandle(mutex);
}

BOOL WINAPI ReleaseMutex(HANDLE object) {
  ReturnGate gate;
  Guard g(world.lock);
  Mutex* mutex = MutexOf(object);
  LOG("ReleaseMutex " + (mutex ? mutex->name : std::string("?")));
  if (mutex == nullptr || !mutex->owned || mutex->elsewhere ||
      mutex->owner != std::this_thread::get_id()) {
    LOG("MISUSE ReleaseMutex of a mutex this thread does not own");
    last_error = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  // Released for others only when each wait by the owner has been matched: after two waits, the
  // first release leaves it owned.
  if (--mutex->count == 0) mutex->owned = false;
  return TRUE;
}

// Sections the library initialised, entered and deleted, so that misuse the
// platform leaves undefined shows in the log.
void WINAPI InitializeCriticalSection(CRITICAL_SECTION* section) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("InitializeCriticalSection");
  // Keyed by the section's address; initialising again starts its record afresh.
  world.sections[section] = Section{true, 0};
}
void WINAPI DeleteCriticalSection(CRITICAL_SECTION* section) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("DeleteCriticalSection");
  Section& state = world.sections[section];
  if (!state.initialised) LOG("MISUSE DeleteCriticalSection of a section not initialised");
  if (state.held > 0) LOG("MISUSE DeleteCriticalSection of a section that is held");
  state.initialised = false;
}
void WINAPI EnterCriticalSection(CRITICAL_SECTION* section) {
  {
    // The lock is given up before the section itself is waited for. Holding it there would
    // deadlock, because the section's owner needs world.lock to leave. Entering and leaving are
    // logged only as misuse, so they do not shift the call numbering.
    Guard g(world.lock);
    if (!world.sections[section].initialised) {
      LOG("MISUSE EnterCriticalSection of a section not initialised");
    }
  }
  section->lock.lock();
  Guard g(world.lock);
  ++world.sections[section].held;
}
void WINAPI LeaveCriticalSection(CRITICAL_SECTION* section) {
  {
    Guard g(world.lock);
    // Lowered before the real unlock, while this thread still owns the section; afterwards another
    // thread may enter and raise the count.
    --world.sections[section].held;
  }
  section->lock.unlock();
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR /*module_name*/, HMODULE* module) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("GetModuleHandleExA flags=" + std::to_string(flags));
  if (world.fail_get_module_handle) {
    *module = nullptr;
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  // Each successful call adds a reference, whatever flags were given, so each has to be balanced
  // by a FreeLibrary or FreeLibraryAndExitThread.
  ++world.module_references;
  *module = fake::Module();
  return TRUE;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  ReturnGate gate;
  Guard g(world.lock);
  if (module == WinmmModule()) {
    LOG("FreeLibrary winmm");
    if (world.winmm_references == 0) {
      LOG("MISUSE FreeLibrary of winmm, not loaded");
      return FALSE;
    }
    // Drops the reference but not winmm_mappings, so the handles OpenHandles counts for winmm
    // remain.
    --world.winmm_references;
    return TRUE;
  }
  LOG("FreeLibrary");
  if (module != fake::Module() || world.module_references == 0) {
    LOG("MISUSE FreeLibrary of a module not held");
    last_error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  --world.module_references;
  return TRUE;
}

void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD exit_code) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("FreeLibraryAndExitThread code=" + std::to_string(exit_code));
  // Returns to its caller, unlike the platform's call, so the thread ends when its start routine
  // returns.
  if (module == fake::Module()) --world.module_references;
}

int WINAPI wsprintfA(LPSTR out, LPCSTR format, int value) {
  // The platform's limit for this call's output.
  constexpr std::size_t kMaxOutputBytes = 1025;
  return std::snprintf(out, kMaxOutputBytes, format, value);
}

void WINAPI SetLastError(DWORD error) {
  last_error = error;
}

DWORD WINAPI GetTickCount() {
  ReturnGate gate;
  Guard g(world.lock);
  // Rounds down to the last whole tick before converting: at 40 ms, two ticks have passed, which
  // is 31250 us and reads as 31. The conversion to DWORD wraps around as the platform's counter
  // does.
  if (world.coarse_tick_count) return static_cast<DWORD>(world.now_us / kTickUs * kTickUs / 1000);
  return static_cast<DWORD>(NowMsLocked());
}

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD process_id) {
  ReturnGate gate;
  Guard g(world.lock);
  Snapshot snapshot;
  // The failure count drops only while positive, so -1 keeps failing, and at 0 snapshots work
  // again.
  if ((flags & TH32CS_SNAPPROCESS) && world.process_snapshot_error != 0 &&
      world.process_snapshot_failures != 0) {
    if (world.process_snapshot_failures > 0) --world.process_snapshot_failures;
    last_error = world.process_snapshot_error;
    return INVALID_HANDLE_VALUE;
  }
  if (flags & TH32CS_SNAPPROCESS) {
    world.snapshots.push_back(snapshot);
    return &world.snapshots.back();
  }
  for (fake::Process& process : world.processes) {
    if (process.id != process_id) continue;
    // Each process has its own count of refusals, negative for ever, so a caller that retries can
    // be made to succeed after a given number of attempts.
    if (process.refuses_with != 0 && process.refusals != 0) {
      if (process.refusals > 0) --process.refusals;
      last_error = process.refuses_with;
      return INVALID_HANDLE_VALUE;
    }
    snapshot.of_modules = true;
    snapshot.process_id = process_id;
    world.snapshots.push_back(snapshot);
    return &world.snapshots.back();
  }
  last_error = ERROR_INVALID_PARAMETER;
  return INVALID_HANDLE_VALUE;
}

// The caller holds world.lock. A closed snapshot, or one of the other kind, is refused, so a
// module call cannot walk a process list.
Snapshot* SnapshotOf(HANDLE handle, bool of_modules) {
  for (Snapshot& snapshot : world.snapshots) {
    if (handle == &snapshot && snapshot.open && snapshot.of_modules == of_modules) return &snapshot;
  }
  LOG("MISUSE a snapshot call on a handle that is no such snapshot");
  return nullptr;
}

void CopyText(char* into, std::size_t size, const std::string& text) {
  // Cuts the text so that it always fits with its zero: in a field of 8, "abcdefgh" becomes
  // "abcdefg". The size must be at least 1.
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(into, text.data(), length);
  into[length] = '\0';
}

// Serves both Process32First and Process32Next; first merely rewinds. With two processes set,
// calls give those two, then this process, then ERROR_NO_MORE_FILES. The snapshot holds a position
// and not a copy, so SetProcesses during a walk changes what follows.
BOOL NextProcess(HANDLE handle, PROCESSENTRY32* entry, bool first) {
  Guard g(world.lock);
  Snapshot* snapshot = SnapshotOf(handle, false);
  if (snapshot == nullptr) return FALSE;
  if (entry->dwSize != sizeof(PROCESSENTRY32)) LOG("MISUSE PROCESSENTRY32 without its dwSize");
  if (first) snapshot->next = 0;
  // The snapshot lists this process too, after the others.
  const std::size_t count = world.processes.size() + 1;
  if (snapshot->next >= count) {
    last_error = ERROR_NO_MORE_FILES;
    return FALSE;
  }
  const std::size_t at = snapshot->next++;
  const bool own = at == world.processes.size();
  entry->th32ProcessID = own ? fake::kOwnProcessId : world.processes[at].id;
  CopyText(entry->szExeFile, sizeof entry->szExeFile,
           own ? "tavrin-probe.exe" : world.processes[at].program);
  return TRUE;
}

BOOL NextModule(HANDLE handle, MODULEENTRY32* entry, bool first) {
  Guard g(world.lock);
  Snapshot* snapshot = SnapshotOf(handle, true);
  if (snapshot == nullptr) return FALSE;
  if (entry->dwSize != sizeof(MODULEENTRY32)) LOG("MISUSE MODULEENTRY32 without its dwSize");
  if (first) snapshot->next = 0;
  for (const fake::Process& process : world.processes) {
    if (process.id != snapshot->process_id) continue;
    if (snapshot->next >= process.modules.size()) break;
    const std::string& path = process.modules[snapshot->next++];
    CopyText(entry->szExePath, sizeof entry->szExePath, path);
    // The module name is what follows the last backslash. Without one, find_last_of returns npos,
    // and adding 1 wraps to 0, which gives the whole path.
    CopyText(entry->szModule, sizeof entry->szModule, path.substr(path.find_last_of('\\') + 1));
    entry->th32ProcessID = process.id;
    return TRUE;
  }
  last_error = ERROR_NO_MORE_FILES;
  return FALSE;
}

BOOL WINAPI Process32First(HANDLE snapshot, PROCESSENTRY32* entry) {
  return NextProcess(snapshot, entry, true);
}
BOOL WINAPI Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) {
  return NextProcess(snapshot, entry, false);
}
BOOL WINAPI Module32First(HANDLE snapshot, MODULEENTRY32* entry) {
  return NextModule(snapshot, entry, true);
}
BOOL WINAPI Module32Next(HANDLE snapshot, MODULEENTRY32* entry) {
  return NextModule(snapshot, entry, false);
}

HANDLE WINAPI GetCurrentProcess() {
  // The platform's pseudo-handle for the calling process.
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}

DWORD WINAPI GetCurrentProcessId() {
  return fake::kOwnProcessId;
}

// Finds only processes set by SetProcesses; another id gives ERROR_INVALID_PARAMETER. It logs
// nothing, but its handles are counted by OpenProcessHandles until closed.
HANDLE WINAPI OpenProcess(DWORD access, BOOL /*inherit*/, DWORD process_id) {
  ReturnGate gate;
  Guard g(world.lock);
  // PROCESS_QUERY_LIMITED_INFORMATION, which Windows before Vista refuses
  // as an access it does not know.
  if (world.pre_vista && (access & 0x1000) != 0) {
    last_error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  for (const fake::Process& process : world.processes) {
    if (process.id != process_id) continue;
    world.process_handles.push_back({process_id, true});
    return &world.process_handles.back();
  }
  last_error = ERROR_INVALID_PARAMETER;
  return nullptr;
}

BOOL WINAPI IsWow64Process(HANDLE process, BOOL* wow64) {
  ReturnGate gate;
  Guard g(world.lock);
  // Another process, opened: a 32-bit one on 64-bit Windows runs under
  // WOW64, a 64-bit one does not.
  for (const ProcessHandle& h : world.process_handles) {
    if (process != &h) continue;
    for (const fake::Process& other : world.processes) {
      // On 64-bit Windows a 32-bit process gives TRUE and a 64-bit one FALSE; without world.wow64
      // both give FALSE. A handle not from OpenProcess, such as the pseudo-handle, is answered for
      // this process below.
      if (other.id == h.id) *wow64 = world.wow64 && !other.sixty_four_bit ? TRUE : FALSE;
    }
    return TRUE;
  }
  *wow64 = world.wow64 ? TRUE : FALSE;
  return TRUE;
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("GetSystemDirectoryA size=" + std::to_string(size));
  if (world.winmm_fault == fake::WinmmFault::kNoSystemDirectory) {
    last_error = ERROR_GEN_FAILURE;
    return 0;
  }
  const std::string& directory = world.system_directory;
  // As documented: the length without the zero, or the size needed with it.
  if (directory.size() + 1 > size) return static_cast<UINT>(directory.size() + 1);
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return static_cast<UINT>(directory.size());
}

HMODULE WINAPI GetModuleHandleA(LPCSTR module_name) {
  ReturnGate gate;
  Guard g(world.lock);
  const std::string name = module_name == nullptr ? "(null)" : module_name;
  LOG("GetModuleHandleA " + name);
  if (name == "kernel32.dll") return Kernel32Module();
  last_error = ERROR_MOD_NOT_FOUND;
  return nullptr;
}

namespace {

// Shared by both load calls, which hold world.lock. The path must equal the system directory plus
// \winmm.dll character for character, so a bare file name or different case is not found.
HMODULE LoadWinmmLocked(const std::string& file) {
  if (file.size() >= MAX_PATH) LOG("MISUSE a path of MAX_PATH characters or more");
  if (file != world.system_directory + "\\winmm.dll" ||
      world.winmm_fault == fake::WinmmFault::kNoWinmm) {
    last_error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // Only the first reference maps the module; further loads just raise the count.
  if (world.winmm_references++ == 0) ++world.winmm_mappings;
  return WinmmModule();
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR file) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("LoadLibraryA " + std::string(file));
  return LoadWinmmLocked(file);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR file, HANDLE reserved, DWORD flags) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("LoadLibraryExA " + std::string(file) + " flags=" + std::to_string(flags));
  if (reserved != nullptr) LOG("MISUSE LoadLibraryExA with its reserved handle set");
  // Without AddDllDirectory, Windows does not know the search flags.
  if ((flags & LOAD_LIBRARY_SEARCH_SYSTEM32) &&
      world.winmm_fault == fake::WinmmFault::kNoSearchFlags) {
    LOG("MISUSE LoadLibraryExA with a search flag this Windows does not know");
    last_error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  return LoadWinmmLocked(file);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  ReturnGate gate;
  Guard g(world.lock);
  LOG("GetProcAddress " + std::string(name));
  const std::string entry = name;
  void (*address)() = nullptr;
  if (module == Kernel32Module()) {
    // A caller asks for this entry to learn whether the search flags are known. Its absence goes
    // with LoadLibraryExA refusing those flags, so both follow the same fault.
    if (entry == "AddDllDirectory" && world.winmm_fault != fake::WinmmFault::kNoSearchFlags) {
      address = &AddDllDirectoryEntry;
    }
    if (address == nullptr) last_error = ERROR_PROC_NOT_FOUND;
    return reinterpret_cast<FARPROC>(address);
  }
  // winmm's entries can be looked up only while it is loaded; kernel32 above needs no reference.
  if (module != WinmmModule() || world.winmm_references == 0) {
    LOG("MISUSE GetProcAddress in a module not loaded");
    last_error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (entry == "timeBeginPeriod") address = reinterpret_cast<void (*)()>(&TimeBeginPeriod);
  // This fault leaves timeBeginPeriod available and takes away its counterpart, so a caller should
  // look up both before it starts a period.
  if (entry == "timeEndPeriod" && world.winmm_fault != fake::WinmmFault::kNoTimeEndPeriod) {
    address = reinterpret_cast<void (*)()>(&TimeEndPeriod);
  }
  if (address == nullptr) last_error = ERROR_PROC_NOT_FOUND;
  return reinterpret_cast<FARPROC>(address);
}

DWORD WINAPI QueryDosDeviceA(LPCSTR device, LPSTR target, DWORD size) {
  ReturnGate gate;
  Guard g(world.lock);
  // Only the listing of all names is simulated; asking for a single device is answered as not
  // found.
  if (device != nullptr) {
    last_error = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  // Every name, each ended by a zero, and one more zero after the last.
  std::string names;
  // For COM1 and COM3 the result is 5 + 5 + 1 = 11 bytes. With no devices it is the closing zero
  // alone, and the call returns 1. A buffer too small gets nothing.
  for (const std::string& name : world.dos_devices) names += name + '\0';
  names += '\0';
  if (names.size() > size) {
    last_error = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(target, names.data(), names.size());
  return static_cast<DWORD>(names.size());
}

// System messages as a Windows of the user's language has them: language
// 0 is the user's, US English is there unless that Windows lacks it.
DWORD WINAPI FormatMessageA(DWORD /*flags*/, LPCVOID /*source*/, DWORD message, DWORD language,
                            LPSTR buffer, DWORD size, va_list* /*arguments*/) {
  constexpr DWORD kEnglishUs = 0x0409, kResourceLanguageNotFound = 1815;
  bool german = false;
  {
    Guard g(world.lock);
    // German text is given only for language 0 on a German system; asking for a language by number
    // gives the English form.
    german = language == 0 ? world.german_user : false;
    if (language == kEnglishUs && !world.english_messages) {
      last_error = kResourceLanguageNotFound;
      return 0;
    }
  }
  const std::string text =
      (german ? "Systemmeldung " : "system message ") + std::to_string(message) + "\r\n";
  if (size == 0) return 0;
  // The text is cut to leave room for its zero, and the length returned does not count that zero.
  // Message 5 in English is 18 characters, line end included.
  const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

// One mutex stands for the processor's atomic operations; that is enough for
// the double, whose callers are a handful of threads.
namespace {
// Taken and released before world.lock is asked for, so the two are not held together and cannot
// deadlock.
std::mutex interlocked_lock;
}

// Logged, so that a test can tell one atomic claim from a plain load and
// store, which would not appear here at all.
LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  LONG old = 0;
  {
    // Reading, comparing and storing happen under one lock, so of several threads trying to claim
    // the same value exactly one sees the old value equal to its comparand. The log's "was" shows
    // which one it was.
    std::lock_guard<std::mutex> atomic(interlocked_lock);
    old = *target;
    if (old == comparand) *target = exchange;
  }
  Guard g(world.lock);
  LOG("InterlockedCompareExchange exchange=" + std::to_string(exchange) +
      " comparand=" + std::to_string(comparand) + " was=" + std::to_string(old));
  return old;
}

LPVOID WINAPI InterlockedCompareExchangePointer(LPVOID volatile* target, LPVOID exchange,
                                                LPVOID comparand) {
  LPVOID old = nullptr;
  {
    std::lock_guard<std::mutex> atomic(interlocked_lock);
    old = *target;
    if (old == comparand) *target = exchange;
  }
  // The exchange is already done when the line is logged, so a process ended at this line leaves
  // the new value in place.
  Guard g(world.lock);
  LOG("InterlockedCompareExchangePointer exchange=" + WordText(exchange) +
      " comparand=" + WordText(comparand) + " was=" + WordText(old));
  return old;
}

// Stores without comparing and returns what was there, so the caller takes over the old pointer
// and no other exchange can get the same one from this store.
LPVOID WINAPI InterlockedExchangePointer(LPVOID volatile* target, LPVOID value) {
  LPVOID old = nullptr;
  {
    std::lock_guard<std::mutex> atomic(interlocked_lock);
    old = *target;
    *target = value;
  }
  Guard g(world.lock);
  LOG("InterlockedExchangePointer value=" + WordText(value) + " was=" + WordText(old));
  return old;
}

}  // namespace win
