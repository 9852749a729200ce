#include "probe/scan.h"

#include <string>
#include <vector>

#include "library_fixture.h"
#include "probe/serial.h"

namespace {

class ScanTest : public LibraryTest {
 protected:
  static std::vector<std::string> CallsFor(const std::string& port) {
    std::vector<std::string> kept;
    for (const std::string& call : fake::PortCalls()) {
      if (call.find(" " + port) != std::string::npos) kept.push_back(call);
    }
    return kept;
  }

  static bool SameBytes(const fake::LineState& a, const fake::LineState& b) {
    return std::memcmp(&a.dcb, &b.dcb, sizeof a.dcb) == 0 &&
           std::memcmp(&a.timeouts, &b.timeouts, sizeof a.timeouts) == 0;
  }

  static fake::Device ErrorOn(const std::string& command) {
    fake::Device device = fake::Modem("X");
    device.replies[command] = {"\r\nERROR\r\n"};
    return device;
  }
};

const std::string kOpenArgs =
    " access=3221225472 share=0 security=null disposition=3 flags=1073741952 template=null";

TEST_F(ScanTest, WithNoPortsTakesNinePausesAndLeavesTheListEmpty) {
  std::memset(DeviceList, 'x', sizeof DeviceList);  // a previous scan's leftovers
  EXPECT_EQ(ScanComPorts(nullptr), 0u);
  EXPECT_EQ(fake::NowMs(), 13500u);
  EXPECT_EQ(std::string(DeviceList, sizeof DeviceList), std::string(sizeof DeviceList, '\0'));
  // The 1 ms timer resolution for the whole scan, from winmm by its full
  // path; each port's lock taken before the open and, with no port to
  // guard, given up before the pause.
  std::vector<std::string> expected = {
      "GetSystemDirectoryA size=260",
      "LoadLibraryA C:\\windows\\system32\\winmm.dll",
      "GetProcAddress timeBeginPeriod",
      "GetProcAddress timeEndPeriod",
      "timeBeginPeriod 1",
  };
  for (int n = 1; n <= 9; ++n) {
    const std::string lock = "Global\\Tavrin.Port.COM" + std::to_string(n);
    expected.push_back("CreateMutexA " + lock + " security=null owner=0");
    expected.push_back("WaitForSingleObject " + lock + " 20000");
    expected.push_back("CreateFileA COM" + std::to_string(n) + kOpenArgs);
    expected.push_back("ReleaseMutex " + lock);
    expected.push_back("CloseHandle " + lock);
    expected.push_back("Sleep 1500");
  }
  expected.push_back("timeEndPeriod 1");
  expected.push_back("FreeLibrary winmm");
  EXPECT_EQ(fake::Calls(), expected);
  EXPECT_EQ(fake::OpenMutexHandles(), 0);
}

TEST_F(ScanTest, ModemIsConfiguredQuestionedRestoredAndRecorded) {
  fake::Device modem = fake::Modem("X");
  modem.echo = true;
  fake::Attach(2, modem);
  ScanComPorts(nullptr);

  EXPECT_EQ(ListText(), "ATI92\r\r\nX\r\n\r\n@@COM2\r");
  EXPECT_EQ(fake::Written(2), "AT\rAT&F2\rATI92\r");
  const std::vector<std::string> expected = {
      "CreateFileA COM2" + kOpenArgs,
      "GetCommState COM2 DCBlength=28",
      "SetCommState COM2",
      "GetCommTimeouts COM2",
      "SetCommTimeouts COM2",
      "WriteFile COM2 AT\r",
      "WriteFile COM2 AT&F2\r",
      "WriteFile COM2 ATI92\r",
      "SetCommTimeouts COM2",
      "SetCommState COM2",
      "CloseHandle COM2",
  };
  EXPECT_EQ(CallsFor("COM2"), expected);
  // Errors are cleared after the open and again after the line is set.
  const std::vector<std::string> all = fake::Calls();
  const auto at = [&](const std::string& call) {
    return std::find(all.begin(), all.end(), call) - all.begin();
  };
  EXPECT_EQ(all[at("CreateFileA COM2" + kOpenArgs) + 1], "Sleep 1500");
  EXPECT_EQ(all[at("CreateFileA COM2" + kOpenArgs) + 2], "ClearCommError COM2");
  EXPECT_EQ(all[at("SetCommState COM2") + 1], "ClearCommError COM2");
  EXPECT_FALSE(fake::IsOpen(2));
}

TEST_F(ScanTest, DialogueRunsAtTheProbeSettingsAndTheFoundOnesComeBack) {
  fake::Attach(4, fake::Modem("X"));
  ScanComPorts(nullptr);
  const fake::LineState found = fake::InitialLineState();
  const std::vector<fake::LineState> during = fake::LineAtWrites(4);
  ASSERT_EQ(during.size(), 3u);
  for (const fake::LineState& line : during) {
    const DCB& d = line.dcb;
    EXPECT_EQ(d.BaudRate, 38400u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, NOPARITY);
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    EXPECT_EQ(d.fBinary, 1u);
    EXPECT_EQ(d.fParity, 0u);
    EXPECT_EQ(d.fOutxCtsFlow, 1u);
    EXPECT_EQ(d.fOutxDsrFlow, 1u);
    EXPECT_EQ(d.fOutX, 0u);
    EXPECT_EQ(d.fInX, 0u);
    // What the probe does not name stays as found.
    EXPECT_EQ(d.fDtrControl, found.dcb.fDtrControl);
    EXPECT_EQ(d.fRtsControl, found.dcb.fRtsControl);
    EXPECT_EQ(d.XonChar, found.dcb.XonChar);
    EXPECT_EQ(line.timeouts.WriteTotalTimeoutMultiplier, 1u);
    EXPECT_EQ(line.timeouts.WriteTotalTimeoutConstant, 100u);
    EXPECT_EQ(line.timeouts.ReadIntervalTimeout, found.timeouts.ReadIntervalTimeout);
    EXPECT_EQ(line.timeouts.ReadTotalTimeoutMultiplier, found.timeouts.ReadTotalTimeoutMultiplier);
    EXPECT_EQ(line.timeouts.ReadTotalTimeoutConstant, found.timeouts.ReadTotalTimeoutConstant);
  }
  EXPECT_TRUE(SameBytes(fake::Line(4), found));
}

struct FailedDialogue {
  const char* name;
  fake::Device device;
  std::string written;
  std::uint64_t extra_ms;  // virtual time beyond the nine pauses
};

TEST_F(ScanTest, FailedDialogueStopsAtItsCommandAndLeavesNoRecord) {
  fake::Device silent;
  fake::Device lower = fake::Modem("X");
  lower.replies["ATI92\r"] = {"\r\nX\r\nok\r\n"};
  // A reply passing the test is seen at the first poll, 5 ms; a failing one
  // costs all 1000 polls, 5000 ms.
  const std::uint64_t poll = 5;
  const std::uint64_t all_polls = 5000;
  const FailedDialogue cases[] = {
      {"silent", silent, "AT\r", all_polls},
      {"ERROR to AT", ErrorOn("AT\r"), "AT\r", all_polls},
      {"ERROR to AT&F2", ErrorOn("AT&F2\r"), "AT\rAT&F2\r", poll + all_polls},
      {"ERROR to ATI92", ErrorOn("ATI92\r"), "AT\rAT&F2\rATI92\r", 2 * poll + all_polls},
      {"lower-case ok", lower, "AT\rAT&F2\rATI92\r", 2 * poll + all_polls},
  };
  for (const FailedDialogue& c : cases) {
    ResetAll();
    fake::Attach(3, c.device);
    ScanComPorts(nullptr);
    EXPECT_EQ(ListText(), "") << c.name;
    EXPECT_EQ(fake::Written(3), c.written) << c.name;
    EXPECT_EQ(fake::NowMs(), 13500u + c.extra_ms) << c.name;
    EXPECT_TRUE(SameBytes(fake::Line(3), fake::InitialLineState())) << c.name;
    EXPECT_FALSE(fake::IsOpen(3)) << c.name;
  }
}

TEST_F(ScanTest, WriteFailingAtOnceEndsTheDialogueAndRestoresThePort) {
  fake::Attach(5, fake::Modem("X"));
  fake::ScriptWrite(5, 1, {fake::Transfer::kFailAtOnce});
  ScanComPorts(nullptr);
  EXPECT_EQ(ListText(), "");
  EXPECT_EQ(fake::Written(5), "AT\r");
  EXPECT_EQ(CountCalls("WriteFile COM5 ATI92"), 0);
  EXPECT_TRUE(SameBytes(fake::Line(5), fake::InitialLineState()));
}

struct SettingsFault {
  const char* name;
  fake::SettingsCall call;
  std::vector<std::string> port_calls;  // after the open
};

TEST_F(ScanTest, PortWhoseSettingsCannotBeReadOrSetIsLeftAsFoundAndNotTalkedTo) {
  const SettingsFault cases[] = {
      {"GetCommState fails",
       fake::SettingsCall::kGetCommState,
       {"GetCommState COM6 DCBlength=28", "CloseHandle COM6"}},
      {"SetCommState refuses the line settings",
       fake::SettingsCall::kSetCommState,
       {"GetCommState COM6 DCBlength=28", "SetCommState COM6", "CloseHandle COM6"}},
      {"GetCommTimeouts fails",
       fake::SettingsCall::kGetCommTimeouts,
       {"GetCommState COM6 DCBlength=28", "SetCommState COM6", "GetCommTimeouts COM6",
        "SetCommState COM6", "CloseHandle COM6"}},
      {"SetCommTimeouts fails",
       fake::SettingsCall::kSetCommTimeouts,
       {"GetCommState COM6 DCBlength=28", "SetCommState COM6", "GetCommTimeouts COM6",
        "SetCommTimeouts COM6", "SetCommState COM6", "CloseHandle COM6"}},
  };
  for (const SettingsFault& c : cases) {
    ResetAll();
    fake::Attach(6, fake::Modem("X"));
    fake::FailSettingsCall(6, c.call);
    // Found with no write time-outs and its output held back: a write would
    // never complete unless the probe's time-outs were in force.
    fake::ScriptWrite(6, 0, {fake::Transfer::kNeverCompletes});
    ScanComPorts(nullptr);
    std::vector<std::string> expected = {"CreateFileA COM6" + kOpenArgs};
    expected.insert(expected.end(), c.port_calls.begin(), c.port_calls.end());
    EXPECT_EQ(CallsFor("COM6"), expected) << c.name;
    EXPECT_EQ(fake::Written(6), "") << c.name;
    EXPECT_EQ(CountCalls("HANG"), 0) << c.name;
    EXPECT_TRUE(SameBytes(fake::Line(6), fake::InitialLineState())) << c.name;
    EXPECT_FALSE(fake::IsOpen(6)) << c.name;
    EXPECT_EQ(ListText(), "") << c.name;
    EXPECT_EQ(fake::NowMs(), 13500u) << c.name;
  }
}

TEST_F(ScanTest, BusyAndAbsentPortsAreSkippedAfterTheirPause) {
  fake::SetBusy(1);
  fake::Attach(2, fake::Modem("Y"));
  ScanComPorts(nullptr);
  EXPECT_EQ(fake::OpenCount(1), 0);
  EXPECT_EQ(CallsFor("COM1"), std::vector<std::string>{"CreateFileA COM1" + kOpenArgs});
  EXPECT_EQ(ListText(), "\r\nY\r\n\r\n@@COM2\r");
}

TEST_F(ScanTest, IdenticalModemsGiveRecordsInPortOrderThatDifferOnlyInTheirMarkers) {
  fake::Attach(5, fake::Modem("Same"));
  fake::Attach(3, fake::Modem("Same"));
  fake::Attach(4, ErrorOn("AT&F2\r"));
  ScanComPorts(nullptr);
  EXPECT_EQ(ListText(), "\r\nSame\r\n\r\n@@COM3\r\r\nSame\r\n\r\n@@COM5\r");
  EXPECT_EQ(fake::Written(4), "AT\rAT&F2\r");
  EXPECT_EQ(fake::MaxPortsOpenAtOnce(), 1);
}

struct IdentityCase {
  const char* name;
  fake::Reply reply;
  std::string record;  // empty: no record
};

TEST_F(ScanTest, DeviceRepliesGiveACorrectRecordOrNone) {
  const std::string longest(999 - 4, 'L');  // the reply fills 999 of the 1000 bytes
  const IdentityCase cases[] = {
      {"trickled byte by byte", {"\r\nSLOW\r\nOK\r\n", 40, 9}, "\r\nSLOW\r\n@@COM1\r"},
      {"exactly four characters", {"OK\r\n"}, "@@COM1\r"},
      {"fewer than four characters", {"OK\r"}, ""},
      {"keeps every line break", {"\r\nA\r\n\r\nB\n\rOK\r\n"}, "\r\nA\r\n\r\nB\n\r@@COM1\r"},
      {"garbage", {"\x01\xff\x7f garbage"}, ""},
      {"zero byte inside", {std::string("\r\nA\0B\r\nOK\r\n", 11)}, ""},
      {"OK not at the end", {"\r\nOK\r\nmore"}, ""},
      {"fills the reply buffer", {longest + "OK\r\n"}, longest + "@@COM1\r"},
      {"longer than the reply buffer", {std::string(1500, 'L') + "OK\r\n"}, ""},
  };
  for (const IdentityCase& c : cases) {
    ResetAll();
    fake::Device device = fake::Modem("X");
    device.replies["ATI92\r"] = c.reply;
    fake::Attach(1, device);
    ScanComPorts(nullptr);
    EXPECT_EQ(ListText(), c.record) << c.name;
    EXPECT_EQ(DeviceList[kDeviceListBytes - 1], '\0') << c.name;
  }
}

TEST_F(ScanTest, FullListKeepsWholeRecordsAndItsFinalZero) {
  // Nine replies of 500 bytes: records of 503 bytes, three fit in 1999.
  for (int n = 1; n <= 9; ++n) {
    fake::Device device = fake::Modem("X");
    device.replies["ATI92\r"] = {std::string(496, static_cast<char>('a' + n)) + "OK\r\n"};
    fake::Attach(n, device);
  }
  // A short one after the list is too full for the long ones still fits.
  fake::Attach(9, fake::Modem("S"));
  ScanComPorts(nullptr);
  std::string expected;
  for (int n = 1; n <= 3; ++n) {
    expected += std::string(496, static_cast<char>('a' + n)) + "@@COM" + std::to_string(n) + "\r";
  }
  expected += "\r\nS\r\n\r\n@@COM9\r";
  EXPECT_EQ(ListText(), expected);
  EXPECT_EQ(std::string(DeviceList + expected.size(), kDeviceListBytes - expected.size()),
            std::string(kDeviceListBytes - expected.size(), '\0'));
}

}  // namespace

namespace {

const std::string kLock2 = "Global\\Tavrin.Port.COM2";

// Every call that names COM2 or its lock, in order.
std::vector<std::string> Com2Calls() {
  std::vector<std::string> kept;
  for (const std::string& call : fake::PortCalls()) {
    if (call.find("COM2") != std::string::npos) kept.push_back(call);
  }
  return kept;
}

struct LockCase {
  const char* name;
  void (*setup)();
  std::uint64_t extra_ms;           // virtual time beyond the nine pauses and three polls
  std::vector<std::string> before;  // COM2's calls before its open
  std::vector<std::string> after;   // and after its close
};

class PortLockTest : public ScanTest {};

TEST_F(PortLockTest, AnotherScanOnThePortIsWaitedForWithinABound) {
  const std::string create = "CreateMutexA " + kLock2 + " security=null owner=0";
  const std::string wait = "WaitForSingleObject " + kLock2 + " 20000";
  const std::string release = "ReleaseMutex " + kLock2;
  const std::string close = "CloseHandle " + kLock2;
  const std::string local = "Local\\Tavrin.Port.COM2";
  const LockCase cases[] = {
      {"free", [] {}, 0, {create, wait}, {release, close}},
      // Another program's scan holds COM2 until 4 s: this one follows it.
      {"held until 4 s",
       [] { fake::HoldMutexElsewhere(kLock2, 4000); },
       4000 - 1500,
       {create, wait},
       {release, close}},
      // A holder that never lets go costs the bound, then the port is probed
      // without the lock: the open is what refuses a port in use.
      {"held for ever", [] { fake::HoldMutexElsewhere(kLock2); }, 20000, {create, wait, close}, {}},
      // A holder that died mid-probe: its mutex is taken over when it dies.
      {"abandoned at 2 s",
       [] { fake::HoldMutexElsewhere(kLock2, 2000, true); },
       2000 - 1500,
       {create, wait},
       {release, close}},
      {"Global refused, Local used",
       [] { fake::FailMutexNamespace("Global\\"); },
       0,
       {create, "CreateMutexA " + local + " security=null owner=0",
        "WaitForSingleObject " + local + " 20000"},
       {"ReleaseMutex " + local, "CloseHandle " + local}},
      {"no mutex at all, probed unlocked",
       [] { fake::FailMutexNamespace(""); },
       0,
       {create, "CreateMutexA " + local + " security=null owner=0"},
       {}},
  };
  for (const LockCase& c : cases) {
    ResetAll();
    fake::Attach(2, fake::Modem("M"));
    c.setup();
    ScanComPorts(nullptr);
    EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM2\r") << c.name;
    EXPECT_EQ(fake::NowMs(), 13500u + 15u + c.extra_ms) << c.name;
    std::vector<std::string> expected = c.before;
    for (const std::string& call : CallsFor("COM2")) expected.push_back(call);
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    // The lock is taken before the open and given up after the close.
    EXPECT_EQ(Com2Calls(), expected) << c.name;
    EXPECT_EQ(fake::OpenMutexHandles(), 0) << c.name;
    if (std::string(c.name) != "held for ever") {
      EXPECT_FALSE(fake::MutexHeld(kLock2)) << c.name;
    }
    EXPECT_TRUE(SameBytes(fake::Line(2), fake::InitialLineState())) << c.name;
  }
}

struct ExitCase {
  const char* step;
  std::string exit_at;
  fake::Transfer write;  // how the first write behaves
};

TEST_F(PortLockTest, ProcessEndingAtAnyStepOfAProbeLeavesThePortAsFound) {
  const ExitCase cases[] = {
      {"after the open", "Sleep 1500", {}},
      {"inside SetCommState", "SetCommState COM2", {}},
      {"after the line settings", "GetCommTimeouts COM2", {}},
      {"inside SetCommTimeouts", "SetCommTimeouts COM2", {}},
      {"during a write", "GetOverlappedResult COM2", {fake::Transfer::kPending, 2}},
      {"during a read", "ReadFile COM2", {}},
      {"before the third command", "WriteFile COM2 ATI92", {}},
  };
  for (const ExitCase& c : cases) {
    ResetAll();
    fake::Attach(2, fake::Modem("M"));
    fake::ScriptWrite(2, 0, c.write);
    fake::ExitProcessAt(c.exit_at);
    DeviceListWriter list;
    ClearDeviceList(&list);
    EXPECT_THROW(ProbePort(2, &list), fake::ProcessExit) << c.step;
    EXPECT_TRUE(fake::IsOpen(2)) << c.step;
    // The loader's notification at process exit, every other thread gone.
    EXPECT_EQ(DllMain(fake::Module(), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)), TRUE);
    EXPECT_FALSE(fake::IsOpen(2)) << c.step;
    EXPECT_TRUE(SameBytes(fake::Line(2), fake::InitialLineState())) << c.step;
    EXPECT_FALSE(fake::MutexHeld(kLock2)) << c.step;
    EXPECT_EQ(ProbedPort.port, nullptr) << c.step;
  }
}

TEST_F(PortLockTest, ProcessEndingBetweenPortsTouchesNothing) {
  fake::Attach(2, fake::Modem("M"));
  DeviceListWriter list;
  ClearDeviceList(&list);
  ProbePort(2, &list);
  const std::size_t before = fake::Calls().size();
  DllMain(fake::Module(), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  EXPECT_EQ(fake::Calls().size(), before);
}

TEST_F(PortLockTest, ProcessEndingRightAfterAnUntouchedOpenOnlyClosesThePort) {
  fake::Attach(2, fake::Modem("M"));
  fake::ExitProcessAt("Sleep 1500");
  DeviceListWriter list;
  ClearDeviceList(&list);
  EXPECT_THROW(ProbePort(2, &list), fake::ProcessExit);
  const std::size_t before = fake::Calls().size();
  DllMain(fake::Module(), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  const std::vector<std::string> calls = fake::Calls();
  // The abandoned lock is taken back while the port is closed.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()),
            (std::vector<std::string>{"WaitForSingleObject " + kLock2 + " 0", "CloseHandle COM2",
                                      "ReleaseMutex " + kLock2}));
}

struct TimerCase {
  const char* name;
  fake::WinmmFault fault;
  std::uint64_t scan_ms;
};

TEST_F(ScanTest, SilentReplyCostsFiveSecondsWithTheTimerResolutionAndMoreWithout) {
  // COM1 never answers, COM2 is a modem. Without a 1 ms resolution each 5 ms
  // poll lasts a 15.625 ms tick: 15625 ms for the silent reply.
  const TimerCase cases[] = {
      {"resolution granted", fake::WinmmFault::kNone, 13500 + 5000 + 15},
      {"no system folder", fake::WinmmFault::kNoSystemDirectory, 13500 + 15625 + 46},
      {"no winmm", fake::WinmmFault::kNoWinmm, 13500 + 15625 + 46},
      {"no timeEndPeriod", fake::WinmmFault::kNoTimeEndPeriod, 13500 + 15625 + 46},
      {"resolution refused", fake::WinmmFault::kPeriodRefused, 13500 + 15625 + 46},
  };
  for (const TimerCase& c : cases) {
    ResetAll();
    fake::FailWinmm(c.fault);
    fake::Attach(1, fake::Device{});
    fake::Attach(2, fake::Modem("M"));
    ScanComPorts(nullptr);
    EXPECT_EQ(fake::NowMs(), c.scan_ms) << c.name;
    EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM2\r") << c.name;
    EXPECT_EQ(
        CountCalls("timeBeginPeriod"),
        c.fault == fake::WinmmFault::kNone || c.fault == fake::WinmmFault::kPeriodRefused ? 1 : 0)
        << c.name;
    EXPECT_EQ(fake::TimerPeriodsInForce(), 0) << c.name;
    EXPECT_EQ(fake::WinmmReferences(), 0) << c.name;
    // Only ever from the system folder, by its full path.
    for (const std::string& call : fake::Calls()) {
      if (call.rfind("LoadLibraryA", 0) == 0) {
        EXPECT_EQ(call, "LoadLibraryA C:\\windows\\system32\\winmm.dll") << c.name;
      }
    }
  }
}

}  // namespace
