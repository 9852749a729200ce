/*
 * Sets a writer at a chosen distance from the end of the shared DeviceList buffer, appends one
 * record and checks the result, the room left, the bytes stored and the last byte of the buffer.
 */
#include <string>

#include "library_fixture.h"

namespace {

struct AppendCase {
  const char* name;
  std::size_t room_before;
  std::size_t identity_length;  // the record is 7 longer with "@@COM1\r"
  // True only if at least one byte stays free: an identity of 100 makes a record of 107, which
  // fits in 108 but not in 107.
  bool stored;
};

TEST_F(LibraryTest, AppendStoresOnlyRecordsThatLeaveTheFinalZero) {
  const AppendCase cases[] = {
      {"plenty of room", 2000, 100, true},
      {"ends one byte before the end", 108, 100, true},
      {"would end exactly at the end", 107, 100, false},
      {"larger than the room", 50, 100, false},
      {"no room at all", 0, 0, false},
      {"empty identity", 8, 0, true},
  };
  for (const AppendCase& c : cases) {
    DeviceListWriter writer;
    // The fill must come before the clear: the zero checked at the end of the loop then cannot be
    // left from an earlier case.
    std::memset(DeviceList, 'x', sizeof DeviceList);
    ClearDeviceList(&writer);
    EXPECT_EQ(writer.position, 0u);
    EXPECT_EQ(writer.room, kDeviceListBytes);
    // Move the writer so that room_before bytes are left.
    writer.position = kDeviceListBytes - c.room_before;
    writer.room = c.room_before;
    const std::string identity(c.identity_length, 'i');
    EXPECT_EQ(AppendRecord(&writer, identity, "COM1"), c.stored) << c.name;
    if (c.stored) {
      const std::size_t length = c.identity_length + 7;
      EXPECT_EQ(writer.room, c.room_before - length) << c.name;
      EXPECT_EQ(std::string(DeviceList + kDeviceListBytes - c.room_before, length),
                identity + "@@COM1\r")
          << c.name;
    } else {
      EXPECT_EQ(writer.room, c.room_before) << c.name;
    }
    EXPECT_EQ(DeviceList[kDeviceListBytes - 1], '\0') << c.name;
  }
}

}  // namespace
