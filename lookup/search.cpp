#include "lookup/search.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "probe/device_list.h"

namespace {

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

}  // namespace

int SearchDeviceList(const char* name, int index, SearchSteps* steps) {
  if (name == nullptr) return 0;
  const char* source = PatternOf(name);
  if (steps != nullptr) steps->pattern = source;
  if (DeviceList[0] == '\0') return 0;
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
  // A negative index counts nothing and searches from the start.
  if (steps != nullptr && index >= 0) steps->match = position - length;
  const char* marker = std::strstr(position, kPortMarker.data());
  if (marker == nullptr) return 0;
  if (steps != nullptr) steps->marker = marker;
  return PortNumberAt(marker + kPortMarker.size());
}
