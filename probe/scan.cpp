#include "probe/scan.h"

#include <cstring>
#include <string_view>

#include "probe/device_list.h"
#include "probe/port_lock.h"
#include "probe/probed_port.h"
#include "probe/serial.h"
#include "probe/timer_resolution.h"

namespace {

constexpr std::string_view kDialogue[] = {"AT\r", "AT&F2\r", "ATI92\r"};
// The reply's last four characters are "OK" and the line ending after it.
constexpr std::size_t kOkEndingLength = 4;
constexpr std::size_t kPortNameBytes = 8;
static_assert(kPortNameBytes >= sizeof "COM9", "the port name buffer must hold COM9");
static_assert(kLastPort <= 9, "port names are one digit");
// The length the block is read with: the platform's DCB, 28 bytes on x86
// and on x64 alike (it holds no pointer).
static_assert(sizeof(DCB) == 28, "DCB must have the platform's 28-byte layout");

void ApplyLineSettings(DCB* dcb) {
  dcb->BaudRate = kBaudRate;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fBinary = 1;
  dcb->fParity = 0;
  dcb->fOutxCtsFlow = 1;
  dcb->fOutxDsrFlow = 1;
  dcb->fOutX = 0;
  dcb->fInX = 0;
}

// Takes the device through the dialogue. On success, reply holds its answer
// to the last command, the identification query.
bool RunDialogue(HANDLE port, char* reply) {
  for (std::string_view command : kDialogue) {
    if (!SendToPort(port, command.data(), static_cast<DWORD>(command.size()))) return false;
    ReadReply(port, reply, kReplyBytes);
    if (!EndsWithOk(reply)) return false;
  }
  return true;
}

}  // namespace

namespace {

// Ends a port's probe: the port is closed, then its lock given up, so that
// the next scan to take the lock finds the port as this one left it.
void ReleasePort(HANDLE port, HANDLE lock) {
  ForgetProbedPort();
  os::CloseHandle(port);
  UnlockPort(lock);
}

HANDLE OpenPortFile(const char* name) {
  return os::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

// Opens the port. After a lock abandoned by a holder that died mid-probe,
// the port is still open in that process until its exit notification (or
// Windows, as the process goes) closes it, so a busy port is tried again
// for a short while before it counts as busy.
HANDLE OpenProbedPort(const char* name, bool lock_abandoned) {
  HANDLE port = OpenPortFile(name);
  if (!lock_abandoned) return port;
  for (DWORD waited_ms = 0; port == INVALID_HANDLE_VALUE && waited_ms < kBusyAfterDeathRetryMs;
       waited_ms += kBusyRetryIntervalMs) {
    // A serial port in use elsewhere refuses the open with access denied;
    // any other error will not go away by waiting.
    if (os::GetLastError() != ERROR_ACCESS_DENIED) break;
    os::Sleep(kBusyRetryIntervalMs);
    port = OpenPortFile(name);
  }
  return port;
}

}  // namespace

namespace {

// The dialogue as a port's talk: a device that passes it gets its record.
void RunDialogueAndRecord(HANDLE port, const char* name, void* list) {
  char reply[kReplyBytes];
  if (RunDialogue(port, reply)) {
    // EndsWithOk guarantees at least kOkEndingLength characters.
    const std::string_view text(reply, std::strlen(reply));
    AppendRecord(static_cast<DeviceListWriter*>(list),
                 text.substr(0, text.size() - kOkEndingLength), name);
  }
}

}  // namespace

void ProbePort(int number, DeviceListWriter* list) {
  TalkToPort(number, &RunDialogueAndRecord, list);
}

void TalkToPort(int number, PortTalk talk, void* context) {
  char name[kPortNameBytes];
  // Cannot fail: the format and a one-digit number fit the buffer.
  os::wsprintfA(name, "COM%d", number);
  const PortLock lock = LockPort(number);
  HANDLE port = OpenProbedPort(name, lock.abandoned);
  if (port == INVALID_HANDLE_VALUE) {
    // Nothing to guard: the next scan need not wait out this one's pause.
    UnlockPort(lock.mutex);
    os::Sleep(kOpenPauseMs);
    return;
  }
  RecordProbedPort(port, lock.mutex);
  os::Sleep(kOpenPauseMs);

  ClearPortErrors(port);
  DCB& saved_line = ProbedPort.found_line;
  saved_line.DCBlength = sizeof(DCB);
  // Unless the found settings are known and the probe's are in force,
  // nothing was changed and nothing is written back.
  if (!os::GetCommState(port, &saved_line)) {
    ReleasePort(port, lock.mutex);
    return;
  }
  DCB line = saved_line;
  ApplyLineSettings(&line);
  ProbedPort.line_changed = true;
  if (!os::SetCommState(port, &line)) {
    ReleasePort(port, lock.mutex);
    return;
  }

  ClearPortErrors(port);
  COMMTIMEOUTS& saved_timeouts = ProbedPort.found_timeouts;
  // Without its write time-outs a write held back by flow control never
  // completes, so the dialogue runs only once they are in force. The read
  // time-outs make a read return at once with what has arrived: it only
  // asks for what the input queue holds, but a driver that reports more
  // than it delivers would otherwise keep it waiting, under the port's own
  // time-outs (often none), for ever.
  bool timeouts_set = os::GetCommTimeouts(port, &saved_timeouts) != 0;
  if (timeouts_set) {
    COMMTIMEOUTS timeouts = saved_timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
    ProbedPort.timeouts_changed = true;
    timeouts_set = os::SetCommTimeouts(port, &timeouts) != 0;
    ProbedPort.timeouts_changed = timeouts_set;
  }

  if (timeouts_set) {
    // What reached the port before this probe is no reply to it: a device's
    // unsolicited RING, the answer to the last command of a program that
    // died mid-dialogue, or bytes the old settings received and misread,
    // would be read as the reply to AT and put the whole dialogue one reply
    // behind. Purged once the probe's settings are in force, just before
    // the first command, so that nothing received under the old ones is
    // left. A purge that fails leaves those bytes, and at worst the
    // dialogue fails, as it would have without the purge.
    os::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    talk(port, name, context);
    // Nothing is left to do about a restore that fails; the port is closed
    // either way.
    os::SetCommTimeouts(port, &saved_timeouts);
  }
  os::SetCommState(port, &saved_line);
  ReleasePort(port, lock.mutex);
}

DWORD WINAPI ScanComPorts(LPVOID /*parameter*/) {
  LockDeviceList();
  const TimerResolution timer = BeginFineTimer();
  DeviceListWriter list;
  ClearDeviceList(&list);
  for (int number = kFirstPort; number <= kLastPort; ++number) ProbePort(number, &list);
  EndFineTimer(timer);
  UnlockDeviceList();
  return 0;
}
