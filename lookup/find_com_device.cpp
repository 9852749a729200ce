#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "platform/windows_api.h"
#include "probe/device_list.h"
#include "tavrin.h"

namespace {

constexpr std::size_t kPatternBytes = 200;
constexpr std::string_view kPortMarker = "@@COM";

// The text that a name stands for: what follows its first backslash, or the
// name less one leading asterisk.
const char* PatternOf(const char* name) {
  if (const char* backslash = std::strchr(name, '\\')) return backslash + 1;
  return name[0] == '*' ? name + 1 : name;
}

// The port number written after the marker, as atoi reads it but without its
// undefined result for digits beyond the range of int.
int PortNumberAt(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int SearchDeviceList(const char* name, int index) {
  if (DeviceList[0] == '\0') return 0;
  if (name == nullptr) return 0;
  const char* source = PatternOf(name);
  const std::size_t length = std::strlen(source);
  // A pattern cut to fit could match another device; it gets no answer.
  if (length == 0 || length >= kPatternBytes) return 0;
  char pattern[kPatternBytes];
  std::memcpy(pattern, source, length + 1);

  // The writer keeps a zero byte inside the list, so the searches end there.
  const char* position = DeviceList;
  // Counting down keeps index == INT_MAX from overflowing a counter.
  for (int remaining = index; remaining >= 0; --remaining) {
    const char* found = std::strstr(position, pattern);
    if (found == nullptr) return 0;
    position = found + length;
  }
  const char* marker = std::strstr(position, kPortMarker.data());
  if (marker == nullptr) return 0;
  return PortNumberAt(marker + kPortMarker.size());
}

}  // namespace

extern "C" int WINAPI FindComDevice(const char* name, int index) {
  // Once Init has run somewhere, its scan is the one that counts, and the
  // lock below keeps the read from overlapping it.
  if (Shared.InitDone == 0 && WaitForOwnScan() != ScanWait::kEnded) return 0;
  LockDeviceList();
  const int port = SearchDeviceList(name, index);
  UnlockDeviceList();
  return port;
}
