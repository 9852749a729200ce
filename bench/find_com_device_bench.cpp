// FindComDevice on a device list filled to its 2000 bytes: the first record's
// name and the last one's. Run: build/host/lookup_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lifecycle/shared_state.h"
#include "probe/device_list.h"
#include "tavrin.h"

namespace {

std::atomic<long> allocations{0};

// Nine records of the same shape, the last one cut off by the end of the
// list so that all 1999 bytes are searched for the last name.
void FillList() {
  std::string list;
  for (int port = 1; port <= 9; ++port) {
    std::string identity = "\r\nMODEM-" + std::to_string(port) + " ";
    identity.resize(200, 'x');
    list += identity + "\r\n@@COM" + std::to_string(port) + "\r";
  }
  list.resize(kDeviceListBytes - 1 - 16, 'y');
  list += "LAST-DEVICE@@COM9";
  std::memset(DeviceList, 0, sizeof DeviceList);
  std::memcpy(DeviceList, list.data(), list.size());
  Shared.InitDone = 1;  // a finished scan: no waiting
}

void Lookup(benchmark::State& state, const char* name, int expected) {
  FillList();
  const long before = allocations.load();
  for (auto _ : state) {
    const int port = FindComDevice(name, 0);
    if (port != expected) state.SkipWithError("wrong port");
    benchmark::DoNotOptimize(port);
  }
  state.counters["heap_allocations"] = static_cast<double>(allocations.load() - before);
}

void BM_FirstOccurrence(benchmark::State& state) {
  Lookup(state, "*MODEM-1", 1);
}
void BM_LastOccurrence(benchmark::State& state) {
  Lookup(state, "LAST-DEVICE", 9);
}
BENCHMARK(BM_FirstOccurrence);
BENCHMARK(BM_LastOccurrence);

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

BENCHMARK_MAIN();
