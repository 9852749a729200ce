// FindComDevice on a device list filled to its 2000 bytes: the first record's
// name and the last one's, in a library set up as a load and a finished
// scan leave it, over a platform with a real lock and no log
// (pass_through_windows.cpp). Any misuse of the platform stops the run, and
// a heap allocation during the timed calls fails it.
// Run: cmake --preset bench && cmake --build --preset bench && build/bench/lookup_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/pass_through_windows.h"
#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "probe/device_list.h"
#include "tavrin.h"

// Per thread: the lookups of one thread are timed against its own count,
// whatever the benchmark's other threads allocate meanwhile.
thread_local long allocations = 0;

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
void* __wrap_malloc(std::size_t size) {
  ++allocations;
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, std::size_t size) {
  ++allocations;
  return __real_realloc(block, size);
}
void __wrap_free(void* block) {
  __real_free(block);
}
}

namespace {

// Nine records of the same shape, the last one cut off by the end of the
// list so that all 1999 bytes are searched for the last name.
std::string FullList() {
  std::string list;
  for (int port = 1; port <= 9; ++port) {
    std::string identity = "\r\nMODEM-" + std::to_string(port) + " ";
    identity.resize(200, 'x');
    list += identity + "\r\n@@COM" + std::to_string(port) + "\r";
  }
  list.resize(kDeviceListBytes - 1 - 16, 'y');
  return list + "LAST-DEVICE@@COM9";
}

// What the load's notification and its scan leave behind: the device-list
// lock made, this process's own scan thread recorded and ended, the list
// written. No Init: lookups take the path of a client that never calls it.
void SetUpAsAfterAScan() {
  static bool done = false;
  if (done) return;
  done = true;
  CreateDeviceListLock();
  Shared.ScanThread = bench::kEndedThread;
  OwnScanThread = bench::kEndedThread;
  const std::string list = FullList();
  std::memset(DeviceList, 0, sizeof DeviceList);
  std::memcpy(DeviceList, list.data(), list.size());
}

void Lookup(benchmark::State& state, const char* name, int expected) {
  SetUpAsAfterAScan();
  const long before = allocations;
  for (auto _ : state) {
    const int port = FindComDevice(name, 0);
    if (port != expected) state.SkipWithError("wrong port");
    benchmark::DoNotOptimize(port);
  }
  const long made = allocations - before;
  state.counters["library_allocations"] = static_cast<double>(made);
  if (made != 0) state.SkipWithError("the lookup allocated on the heap");
}

void BM_FirstOccurrence(benchmark::State& state) {
  Lookup(state, "*MODEM-1", 1);
}
void BM_LastOccurrence(benchmark::State& state) {
  Lookup(state, "LAST-DEVICE", 9);
}
BENCHMARK(BM_FirstOccurrence)->Threads(1)->Threads(8);
BENCHMARK(BM_LastOccurrence)->Threads(1)->Threads(8);

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = __real_malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  __real_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  __real_free(p);
}

BENCHMARK_MAIN();
