#include "tools/check/port_change.h"

#include <cstdint>
#include <cstring>

namespace {

// Dbt.h's values: the events and the record type of a port.
constexpr unsigned long kDeviceArrival = 0x8000;
constexpr unsigned long kDeviceRemoveComplete = 0x8004;
constexpr std::uint32_t kDeviceTypePort = 3;

// DEV_BROADCAST_HDR: dbch_size, dbch_devicetype, dbch_reserved; a port's
// record (DEV_BROADCAST_PORT_W) follows it with its name in UTF-16.
constexpr std::size_t kHeaderBytes = 3 * sizeof(std::uint32_t);
// No port's name comes near this; a longer one is no port's.
constexpr std::size_t kLongestNameUnits = 256;

std::uint32_t WordAt(const unsigned char* bytes, std::size_t at) {
  std::uint32_t word;
  std::memcpy(&word, bytes + at, sizeof word);
  return word;
}

}  // namespace

bool ReadPortChange(unsigned long event, const void* record, PortChange* change) {
  if (event != kDeviceArrival && event != kDeviceRemoveComplete) return false;
  if (record == nullptr) return false;
  const auto* bytes = static_cast<const unsigned char*>(record);
  // The size comes first, and says how much of the rest may be read.
  const std::uint32_t size = WordAt(bytes, 0);
  if (size < kHeaderBytes || WordAt(bytes, sizeof(std::uint32_t)) != kDeviceTypePort) return false;
  const std::size_t units = (size - kHeaderBytes) / sizeof(char16_t);
  std::wstring name;
  for (std::size_t i = 0; i < units && i <= kLongestNameUnits; ++i) {
    char16_t unit;
    std::memcpy(&unit, bytes + kHeaderBytes + i * sizeof unit, sizeof unit);
    if (unit == 0) {
      if (name.empty()) return false;
      change->arrived = event == kDeviceArrival;
      change->port = name;
      return true;
    }
    name += static_cast<wchar_t>(unit);
  }
  // No end within the record: nothing past its size is read.
  return false;
}
