#include "probe/probed_port.h"

#include <atomic>

ProbedPortState ProbedPort = {};

void RecordProbedPort(HANDLE port, HANDLE lock) {
  // The rest of the record is clear since the last ForgetProbedPort (or the
  // load); only the lock is new.
  ProbedPort.lock = lock;
  // A thread is killed between any two instructions, and the exit path runs
  // after it: the compiler must not move the handle's store before the rest.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ProbedPort.port = port;
}

void ForgetProbedPort() {
  // The handle first: from here on there is nothing for the exit path to
  // put back, and it must never touch a handle that is closed.
  ProbedPort.port = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ProbedPort.lock = nullptr;
  ProbedPort.line_changed = false;
  ProbedPort.timeouts_changed = false;
  ProbedPort.found_line = {};
  ProbedPort.found_timeouts = {};
}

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
  HANDLE lock = ProbedPort.lock;
  ForgetProbedPort();
  os::CloseHandle(port);
  if (relock) os::ReleaseMutex(lock);
}
