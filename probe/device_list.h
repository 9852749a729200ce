// The device list: what the scan found, one record per device, as text.
//
// Each record is the device's identification reply (less its final "OK" and
// the two characters after it), "@@", the port name and "\r". Records follow
// one another in port order; zero bytes fill the rest, and at least one zero
// byte always ends the list inside its buffer.
//
// The list is per process. A scan writes it while holding the device-list
// lock for the whole scan, and a lookup reads it under the same lock, so a
// reader never sees a half-written list.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kDeviceListBytes = 2000;

extern char DeviceList[kDeviceListBytes];

// Where one scan writes next, and how many bytes are left from there to the
// end of the list, the final zero byte included.
struct DeviceListWriter {
  std::size_t position;
  std::size_t room;
};

// Zeroes the whole list and starts a writer at its beginning.
void ClearDeviceList(DeviceListWriter* writer);

// Appends the record for a device. A record that would not fit whole, with a
// zero byte still after it, is dropped and the list is left unchanged: a cut
// record would lose its port marker. Returns whether it was stored.
bool AppendRecord(DeviceListWriter* writer, std::string_view identity, std::string_view port_name);

// The lock is recursive for its owner, so a scan may run inside a caller that
// already holds it.
void CreateDeviceListLock();
void DestroyDeviceListLock();
void LockDeviceList();
void UnlockDeviceList();
