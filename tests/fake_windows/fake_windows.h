// Test double behind the host build's Windows layer.
//
// Simulates COM1 to COM9 (absent, busy, or attached to a scripted device),
// threads, named mutexes (which other processes may hold), the loader's
// module references, winmm's timer resolution and a virtual clock: Sleep
// advances the clock instead of waiting, by whole timer ticks of 15.625 ms
// unless a 1 ms resolution is in force, a timed wait that runs out advances
// it by the whole time-out, and a device's reply bytes become visible in the
// input queue at their virtual arrival time. Any platform call the library
// depends on can be made to fail, and the process can be made to end at any
// call. Every call is logged, so tests can assert the exact order of what
// the library did.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

inline constexpr int kPortCount = 9;

// A scripted answer to one command.
struct Reply {
  std::string text;
  std::uint64_t delay_ms = 0;     // from the end of the command to the first byte
  std::uint64_t per_byte_ms = 0;  // between consecutive bytes
};

struct Device {
  std::map<std::string, Reply> replies;  // keyed by the exact bytes written
  bool echo = false;                     // sends each command back before the reply
};

// A modem that answers all three commands and identifies itself as identity.
Device Modem(const std::string& identity);

// How a WriteFile or ReadFile call on a port behaves. A pending call reports
// ERROR_IO_PENDING, then ERROR_IO_INCOMPLETE from GetOverlappedResult
// incomplete_waits times, then success or failed_with. A write that never
// completes is one held back by flow control on a port without write
// time-outs: a waiting GetOverlappedResult on it would block for ever, so the
// double logs "HANG" and fails the wait instead of hanging the test.
struct Transfer {
  enum Kind { kImmediate, kFailAtOnce, kPending, kNeverCompletes } kind = kImmediate;
  int incomplete_waits = 0;
  DWORD failed_with = 0;     // 0: the pending call completes
  DWORD extra_reported = 0;  // a read reports this many bytes more than it stored
};

struct LineState {
  DCB dcb;
  COMMTIMEOUTS timeouts;
};

// The settings every simulated port starts with: different from the probe's
// in every field the probe sets, the write time-outs included (none).
LineState InitialLineState();

// Forgets all ports, faults, logs and threads, and sets the clock to 0.
void Reset();

void SetAbsent(int port);
void SetBusy(int port);
void Attach(int port, Device device);

// The nth (0-based) WriteFile or ReadFile call on the port behaves as given.
void ScriptWrite(int port, int call, Transfer transfer);
void ScriptRead(int port, int call, Transfer transfer);

// ClearCommError reports these line errors (CE_FRAME, CE_RXPARITY,
// CE_BREAK) on the port from its first write on, as a port at another
// speed than its device's does.
void ReportLineErrors(int port, DWORD errors);

// The settings calls of a port that can be made to fail, every time they
// are called on it.
enum class SettingsCall { kGetCommState, kSetCommState, kGetCommTimeouts, kSetCommTimeouts };
void FailSettingsCall(int port, SettingsCall call);
// Fails only the nth (0-based) such call on the port: 1 for SetCommState or
// SetCommTimeouts is the one that puts the found settings back.
void FailSettingsCallOnce(int port, SettingsCall call, int nth);

void FailCreateThread();
void FailGetModuleHandleEx();

// Replaces the settings a port starts with.
void SetLine(int port, LineState line);

// The port is held open by another program until a virtual time: opens
// before then fail with ERROR_ACCESS_DENIED, as a busy port's do.
void SetBusyUntil(int port, std::uint64_t until_ms);

// ClearCommError reports extra bytes more in the input queue than have
// arrived, as some USB serial drivers do around a surprise removal. A read
// asking for more than has arrived then waits as the port's read time-outs
// say: with ReadIntervalTimeout MAXDWORD and both read totals 0 it returns
// at once with what has arrived; with both totals 0 otherwise it never
// completes, and a waiting GetOverlappedResult on it is logged as "HANG"
// and fails instead of hanging the test; with a total, it completes with
// what has arrived.
void OverReportInput(int port, DWORD extra);

// Bytes that reach the port at a virtual time, whatever was sent: a
// device's unsolicited RING, or the late reply to another program's command.
void ArriveAt(int port, const std::string& text, std::uint64_t at_ms);

// Named mutexes. Another process can hold one until a virtual time (then
// releases it), or die holding it, which abandons it at that time.
//
// What a mutex made elsewhere lets this process do, as its descriptor and
// integrity label decide:
// - kFull: anything (made by this user's program, or with no descriptor
//   by an old copy of the library of this user);
// - kWaitOnly: SYNCHRONIZE | MUTEX_MODIFY_STATE, label Low (made by this
//   library's descriptor in another user's program or a service), so
//   CreateMutexA is refused and OpenMutexA with those rights granted;
// - kNothing: no access, label Medium (the default descriptor of another
//   user's program or a service).
enum class MutexAccess { kFull, kWaitOnly, kNothing };
inline constexpr std::uint64_t kForever = ~std::uint64_t{0};
void HoldMutexElsewhere(const std::string& name, std::uint64_t until_ms = kForever,
                        bool dies = false, MutexAccess access = MutexAccess::kFull);
// CreateMutexA and OpenMutexA fail with ERROR_ACCESS_DENIED for names with
// this prefix.
void FailMutexNamespace(const std::string& prefix);
bool MutexHeld(const std::string& name);  // by anybody, here or elsewhere
int MutexesOwnedHere();                   // by a thread of this process
int OpenMutexHandles();
// The descriptor CreateMutexA was last given, in the platform's descriptor
// language ("" for none): "D:(A;;0x00100001;;;S-1-1-0)...S:(ML;;0x1;;;S-1-16-4096)".
std::string LastMutexDescriptor();

// Windows XP or Server 2003: a new object's descriptor with a SACL (the
// integrity label among them) needs SeSecurityPrivilege, which no scan
// holds, so CreateMutexA that makes a mutex with one fails with
// ERROR_PRIVILEGE_NOT_HELD, or with the error given (ERROR_INVALID_ACL,
// for a label ACE of a type it does not know). An existing mutex is opened
// whatever the descriptor says, as there.
// Also: OpenProcess refuses PROCESS_QUERY_LIMITED_INFORMATION, which
// Windows before Vista does not know, with ERROR_ACCESS_DENIED.
void SetPreVistaWindows(bool pre_vista, DWORD label_refused_with = ERROR_PRIVILEGE_NOT_HELD);
// Handles OpenProcess gave out and CloseHandle has not closed.
int OpenProcessHandles();

// This process's integrity level. Below a mutex's label, the double refuses
// it SYNCHRONIZE | MUTEX_MODIFY_STATE, as the label's no-write-up policy
// does; a mutex without a label counts as Medium.
enum class Integrity { kLow, kMedium };
void SetIntegrity(Integrity level);

// winmm.dll, loaded from the system folder for its timer resolution. Like
// Wine's, each time winmm is mapped into the process (its references going
// from 0 to 1) its start-up leaves kWinmmStartupHandles handles open for
// the life of the process.
inline constexpr const char* kSystemDirectory = "C:\\windows\\system32";
inline constexpr int kWinmmStartupHandles = 12;
enum class WinmmFault {
  kNone,
  kNoSystemDirectory,
  kNoWinmm,
  kNoTimeEndPeriod,
  kPeriodRefused,
  kNoSearchFlags,  // an older Windows: kernel32 lacks AddDllDirectory
};
void FailWinmm(WinmmFault fault);
// Replaces the system folder's path, of any length up to MAX_PATH - 1.
void SetSystemDirectory(const std::string& path);
int TimerPeriodsInForce();  // timeBeginPeriod calls not yet ended
int WinmmReferences();      // loads of winmm not yet freed
int WinmmMappings();        // times winmm was mapped into the process

// Every handle the process holds, whatever its kind: ports, mutexes,
// threads, snapshots and what winmm's start-up left open.
int OpenHandles();
// Critical sections initialised and not deleted: each holds memory of the
// process's heap on Windows.
int LiveCriticalSections();

// The process ends at the first call whose log line starts with prefix:
// that call throws ProcessExit, as if the thread making it were killed
// there, and mutexes it owned are abandoned. The thread's own code after
// the call never runs; a test then plays the loader's exit notification.
struct ProcessExit {};
void ExitProcessAt(const std::string& prefix);
// The same at the nth (0-based) line of the log since Reset, whatever its
// call.
void ExitProcessAtCall(int nth);
// The process ends just after the call whose log line starts with prefix
// has had its effect (a port closed, a setting written), before the call
// returns to the library.
void ExitProcessAfter(const std::string& prefix);

// Other processes running on the machine, for the process snapshots: each
// with its program, its loaded modules by full path, the error a snapshot
// of its modules fails with (0: none; ERROR_INVALID_PARAMETER is what
// Windows answers for a process that has ended since the process list was
// taken) and how many times it fails so (-1: every time), and whether it
// is a 64-bit program (which, on 64-bit Windows, IsWow64Process tells
// apart: a 32-bit one runs under WOW64).
struct Process {
  DWORD id;
  std::string program;
  std::vector<std::string> modules;
  DWORD refuses_with = 0;
  int refusals = -1;
  bool sixty_four_bit = false;
};
inline constexpr DWORD kOwnProcessId = 4242;
void SetProcesses(std::vector<Process> processes);
void SetWow64(bool wow64);  // this process is a 32-bit one on 64-bit Windows
// The snapshot of the processes fails with this error (0: it works), the
// given number of times (-1: every time).
void FailProcessSnapshot(DWORD error, int times = -1);

// The names QueryDosDeviceA lists (the ports above are opened by name
// whatever this says).
void SetDosDevices(std::vector<std::string> names);
// A German user's Windows: system messages in the user's language are
// German, and FormatMessage in US English fails unless english_messages_too.
void SetGermanWindows(bool english_messages_too);

std::uint64_t NowMs();
// Moves the virtual clock on, as time passing between two calls would.
void AdvanceClock(std::uint64_t ms);
// GetTickCount moves in steps of one timer tick (15.625 ms), as on
// Windows, instead of by the millisecond.
void SetCoarseTickCount(bool coarse);
void SetCallLog(bool enabled);  // on after Reset
std::vector<std::string> Calls();
// The log without Sleep, ClearCommError, ReadFile and GetOverlappedResult
// lines: the skeleton of what happened to the ports. Calls the platform
// would refuse or misread are logged as "MISUSE ..." and kept here.
std::vector<std::string> PortCalls();

std::string Written(int port);                  // every byte written to the port
std::vector<LineState> LineAtWrites(int port);  // settings in force at each write
LineState Line(int port);                       // the port's settings now
bool IsOpen(int port);
int OpenCount(int port);   // successful CreateFileA calls
int MaxPortsOpenAtOnce();  // over all ports since Reset: 1 for one scan at a time

// While held, Sleep blocks the sleeping thread (in real time) until released:
// a way to keep a background scan running while a test acts.
void HoldSleeps();
void ReleaseSleeps();
// Holds every Sleep from the first call whose log line starts with prefix:
// a way to stop a probe at a chosen step of its dialogue.
void HoldSleepsAfter(const std::string& prefix);
int SleepersHeld();

// While held, SetCommState on the port blocks its caller (in real time)
// before it changes anything, as a driver that never returns would; the
// thread dies there if it is terminated or JoinThreads ends the process.
void HoldSetCommState(int port);
void ReleaseSetCommState();
int SetCommStateCallersHeld();

// While held, CreateThread blocks its caller (in real time) before it
// creates anything: two attach notifications can then meet at the check.
void HoldCreateThread();
void ReleaseCreateThread();
int CreateThreadCallersHeld();

// The loader lock: held while a test plays the loader and calls DllMain. A
// new thread takes it before running its start routine, as on Windows.
void LoaderLock();
void LoaderUnlock();

// The module handle the loader gave the library, and its reference count
// (1 while the library is loaded and nothing else holds it).
HMODULE Module();
int ModuleReferences();

// TerminateThread makes the thread die in the call it is waiting in, or at
// its next call, as if it were killed there (the fake cannot stop a thread
// between two of its own instructions); what it owned is abandoned.
int ThreadsCreated();
int OpenThreadHandles();  // thread handles CreateThread gave out, not closed
// Waits (in real time) for every thread the fake started to finish. A
// thread waiting for ever for an event, or held in SetCommState, is ended
// there, as the process's exit would end it.
void JoinThreads();

}  // namespace fake
