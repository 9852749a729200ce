// The search of the device list behind FindComDevice, without its waiting
// and locking, so that a diagnostic can run exactly the same search. Inline,
// so that in the DLL, which asks for no steps, the code that fills them
// folds away.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "probe/device_list.h"

inline constexpr std::size_t kPatternBytes = 200;

// Where a search went. Filled only for a caller that asks; the library
// itself passes none.
struct SearchSteps {
  const char* pattern = nullptr;  // the text searched for, inside the name
  const char* match = nullptr;    // the counted occurrence in the list
  const char* marker = nullptr;   // the first "@@COM" after it
};

// The port number after the index-th occurrence of name's pattern in the
// device list, or 0. The caller keeps the list from changing meanwhile.
inline int SearchDeviceList(const char* name, int index, SearchSteps* steps = nullptr);
// The same search in a copy of a device list, zero-terminated within its
// kDeviceListBytes as the list is.
inline int SearchList(const char* list, const char* name, int index, SearchSteps* steps = nullptr);

namespace search_detail {

inline constexpr std::string_view kPortMarker = "@@COM";

// The text that a name stands for: what follows its first backslash, or the
// name less one leading asterisk.
inline const char* PatternOf(const char* name) {
  if (const char* backslash = std::strchr(name, '\\')) return backslash + 1;
  return name[0] == '*' ? name + 1 : name;
}

// The port number written after the marker, as atoi reads it but without its
// undefined result for digits beyond the range of int.
inline int PortNumberAt(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace search_detail

inline int SearchDeviceList(const char* name, int index, SearchSteps* steps) {
  return SearchList(DeviceList, name, index, steps);
}

inline int SearchList(const char* list, const char* name, int index, SearchSteps* steps) {
  using namespace search_detail;
  if (name == nullptr) return 0;
  const char* source = PatternOf(name);
  if (steps != nullptr) steps->pattern = source;
  if (list[0] == '\0') return 0;
  const std::size_t length = std::strlen(source);
  // A pattern cut to fit could match another device; it gets no answer.
  if (length == 0 || length >= kPatternBytes) return 0;
  char pattern[kPatternBytes];
  std::memcpy(pattern, source, length + 1);

  // The writer keeps a zero byte inside the list, so the searches end there.
  const char* position = list;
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
