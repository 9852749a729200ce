#include "probe/probed_port.h"

ProbedPortState ProbedPort = {};

void PutBackProbedPortAtExit() {
  HANDLE port = ProbedPort.port;
  if (port == nullptr) return;
  // The killed scan thread owned the lock, which its death abandoned. Taking
  // it back, without waiting, keeps another scan off the port until it is
  // put back; if another scan took it first, the port is put back anyway.
  bool relock = false;
  if (ProbedPort.lock != nullptr) {
    const DWORD wait = os::WaitForSingleObject(ProbedPort.lock, 0);
    relock = wait == WAIT_ABANDONED || wait == WAIT_OBJECT_0;
  }
  // Nothing more can be done about a write-back that fails: the process is
  // ending.
  if (ProbedPort.timeouts_changed) os::SetCommTimeouts(port, &ProbedPort.found_timeouts);
  if (ProbedPort.line_changed) os::SetCommState(port, &ProbedPort.found_line);
  ProbedPort.port = nullptr;
  os::CloseHandle(port);
  if (relock) os::ReleaseMutex(ProbedPort.lock);
  ProbedPort.lock = nullptr;
}
