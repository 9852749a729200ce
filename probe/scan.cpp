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
  // Cleared first: from here on there is nothing for the exit path to put
  // back, and it must never touch a handle that is closed.
  ProbedPort.port = nullptr;
  os::CloseHandle(port);
  ProbedPort.lock = nullptr;
  UnlockPort(lock);
}

}  // namespace

void ProbePort(int number, DeviceListWriter* list) {
  char name[kPortNameBytes];
  // Cannot fail: the format and a one-digit number fit the buffer.
  os::wsprintfA(name, "COM%d", number);
  HANDLE lock = LockPort(number);
  HANDLE port = os::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    // Nothing to guard: the next scan need not wait out this one's pause.
    UnlockPort(lock);
    os::Sleep(kOpenPauseMs);
    return;
  }
  ProbedPort = {port, lock, false, false, {}, {}};
  os::Sleep(kOpenPauseMs);

  ClearPortErrors(port);
  DCB& saved_line = ProbedPort.found_line;
  saved_line.DCBlength = sizeof(DCB);
  // Unless the found settings are known and the probe's are in force,
  // nothing was changed and nothing is written back.
  if (!os::GetCommState(port, &saved_line)) {
    ReleasePort(port, lock);
    return;
  }
  DCB line = saved_line;
  ApplyLineSettings(&line);
  ProbedPort.line_changed = true;
  if (!os::SetCommState(port, &line)) {
    ProbedPort.line_changed = false;
    ReleasePort(port, lock);
    return;
  }

  ClearPortErrors(port);
  COMMTIMEOUTS& saved_timeouts = ProbedPort.found_timeouts;
  // Without its write time-outs a write held back by flow control never
  // completes, so the dialogue runs only once they are in force.
  bool timeouts_set = os::GetCommTimeouts(port, &saved_timeouts) != 0;
  if (timeouts_set) {
    COMMTIMEOUTS timeouts = saved_timeouts;
    timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
    ProbedPort.timeouts_changed = true;
    timeouts_set = os::SetCommTimeouts(port, &timeouts) != 0;
    ProbedPort.timeouts_changed = timeouts_set;
  }

  if (timeouts_set) {
    char reply[kReplyBytes];
    if (RunDialogue(port, reply)) {
      // EndsWithOk guarantees at least kOkEndingLength characters.
      const std::string_view text(reply, std::strlen(reply));
      AppendRecord(list, text.substr(0, text.size() - kOkEndingLength), name);
    }
    // Nothing is left to do about a restore that fails; the port is closed
    // either way.
    os::SetCommTimeouts(port, &saved_timeouts);
  }
  os::SetCommState(port, &saved_line);
  ReleasePort(port, lock);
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
