/*
 * Builds the device list in one fixed buffer, with a caller-held writer tracking the next free
 * byte and the room left. ClearDeviceList must set up the writer before AppendRecord uses it.
 * Neither takes the lock itself: the caller holds it around them, between CreateDeviceListLock and
 * DestroyDeviceListLock.
 */
#include "probe/device_list.h"

#include <cstring>

#include "platform/windows_api.h"

char DeviceList[kDeviceListBytes];

namespace {

constexpr std::string_view kRecordSeparator = "@@";
constexpr std::string_view kRecordEnd = "\r";

CRITICAL_SECTION device_list_lock;

// Copies without a bounds check, so AppendRecord must test the whole record's length first.
// Position and room move by the same amount, which keeps their sum at kDeviceListBytes.
void Put(DeviceListWriter* writer, std::string_view text) {
  std::memcpy(DeviceList + writer->position, text.data(), text.size());
  writer->position += text.size();
  writer->room -= text.size();
}

}  // namespace

void ClearDeviceList(DeviceListWriter* writer) {
  std::memset(DeviceList, 0, sizeof DeviceList);
  writer->position = 0;
  writer->room = sizeof DeviceList;
}

bool AppendRecord(DeviceListWriter* writer, std::string_view identity, std::string_view port_name) {
  // A 10-byte identity with port name "COM3" needs 10 + 2 + 4 + 1 = 17 bytes: with room 17 it is
  // refused, with room 18 it is stored and leaves one zero byte.
  const std::size_t length =
      identity.size() + kRecordSeparator.size() + port_name.size() + kRecordEnd.size();
  // Strictly less: the byte after the record must stay zero to end the list.
  if (length >= writer->room) return false;
  // No terminator is written after these four pieces; the zeroes from ClearDeviceList supply it.
  Put(writer, identity);
  Put(writer, kRecordSeparator);
  Put(writer, port_name);
  Put(writer, kRecordEnd);
  return true;
}

void CreateDeviceListLock() {
  os::InitializeCriticalSection(&device_list_lock);
}
void DestroyDeviceListLock() {
  os::DeleteCriticalSection(&device_list_lock);
}
void LockDeviceList() {
  os::EnterCriticalSection(&device_list_lock);
}
void UnlockDeviceList() {
  os::LeaveCriticalSection(&device_list_lock);
}
