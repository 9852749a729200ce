// The search of the device list behind FindComDevice, without its waiting
// and locking, so that a diagnostic can run exactly the same search.
#pragma once

#include <cstddef>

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
int SearchDeviceList(const char* name, int index, SearchSteps* steps = nullptr);
