// WM_DEVICECHANGE's record of a port, read no further than its stated size.
#include "tools/check/port_change.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A record as Windows lays it out: size, type and a reserved word, then the
// name in UTF-16, its zero, and bytes past the record that must not count.
std::vector<unsigned char> Record(std::uint32_t size, std::uint32_t type,
                                  const std::u16string& name, bool terminated = true) {
  std::vector<unsigned char> bytes(12);
  const std::uint32_t header[3] = {size, type, 0};
  std::memcpy(bytes.data(), header, sizeof header);
  std::u16string units = name;
  if (terminated) units += u'\0';
  units += u"XY";  // past the end
  units += u'\0';
  const auto* raw = reinterpret_cast<const unsigned char*>(units.data());
  bytes.insert(bytes.end(), raw, raw + units.size() * sizeof(char16_t));
  return bytes;
}

TEST(PortChangeTest, APortsRecordIsReadWithinItsSize) {
  const struct {
    const char* record;
    unsigned long event;
    std::vector<unsigned char> bytes;
    bool read;
    bool arrived;
    std::wstring port;
  } cases[] = {
      {"COM7 came", 0x8000, Record(12 + 10, 3, u"COM7"), true, true, L"COM7"},
      {"COM7 went", 0x8004, Record(12 + 10, 3, u"COM7"), true, false, L"COM7"},
      {"a size with room to spare", 0x8000, Record(12 + 40, 3, u"COM12"), true, true, L"COM12"},
      {"not a port: a volume", 0x8000, Record(12 + 10, 2, u"COM7"), false, false, L""},
      {"another event", 0x0007, Record(12 + 10, 3, u"COM7"), false, false, L""},
      {"a removal still pending", 0x8003, Record(12 + 10, 3, u"COM7"), false, false, L""},
      // The size leaves out the name's end: what lies past it is not read.
      {"a size that cuts the name", 0x8000, Record(12 + 4, 3, u"COM7"), false, false, L""},
      {"a size of the header alone", 0x8000, Record(12, 3, u"COM7"), false, false, L""},
      {"a size below the header's", 0x8000, Record(8, 3, u"COM7"), false, false, L""},
      {"no end within the record", 0x8000, Record(12 + 8, 3, u"COM7", false), false, false, L""},
      // The name's zero lies one unit past the size: outside the record.
      {"a zero just past the size", 0x8000, Record(12 + 8, 3, u"COM7"), false, false, L""},
      {"an empty name", 0x8000, Record(12 + 2, 3, u""), false, false, L""},
  };
  for (const auto& c : cases) {
    PortChange change;
    EXPECT_EQ(ReadPortChange(c.event, c.bytes.data(), &change), c.read) << c.record;
    if (!c.read) continue;
    EXPECT_EQ(change.arrived, c.arrived) << c.record;
    EXPECT_EQ(change.port, c.port) << c.record;
  }
  PortChange change;
  EXPECT_FALSE(ReadPortChange(0x8000, nullptr, &change));
}

}  // namespace
