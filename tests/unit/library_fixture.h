// Puts the simulated machine and the library's per-process and shared state
// back to a freshly loaded library before each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_windows/fake_windows.h"
#include "lifecycle/background_scan.h"
#include "lifecycle/shared_state.h"
#include "probe/device_list.h"

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override {
    fake::ReleaseSleeps();
    ResetAll();
  }

  static void ResetAll() {
    fake::Reset();
    Shared = SharedState{};
    OwnScanThread = nullptr;
    std::memset(DeviceList, 0, sizeof DeviceList);
  }

  // The device list as text, up to its first zero byte.
  static std::string ListText() {
    return std::string(DeviceList, strnlen(DeviceList, kDeviceListBytes));
  }

  // Opens a simulated port the way the scan does.
  static HANDLE OpenPort(int number) {
    const std::string name = "COM" + std::to_string(number);
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  }

  static int CountCalls(const std::string& prefix) {
    int count = 0;
    for (const std::string& call : fake::Calls()) count += call.rfind(prefix, 0) == 0;
    return count;
  }
};
