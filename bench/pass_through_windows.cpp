// The platform under the lookup benchmark: the few calls a lookup makes,
// doing what Windows does at about Windows' cost, with no log and no test
// double in the way. The critical section is a real recursive lock, the
// interlocked calls are the processor's atomic operations, and the scan
// thread is one that has ended. Every other call of the list is
// bench/unreachable_windows.cpp's, which stops the benchmark: a lookup
// never makes it.
#include "bench/pass_through_windows.h"

#include <cstdio>
#include <cstdlib>

namespace {

const CRITICAL_SECTION* initialised_section = nullptr;
thread_local DWORD last_error = 0;

// Misuse the platform would leave undefined ends the run, loudly.
[[noreturn]] void Misuse(const char* what) {
  std::fprintf(stderr, "MISUSE %s\n", what);
  std::abort();
}

}  // namespace

namespace bench {
const HANDLE kEndedThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7e0));
}

namespace win {

void WINAPI InitializeCriticalSection(CRITICAL_SECTION* section) {
  initialised_section = section;
}
void WINAPI DeleteCriticalSection(CRITICAL_SECTION* section) {
  if (section != initialised_section) Misuse("DeleteCriticalSection of a section not initialised");
  initialised_section = nullptr;
}
void WINAPI EnterCriticalSection(CRITICAL_SECTION* section) {
  if (section != initialised_section) Misuse("EnterCriticalSection of a section not initialised");
  section->lock.lock();
}
void WINAPI LeaveCriticalSection(CRITICAL_SECTION* section) {
  section->lock.unlock();
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD /*milliseconds*/) {
  if (object != bench::kEndedThread) Misuse("WaitForSingleObject on a handle that is no thread");
  return WAIT_OBJECT_0;
}

DWORD WINAPI GetLastError() {
  return last_error;
}
void WINAPI SetLastError(DWORD error) {
  last_error = error;
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  return __sync_val_compare_and_swap(target, comparand, exchange);
}
LPVOID WINAPI InterlockedCompareExchangePointer(LPVOID volatile* target, LPVOID exchange,
                                                LPVOID comparand) {
  return __sync_val_compare_and_swap(target, comparand, exchange);
}
LPVOID WINAPI InterlockedExchangePointer(LPVOID volatile* target, LPVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

}  // namespace win
