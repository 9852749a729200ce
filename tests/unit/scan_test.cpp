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
  // winmm from the system folder alone, where Windows can be told so.
  std::vector<std::string> expected = {
      "GetSystemDirectoryA size=260",
      "GetModuleHandleA kernel32.dll",
      "GetProcAddress AddDllDirectory",
      "LoadLibraryExA C:\\windows\\system32\\winmm.dll flags=2048",
      "GetProcAddress timeBeginPeriod",
      "GetProcAddress timeEndPeriod",
      "timeBeginPeriod 1",
  };
  for (int n = 1; n <= 9; ++n) {
    const std::string lock = "Global\\Tavrin.Port.COM" + std::to_string(n);
    expected.push_back("CreateMutexA " + lock + " security=set owner=0");
    expected.push_back("WaitForSingleObject " + lock + " 20000");
    expected.push_back("CreateFileA COM" + std::to_string(n) + kOpenArgs);
    expected.push_back("ReleaseMutex " + lock);
    expected.push_back("CloseHandle " + lock);
    expected.push_back("Sleep 1500");
  }
  // winmm stays loaded for the next scan.
  expected.push_back("timeEndPeriod 1");
  EXPECT_EQ(fake::Calls(), expected);
  EXPECT_EQ(fake::OpenMutexHandles(), 0);
  EXPECT_EQ(fake::WinmmReferences(), 1);
  // Every port's lock: Everyone may wait for it and release it, its creator
  // (the owner) has full control, and the Low label with no-write-up lets
  // low-integrity programs in. No owner or group: the creator's apply.
  EXPECT_EQ(fake::LastMutexDescriptor(),
            "D:(A;0;0x00100001;;;S-1-1-0)(A;0;0x001f0001;;;S-1-3-4)"
            "S:(ML;0;0x00000001;;;S-1-16-4096)");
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
      "PurgeComm COM2 flags=12",
      "WriteFile COM2 AT\r",
      "WriteFile COM2 AT&F2\r",
      "WriteFile COM2 ATI92\r",
      "SetCommTimeouts COM2",
      "SetCommState COM2",
      "CloseHandle COM2",
  };
  EXPECT_EQ(CallsFor("COM2"), expected);
  // After the pause the port's errors are cleared, and again after the line
  // is set; what the port had received is discarded only once the probe's
  // settings and time-outs are in force, just before the first command.
  const std::vector<std::string> all = fake::Calls();
  const auto at = [&](const std::string& call) {
    return std::find(all.begin(), all.end(), call) - all.begin();
  };
  EXPECT_EQ(all[at("CreateFileA COM2" + kOpenArgs) + 1], "Sleep 1500");
  EXPECT_EQ(all[at("CreateFileA COM2" + kOpenArgs) + 2], "ClearCommError COM2");
  EXPECT_EQ(all[at("SetCommState COM2") + 1], "ClearCommError COM2");
  EXPECT_EQ(all[at("PurgeComm COM2 flags=12") + 1], "WriteFile COM2 AT\r");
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
    // A read returns at once with what has arrived.
    EXPECT_EQ(line.timeouts.ReadIntervalTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(line.timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(line.timeouts.ReadTotalTimeoutConstant, 0u);
  }
  EXPECT_TRUE(SameBytes(fake::Line(4), found));
}

// A driver that reports more queued bytes than it delivers, on a port whose
// own read time-outs are none at all: the read must still come back.
TEST_F(ScanTest, ReadOfMoreThanHasArrivedReturnsAtOnceAndThePortGetsItsTimeoutsBack) {
  fake::LineState found = fake::InitialLineState();
  found.timeouts = {0, 0, 0, 0, 0};
  for (const DWORD extra : {1u, 5u, 999u}) {
    ResetAll();
    fake::SetLine(2, found);
    fake::Attach(2, fake::Modem("ACME"));
    fake::OverReportInput(2, extra);
    ScanComPorts(nullptr);
    for (const std::string& call : fake::PortCalls()) {
      EXPECT_EQ(call.rfind("HANG", 0), std::string::npos) << extra << ": " << call;
    }
    EXPECT_EQ(ListText(), "\r\nACME\r\n\r\n@@COM2\r") << extra;
    EXPECT_TRUE(SameBytes(fake::Line(2), found)) << extra;
  }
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
    // No dialogue, so nothing to purge for.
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
  const std::string create = "CreateMutexA " + kLock2 + " security=set owner=0";
  // SYNCHRONIZE | MUTEX_MODIFY_STATE
  const std::string open = "OpenMutexA " + kLock2 + " access=1048577 inherit=0";
  const std::string wait = "WaitForSingleObject " + kLock2 + " 20000";
  const std::string release = "ReleaseMutex " + kLock2;
  const std::string close = "CloseHandle " + kLock2;
  const std::string local = "Local\\Tavrin.Port.COM2";
  const std::string create_local = "CreateMutexA " + local + " security=set owner=0";
  const std::string open_local = "OpenMutexA " + local + " access=1048577 inherit=0";
  const LockCase cases[] = {
      {"free", [] {}, 0, {create, wait}, {release, close}},
      // Another program's scan holds COM2 until 4 s: this one follows it.
      {"held until 4 s",
       [] { fake::HoldMutexElsewhere(kLock2, 4000); },
       4000 - 1500,
       {create, wait},
       {release, close}},
      // Made by another user's program or a service with this descriptor:
      // CreateMutexA is refused, and the lock is opened for waiting instead.
      {"another user's scan holds it until 4 s",
       [] { fake::HoldMutexElsewhere(kLock2, 4000, false, fake::MutexAccess::kWaitOnly); },
       4000 - 1500,
       {create, open, wait},
       {release, close}},
      // The same at low integrity: the Low label lets the program in.
      {"low integrity, another user's scan holds it until 4 s",
       [] {
         fake::SetIntegrity(fake::Integrity::kLow);
         fake::HoldMutexElsewhere(kLock2, 4000, false, fake::MutexAccess::kWaitOnly);
       },
       4000 - 1500,
       {create, open, wait},
       {release, close}},
      // A mutex without the Low label is out of a low-integrity program's
      // reach, and it may make no mutex of its own: probed unlocked.
      {"low integrity, an unlabelled mutex",
       [] {
         fake::SetIntegrity(fake::Integrity::kLow);
         fake::HoldMutexElsewhere(kLock2, 4000);
       },
       0,
       {create, open, create_local, open_local},
       {}},
      // A holder that never lets go costs the bound, then the port is probed
      // without the lock: the open is what refuses a port in use.
      {"held for ever", [] { fake::HoldMutexElsewhere(kLock2); }, 20000, {create, wait, close}, {}},
      // A holder that died mid-probe: its mutex is taken over when it dies.
      {"abandoned at 2 s",
       [] { fake::HoldMutexElsewhere(kLock2, 2000, true); },
       2000 - 1500,
       {create, wait},
       {release, close}},
      // An old copy of another user made it with the default descriptor.
      {"Global refused, Local used",
       [] { fake::HoldMutexElsewhere(kLock2, fake::kForever, false, fake::MutexAccess::kNothing); },
       0,
       {create, open, create_local, "WaitForSingleObject " + local + " 20000"},
       {"ReleaseMutex " + local, "CloseHandle " + local}},
      // Windows XP refuses a new mutex a label, for want of a privilege or
      // as an ACE of a type it does not know (ERROR_INVALID_ACL, 1336;
      // ERROR_INVALID_SECURITY_DESCR, 1338): the same mutex is made
      // without it, and taken.
      {"Windows XP, free",
       [] { fake::SetPreVistaWindows(true); },
       0,
       {create, create, wait},
       {release, close}},
      {"Windows XP that knows no label ACE",
       [] { fake::SetPreVistaWindows(true, 1336); },
       0,
       {create, create, wait},
       {release, close}},
      {"Windows XP that calls the descriptor invalid",
       [] { fake::SetPreVistaWindows(true, 1338); },
       0,
       {create, create, wait},
       {release, close}},
      // An existing mutex is opened whatever the descriptor says.
      {"Windows XP, held until 4 s",
       [] {
         fake::SetPreVistaWindows(true);
         fake::HoldMutexElsewhere(kLock2, 4000);
       },
       4000 - 1500,
       {create, wait},
       {release, close}},
      {"no mutex at all, probed unlocked",
       [] { fake::FailMutexNamespace(""); },
       0,
       {create, open, create_local, open_local},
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
    EXPECT_EQ(fake::MutexesOwnedHere(), 0) << c.name;
    EXPECT_TRUE(SameBytes(fake::Line(2), fake::InitialLineState())) << c.name;
  }
}

TEST_F(PortLockTest, OnWindowsXpTheLockKeepsItsAccessRulesWithoutTheLabel) {
  fake::SetPreVistaWindows(true);
  fake::Attach(2, fake::Modem("M"));
  ScanComPorts(nullptr);
  EXPECT_EQ(fake::LastMutexDescriptor(), "D:(A;0;0x00100001;;;S-1-1-0)(A;0;0x001f0001;;;S-1-3-4)");
  EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM2\r");
  EXPECT_EQ(CountCalls("CreateMutexA Global\\"), 18);
  EXPECT_EQ(CountCalls("CreateMutexA Local\\"), 0);
  EXPECT_EQ(fake::OpenMutexHandles(), 0);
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

// What a killed probe must never do: write one port's settings onto
// another, or leave a port open, changed, or locked.
TEST_F(PortLockTest, ProcessEndingAtAnyCallOfTwoProbesLeavesBothPortsAsFound) {
  fake::LineState other = fake::InitialLineState();
  other.dcb.BaudRate = 1200;
  other.timeouts = {7, 7, 7, 7, 7};
  const auto probe_both = [&] {
    fake::Attach(2, fake::Modem("M"));
    fake::Attach(3, fake::Modem("N"));
    fake::SetLine(3, other);
    DeviceListWriter list;
    ClearDeviceList(&list);
    ProbePort(2, &list);
    ProbePort(3, &list);
  };
  probe_both();
  const int calls = static_cast<int>(fake::Calls().size());
  ASSERT_GT(calls, 40);
  for (int n = 0; n < calls; ++n) {
    ResetAll();
    fake::ExitProcessAtCall(n);
    EXPECT_THROW(probe_both(), fake::ProcessExit) << n;
    const std::string killed_in = fake::Calls().back();
    const std::string at = std::to_string(n) + ": " + killed_in;
    DllMain(fake::Module(), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
    EXPECT_TRUE(SameBytes(fake::Line(2), fake::InitialLineState())) << at;
    EXPECT_TRUE(SameBytes(fake::Line(3), other)) << at;
    // Killed inside its own close, a port stays open until the process's
    // end closes every handle; otherwise the detach has closed it.
    EXPECT_EQ(fake::IsOpen(2), killed_in == "CloseHandle COM2") << at;
    EXPECT_EQ(fake::IsOpen(3), killed_in == "CloseHandle COM3") << at;
    EXPECT_EQ(fake::MutexesOwnedHere(), 0) << at;
    EXPECT_EQ(CountCalls("MISUSE"), 0) << at;
  }
}

TEST_F(PortLockTest, ExitRecordIsClearOnceAProbeHasEnded) {
  struct {
    const char* name;
    void (*setup)();
  } const cases[] = {
      {"found", [] { fake::Attach(2, fake::Modem("M")); }},
      {"failed dialogue", [] { fake::Attach(2, fake::Device{}); }},
      {"line settings refused",
       [] {
         fake::Attach(2, fake::Modem("M"));
         fake::FailSettingsCall(2, fake::SettingsCall::kSetCommState);
       }},
      {"time-outs refused",
       [] {
         fake::Attach(2, fake::Modem("M"));
         fake::FailSettingsCall(2, fake::SettingsCall::kSetCommTimeouts);
       }},
      {"absent", [] {}},
  };
  const ProbedPortState clear = {};
  for (const auto& c : cases) {
    ResetAll();
    c.setup();
    DeviceListWriter list;
    ClearDeviceList(&list);
    ProbePort(2, &list);
    EXPECT_EQ(std::memcmp(&ProbedPort, &clear, sizeof clear), 0) << c.name;
  }
}

// Killed just after a call has done its work, before the library has seen
// it return: the exit path must neither touch a port already closed nor
// leave one that a completed call changed.
TEST_F(PortLockTest, ProcessEndingJustAfterACallsEffectLeavesThePortAsFound) {
  const char* const calls[] = {"CreateFileA COM2",     "SetCommState COM2",
                               "SetCommTimeouts COM2", "WriteFile COM2 ATI92",
                               "CloseHandle COM2",     "ReleaseMutex Global\\Tavrin.Port.COM2"};
  for (const char* call : calls) {
    ResetAll();
    fake::Attach(2, fake::Modem("M"));
    fake::ExitProcessAfter(call);
    DeviceListWriter list;
    ClearDeviceList(&list);
    EXPECT_THROW(ProbePort(2, &list), fake::ProcessExit) << call;
    DllMain(fake::Module(), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
    EXPECT_TRUE(SameBytes(fake::Line(2), fake::InitialLineState())) << call;
    EXPECT_EQ(fake::MutexesOwnedHere(), 0) << call;
    // Only the open's handle is still unknown to the record: the process's
    // end closes it, as it does every handle.
    EXPECT_EQ(fake::IsOpen(2), std::string(call) == "CreateFileA COM2") << call;
    EXPECT_EQ(CountCalls("MISUSE"), 0) << call << "\n" << Joined(fake::Calls());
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

TEST_F(ScanTest, BytesTheDeviceSentBeforeTheDialogueAreNotTakenForItsReplies) {
  // COM2 is opened at 1.5 s and left alone until 3 s. Something arrives
  // meanwhile, and the modem's real replies come 20 ms after each command:
  // read as the reply to AT, a stale OK would put the dialogue one reply
  // behind, and the identity would be lost.
  const char* const stale[] = {"\r\nOK\r\n", "\r\nRING\r\n", "\r\nNO CARRIER\r\n\r\nOK\r\n"};
  for (const char* bytes : stale) {
    ResetAll();
    fake::Device modem = fake::Modem("M");
    for (auto& [command, reply] : modem.replies) reply.delay_ms = 20;
    fake::Attach(2, modem);
    fake::ArriveAt(2, bytes, 2000);
    ScanComPorts(nullptr);
    EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM2\r") << bytes;
  }
}

struct BusyCase {
  const char* name;
  bool lock_abandoned;
  void (*port)();
  int opens;               // CreateFileA calls on COM2
  std::uint64_t extra_ms;  // virtual time beyond the nine pauses
  bool found;
};

TEST_F(ScanTest, BusyPortAfterAHolderDiedIsTriedAgainForTwoSeconds) {
  // The lock's holder dies at 2 s, its port closed by its exit notification
  // at 2.25 s. With a modem, the three replies add 15 ms.
  const BusyCase cases[] = {
      {"freed soon after the death", true, [] { fake::SetBusyUntil(2, 2250); }, 4, 500 + 300 + 15,
       true},
      {"still held after 2 s", true, [] { fake::SetBusy(2); }, 21, 500 + 2000, false},
      {"absent: no use waiting", true, [] { fake::SetAbsent(2); }, 1, 500, false},
      // Without a death, a busy port is another program's: no second try, so
      // that a crowd of scans is no slower.
      {"busy, lock free", false, [] { fake::SetBusyUntil(2, 2250); }, 1, 0, false},
  };
  for (const BusyCase& c : cases) {
    ResetAll();
    fake::Attach(2, fake::Modem("M"));
    if (c.lock_abandoned) fake::HoldMutexElsewhere(kLock2, 2000, true);
    c.port();
    ScanComPorts(nullptr);
    EXPECT_EQ(CountCalls("CreateFileA COM2"), c.opens) << c.name;
    EXPECT_EQ(fake::NowMs(), 13500u + c.extra_ms) << c.name;
    EXPECT_EQ(ListText(), c.found ? "\r\nM\r\n\r\n@@COM2\r" : "") << c.name;
    EXPECT_EQ(fake::MutexesOwnedHere(), 0) << c.name;
  }
}

struct TimerCase {
  const char* name;
  fake::WinmmFault fault;
  std::uint64_t scan_ms;
  int periods;  // timeBeginPeriod calls
};

TEST_F(ScanTest, SilentReplyCostsFiveSecondsWithTheTimerResolutionAndMoreWithout) {
  // COM1 never answers, COM2 is a modem. Without a 1 ms resolution each 5 ms
  // poll lasts a 15.625 ms tick: 15625 ms for the silent reply.
  const TimerCase cases[] = {
      {"resolution granted", fake::WinmmFault::kNone, 13500 + 5000 + 15, 1},
      {"older Windows, without the search flags", fake::WinmmFault::kNoSearchFlags,
       13500 + 5000 + 15, 1},
      {"no system folder", fake::WinmmFault::kNoSystemDirectory, 13500 + 15625 + 46, 0},
      {"no winmm", fake::WinmmFault::kNoWinmm, 13500 + 15625 + 46, 0},
      {"no timeEndPeriod", fake::WinmmFault::kNoTimeEndPeriod, 13500 + 15625 + 46, 0},
      {"resolution refused", fake::WinmmFault::kPeriodRefused, 13500 + 15625 + 46, 1},
  };
  for (const TimerCase& c : cases) {
    ResetAll();
    fake::FailWinmm(c.fault);
    fake::Attach(1, fake::Device{});
    fake::Attach(2, fake::Modem("M"));
    ScanComPorts(nullptr);
    EXPECT_EQ(fake::NowMs(), c.scan_ms) << c.name;
    EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM2\r") << c.name;
    EXPECT_EQ(CountCalls("timeBeginPeriod"), c.periods) << c.name;
    EXPECT_EQ(fake::TimerPeriodsInForce(), 0) << c.name;
    // Only ever from the system folder, by its full path, and alone in the
    // search where Windows knows how.
    const std::string path = "C:\\windows\\system32\\winmm.dll";
    for (const std::string& call : fake::Calls()) {
      if (call.rfind("LoadLibrary", 0) == 0) {
        EXPECT_EQ(call, c.fault == fake::WinmmFault::kNoSearchFlags
                            ? "LoadLibraryA " + path
                            : "LoadLibraryExA " + path + " flags=2048")
            << c.name;
      }
    }
  }
}

TEST_F(ScanTest, WinmmIsLoadedByTheFirstScanAndKeptForTheNext) {
  for (int scan = 1; scan <= 3; ++scan) ScanComPorts(nullptr);
  EXPECT_EQ(CountCalls("LoadLibrary"), 1);
  EXPECT_EQ(CountCalls("FreeLibrary"), 0);
  EXPECT_EQ(fake::WinmmMappings(), 1);
  EXPECT_EQ(CountCalls("timeBeginPeriod 1"), 3);
  EXPECT_EQ(CountCalls("timeEndPeriod 1"), 3);
  EXPECT_EQ(fake::TimerPeriodsInForce(), 0);
}

TEST_F(ScanTest, SystemFolderPathsUpToTheBufferAreLoadedAndLongerOnesRefused) {
  // The full name is the folder, "\winmm.dll" (10 characters) and a zero, in
  // a buffer of 260 bytes: a folder of 249 characters fits, 250 does not.
  struct {
    std::size_t length;
    bool loaded;
  } const cases[] = {{3, true}, {249, true}, {250, false}, {259, false}};
  for (const auto& c : cases) {
    ResetAll();
    fake::SetSystemDirectory("C:" + std::string(c.length - 2, 'd'));
    ScanComPorts(nullptr);
    EXPECT_EQ(CountCalls("LoadLibrary"), c.loaded ? 1 : 0) << c.length;
    EXPECT_EQ(fake::WinmmReferences(), c.loaded ? 1 : 0) << c.length;
  }
}

}  // namespace
