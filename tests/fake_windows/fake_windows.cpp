#include "fake_windows/fake_windows.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Arrival {
  char byte;
  std::uint64_t at_ms;
};

// What GetOverlappedResult will report for the transfer last left pending.
struct PendingTransfer {
  bool active = false;
  bool is_read = false;
  int incomplete_left = 0;
  DWORD failed_with = 0;
  DWORD count = 0;
  char* read_into = nullptr;
  bool never_completes = false;
};

struct Port {
  enum State { kAbsent, kBusy, kDevice } state = kAbsent;
  fake::Device device;
  bool open = false;
  int opens = 0;
  bool fail_settings[4] = {};  // indexed by fake::SettingsCall
  fake::LineState line = fake::InitialLineState();
  std::deque<Arrival> input;
  std::string written;
  std::vector<fake::LineState> at_writes;
  std::map<int, fake::Transfer> write_script;
  std::map<int, fake::Transfer> read_script;
  int writes = 0;
  int reads = 0;
  PendingTransfer pending;
};

struct Thread {
  std::thread runner;
  bool done = false;
};

struct World {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t now_ms = 0;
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
  int module_references = 1;
  int ports_open = 0;
  int max_ports_open = 0;
  std::vector<std::string> dos_devices;
};

World world;
std::mutex loader_lock;
thread_local DWORD last_error = 0;

using Guard = std::unique_lock<std::mutex>;

// A macro so that the line is not even built while logging is off: the
// fuzzer runs millions of calls.
#define LOG(line)                                       \
  do {                                                  \
    if (world.log_enabled) world.calls.push_back(line); \
  } while (0)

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

Port* OpenPort(HANDLE handle, int* index) {
  *index = PortIndex(handle);
  if (*index < 0 || !world.ports[*index].open) {
    last_error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return &world.ports[*index];
}

DWORD Available(const Port& port) {
  DWORD count = 0;
  for (const Arrival& a : port.input) {
    if (a.at_ms > world.now_ms) break;
    ++count;
  }
  return count;
}

DWORD TakeInput(Port* port, char* into, DWORD wanted) {
  const DWORD count = std::min(wanted, Available(*port));
  for (DWORD i = 0; i < count; ++i) {
    into[i] = port->input.front().byte;
    port->input.pop_front();
  }
  return count;
}

void Enqueue(Port* port, const std::string& text, std::uint64_t first_ms, std::uint64_t gap_ms) {
  // Bytes arrive in order: nothing overtakes what is already queued.
  std::uint64_t at = first_ms;
  if (!port->input.empty()) at = std::max(at, port->input.back().at_ms);
  for (char c : text) {
    port->input.push_back({c, at});
    at += gap_ms;
  }
}

void Deliver(Port* port, const std::string& command) {
  if (port->device.echo) Enqueue(port, command, world.now_ms, 0);
  auto reply = port->device.replies.find(command);
  if (reply == port->device.replies.end()) return;
  Enqueue(port, reply->second.text, world.now_ms + reply->second.delay_ms,
          reply->second.per_byte_ms);
}

fake::Transfer Scripted(const std::map<int, fake::Transfer>& script, int call) {
  auto found = script.find(call);
  return found == script.end() ? fake::Transfer{} : found->second;
}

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

bool Fails(const Port& port, fake::SettingsCall call) {
  return port.fail_settings[static_cast<int>(call)];
}

}  // namespace

namespace fake {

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
  state.timeouts = {50, 10, 500, 0, 0};
  return state;
}

void Reset() {
  JoinThreads();
  Guard g(world.lock);
  world.now_ms = 0;
  world.log_enabled = true;
  world.calls.clear();
  for (Port& port : world.ports) port = Port{};
  world.threads.clear();
  world.fail_create_thread = false;
  world.fail_get_module_handle = false;
  world.hold_create_thread = false;
  world.hold_sleeps = false;
  world.module_references = 1;
  world.ports_open = 0;
  world.max_ports_open = 0;
  world.dos_devices.clear();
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

int CreateThreadCallersHeld() {
  Guard g(world.lock);
  return world.create_thread_callers_held;
}

std::uint64_t NowMs() {
  Guard g(world.lock);
  return world.now_ms;
}

void SetCallLog(bool enabled) {
  Guard g(world.lock);
  world.log_enabled = enabled;
}

std::vector<std::string> Calls() {
  Guard g(world.lock);
  return world.calls;
}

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

void ReleaseSleeps() {
  Guard g(world.lock);
  world.hold_sleeps = false;
  world.changed.notify_all();
}

int SleepersHeld() {
  Guard g(world.lock);
  return world.sleepers_held;
}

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

int ThreadsCreated() {
  Guard g(world.lock);
  return static_cast<int>(world.threads.size());
}

void JoinThreads() {
  std::vector<std::thread*> runners;
  {
    Guard g(world.lock);
    for (Thread& t : world.threads) runners.push_back(&t.runner);
  }
  for (std::thread* runner : runners) {
    if (runner->joinable()) runner->join();
  }
}

}  // namespace fake

namespace win {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file) {
  Guard g(world.lock);
  LOG("CreateFileA " + std::string(name) + " access=" + std::to_string(access) +
      " share=" + std::to_string(share) + " security=" + (security ? "set" : "null") +
      " disposition=" + std::to_string(disposition) + " flags=" + std::to_string(flags) +
      " template=" + (template_file ? "set" : "null"));
  int index = -1;
  if (std::strlen(name) == 4 && std::strncmp(name, "COM", 3) == 0 && name[3] >= '1' &&
      name[3] <= '9') {
    index = name[3] - '1';
  }
  if (index < 0 || world.ports[index].state == Port::kAbsent) {
    last_error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  Port& port = world.ports[index];
  if (port.state == Port::kBusy || port.open) {
    last_error = ERROR_ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
  }
  port.open = true;
  ++port.opens;
  world.max_ports_open = std::max(world.max_ports_open, ++world.ports_open);
  return &port;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(object, &index);
  if (port == nullptr) {
    LOG("CloseHandle ?");
    return FALSE;
  }
  LOG("CloseHandle " + PortName(index));
  port->open = false;
  --world.ports_open;
  port->input.clear();  // closing a serial port purges what it had received
  port->pending = {};
  return TRUE;
}

BOOL WINAPI GetCommState(HANDLE file, DCB* dcb) {
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("GetCommState " + PortName(index) + " DCBlength=" + std::to_string(dcb->DCBlength));
  if (Fails(*port, fake::SettingsCall::kGetCommState)) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  *dcb = port->line.dcb;
  return TRUE;
}

BOOL WINAPI SetCommState(HANDLE file, DCB* dcb) {
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("SetCommState " + PortName(index));
  if (Fails(*port, fake::SettingsCall::kSetCommState)) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  port->line.dcb = *dcb;
  return TRUE;
}

BOOL WINAPI GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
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
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("SetCommTimeouts " + PortName(index));
  if (Fails(*port, fake::SettingsCall::kSetCommTimeouts)) {
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  port->line.timeouts = *timeouts;
  return TRUE;
}

BOOL WINAPI ClearCommError(HANDLE file, LPDWORD errors, COMSTAT* status) {
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  LOG("ClearCommError " + PortName(index));
  if (errors != nullptr) *errors = 0;
  if (status != nullptr) {
    *status = COMSTAT{};
    status->cbInQue = Available(*port);
  }
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD length, LPDWORD written,
                      OVERLAPPED* overlapped) {
  Guard g(world.lock);
  int index = 0;
  Port* port = OpenPort(file, &index);
  if (port == nullptr) return FALSE;
  const std::string bytes(static_cast<const char*>(buffer), length);
  LOG("WriteFile " + PortName(index) + " " + bytes);
  const fake::Transfer transfer = Scripted(port->write_script, port->writes++);
  if (overlapped == nullptr || overlapped->hEvent != nullptr) {
    LOG("MISUSE WriteFile without an overlapped record free of events");
  }
  if (transfer.kind == fake::Transfer::kFailAtOnce) {
    last_error = transfer.failed_with ? transfer.failed_with : ERROR_GEN_FAILURE;
    return FALSE;
  }
  port->written += bytes;
  port->at_writes.push_back(port->line);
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
  const DWORD count = TakeInput(port, into, length);
  if (read != nullptr) *read = count + transfer.extra_reported;
  return TRUE;
}

BOOL WINAPI GetOverlappedResult(HANDLE file, OVERLAPPED* /*overlapped*/, LPDWORD transferred,
                                BOOL wait) {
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
  if (pending.never_completes && wait) {
    LOG("HANG GetOverlappedResult " + PortName(index) + " waits for a write that never completes");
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
  if (pending.is_read) count = TakeInput(port, pending.read_into, pending.count);
  if (pending.failed_with != 0) {
    if (transferred != nullptr) *transferred = pending.is_read ? count : 0;
    last_error = pending.failed_with;
    return FALSE;
  }
  if (transferred != nullptr) *transferred = count;
  return TRUE;
}

DWORD WINAPI GetLastError() {
  return last_error;
}

void WINAPI Sleep(DWORD milliseconds) {
  Guard g(world.lock);
  LOG("Sleep " + std::to_string(milliseconds));
  if (world.hold_sleeps) {
    ++world.sleepers_held;
    world.changed.wait(g, [] { return !world.hold_sleeps; });
    --world.sleepers_held;
  }
  world.now_ms += milliseconds;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                           LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                           LPDWORD thread_id) {
  Guard g(world.lock);
  LOG("CreateThread security=" + std::string(security ? "set" : "null") +
      " stack=" + std::to_string(stack_size) + " parameter=" + (parameter ? "set" : "null") +
      " flags=" + std::to_string(flags));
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
  thread.runner = std::thread([&thread, start, parameter] {
    // A new thread runs its loader notifications first, under the loader lock.
    { std::lock_guard<std::mutex> loader(loader_lock); }
    start(parameter);
    Guard done(world.lock);
    thread.done = true;
    world.changed.notify_all();
  });
  return &thread;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  Guard g(world.lock);
  LOG("WaitForSingleObject");
  for (Thread& thread : world.threads) {
    if (object != &thread) continue;
    if (milliseconds == INFINITE) {
      world.changed.wait(g, [&thread] { return thread.done; });
      return WAIT_OBJECT_0;
    }
    return thread.done ? WAIT_OBJECT_0 : 0x102;  // WAIT_TIMEOUT
  }
  last_error = ERROR_INVALID_HANDLE;
  return WAIT_FAILED;
}

void WINAPI InitializeCriticalSection(CRITICAL_SECTION* /*section*/) {}
void WINAPI DeleteCriticalSection(CRITICAL_SECTION* /*section*/) {}
void WINAPI EnterCriticalSection(CRITICAL_SECTION* section) {
  section->lock.lock();
}
void WINAPI LeaveCriticalSection(CRITICAL_SECTION* section) {
  section->lock.unlock();
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR /*module_name*/, HMODULE* module) {
  Guard g(world.lock);
  LOG("GetModuleHandleExA flags=" + std::to_string(flags));
  if (world.fail_get_module_handle) {
    *module = nullptr;
    last_error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  ++world.module_references;
  *module = fake::Module();
  return TRUE;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  Guard g(world.lock);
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
  Guard g(world.lock);
  LOG("FreeLibraryAndExitThread code=" + std::to_string(exit_code));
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
  Guard g(world.lock);
  return static_cast<DWORD>(world.now_ms);
}

DWORD WINAPI QueryDosDeviceA(LPCSTR device, LPSTR target, DWORD size) {
  Guard g(world.lock);
  if (device != nullptr) {
    last_error = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  // Every name, each ended by a zero, and one more zero after the last.
  std::string names;
  for (const std::string& name : world.dos_devices) names += name + '\0';
  names += '\0';
  if (names.size() > size) {
    last_error = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(target, names.data(), names.size());
  return static_cast<DWORD>(names.size());
}

DWORD WINAPI FormatMessageA(DWORD /*flags*/, LPCVOID /*source*/, DWORD message, DWORD /*language*/,
                            LPSTR buffer, DWORD size, va_list* /*arguments*/) {
  const std::string text = "system message " + std::to_string(message) + "\r\n";
  if (size == 0) return 0;
  const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

// One mutex stands for the processor's atomic operations; that is enough for
// the double, whose callers are a handful of threads.
namespace {
std::mutex interlocked_lock;
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  std::lock_guard<std::mutex> g(interlocked_lock);
  const LONG old = *target;
  if (old == comparand) *target = exchange;
  return old;
}

LPVOID WINAPI InterlockedCompareExchangePointer(LPVOID volatile* target, LPVOID exchange,
                                                LPVOID comparand) {
  std::lock_guard<std::mutex> g(interlocked_lock);
  LPVOID old = *target;
  if (old == comparand) *target = exchange;
  return old;
}

LPVOID WINAPI InterlockedExchangePointer(LPVOID volatile* target, LPVOID value) {
  std::lock_guard<std::mutex> g(interlocked_lock);
  LPVOID old = *target;
  *target = value;
  return old;
}

}  // namespace win
