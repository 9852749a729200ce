// Puts the simulated machine and the library's per-process and shared state
// back to a freshly loaded library before each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "fake_windows/fake_windows.h"
#include "lifecycle/background_scan.h"
#include "lifecycle/dll_main.h"
#include "lifecycle/shared_state.h"
#include "probe/device_list.h"
#include "probe/probed_port.h"
#include "probe/timer_resolution.h"

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override {
    fake::ReleaseSleeps();
    fake::JoinThreads();
    EXPECT_EQ(CountCalls("MISUSE"), 0) << Joined(fake::Calls());
    EXPECT_EQ(CountCalls("HANG"), 0);
    ResetToBeforeLoad();
  }

  // A fresh machine, and the library as its attach notification leaves it
  // when that starts no scan: the device-list lock made, nothing else.
  static void ResetAll() {
    ResetToBeforeLoad();
    fake::SetCallLog(false);
    CreateDeviceListLock();
    fake::SetCallLog(true);
  }

  // The machine and the library as before any load: not even the lock made.
  static void ResetToBeforeLoad() {
    fake::Reset();
    ForgetLibraryState();
  }

  // The library's data as a fresh mapping of it has it, the shared section
  // included; the simulated machine stays as it is.
  static void ForgetLibraryState() {
    Shared = SharedState{};
    OwnScanThread = nullptr;
    OwnScanEnded = false;
    ProbedPort = ProbedPortState{};
    Winmm = WinmmEntries{};
    std::memset(DeviceList, 0, sizeof DeviceList);
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  // The device list as text, up to its first zero byte.
  static std::string ListText() {
    return std::string(DeviceList, strnlen(DeviceList, kDeviceListBytes));
  }

  // Opens a simulated port the way the scan does.
  static HANDLE OpenPort(int number) {
    const std::string name = "COM" + std::to_string(number);
    return os::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  }

  // Plays the loader: the attach notification runs under the loader lock.
  static BOOL Load() {
    fake::LoaderLock();
    const BOOL result = DllMain(fake::Module(), DLL_PROCESS_ATTACH, nullptr);
    fake::LoaderUnlock();
    return result;
  }

  // Waits in real time for what other threads do; false after ten seconds,
  // so that a fault shows as a failure rather than a hung test.
  static bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  static int CountCalls(const std::string& prefix) {
    int count = 0;
    for (const std::string& call : fake::Calls()) count += call.rfind(prefix, 0) == 0;
    return count;
  }
};
