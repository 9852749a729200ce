#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "library_fixture.h"
#include "lifecycle/dll_main.h"
#include "probe/scan.h"
#include "tavrin.h"

namespace {

class LifecycleTest : public LibraryTest {};

TEST_F(LifecycleTest, FirstLoadStartsOneScanThreadThatHoldsTheModuleUntilItEnds) {
  ResetToBeforeLoad();  // the attach must make the device-list lock itself
  fake::Attach(2, fake::Modem("ABC123"));
  fake::HoldSleeps();
  EXPECT_EQ(Load(), TRUE);
  EXPECT_EQ(fake::ThreadsCreated(), 1);
  // ScanThread is claimed in one atomic step, and the module reference
  // exists before the thread does. The thread runs only once the loader
  // lock is free, so these are all of the attach's calls.
  const std::vector<std::string> start = {
      "InitializeCriticalSection",
      "InterlockedCompareExchangePointer exchange=1 comparand=0 was=0",
      "GetModuleHandleExA flags=4",
      "CreateThread security=null stack=0 parameter=null flags=0",
      "InterlockedExchangePointer value=handle was=1",
  };
  const std::vector<std::string> calls = fake::Calls();
  ASSERT_GE(calls.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + start.size()), start);
  EXPECT_NE(Shared.ScanThread, nullptr);
  EXPECT_EQ(OwnScanThread, Shared.ScanThread);
  WaitUntil([] { return fake::SleepersHeld() == 1; });
  EXPECT_EQ(fake::ModuleReferences(), 2);  // the loader's and the scan's

  fake::ReleaseSleeps();
  EXPECT_EQ(WaitForOwnScan(), ScanWait::kEnded);
  fake::JoinThreads();
  EXPECT_EQ(CountCalls("WaitForSingleObject thread INFINITE"), 1);
  EXPECT_EQ(fake::ModuleReferences(), 1);
  EXPECT_EQ(CountCalls("FreeLibraryAndExitThread code=0"), 1);
  EXPECT_EQ(ListText(), "\r\nABC123\r\n\r\n@@COM2\r");
  // The scan's timer resolution has ended; winmm stays for the next scan.
  EXPECT_EQ(fake::TimerPeriodsInForce(), 0);
  EXPECT_EQ(fake::WinmmReferences(), 1);
}

TEST_F(LifecycleTest, TwentyLoadScanFreeCyclesLeaveNothingBehind) {
  fake::Attach(2, fake::Modem("ABC123"));
  int handles_after_first = 0;
  for (int cycle = 1; cycle <= 20; ++cycle) {
    // Each load maps the library afresh: its data as at the first load,
    // and, with no other process holding it, its shared section too.
    ForgetLibraryState();
    Load();
    EXPECT_EQ(FindComDevice("ABC123", 0), 2) << cycle;
    fake::JoinThreads();
    EXPECT_EQ(DllMain(fake::Module(), DLL_PROCESS_DETACH, nullptr), TRUE);
    if (cycle == 1) handles_after_first = fake::OpenHandles();
    EXPECT_EQ(fake::OpenHandles(), handles_after_first) << cycle;
    EXPECT_EQ(fake::LiveCriticalSections(), 0) << cycle;
    EXPECT_EQ(fake::ModuleReferences(), 1) << cycle;
    EXPECT_EQ(fake::TimerPeriodsInForce(), 0) << cycle;
  }
  // winmm's start-up ran once, and its handles are all that stays.
  EXPECT_EQ(fake::WinmmMappings(), 1);
  EXPECT_EQ(handles_after_first, fake::kWinmmStartupHandles);
}

TEST_F(LifecycleTest, UnloadClosesTheScanThreadHandleAndDeletesTheLock) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    ResetToBeforeLoad();
    Load();
    EXPECT_EQ(WaitForOwnScan(), ScanWait::kEnded);
    fake::JoinThreads();
    EXPECT_EQ(fake::OpenThreadHandles(), 1);
    const std::size_t before = fake::Calls().size();
    EXPECT_EQ(DllMain(fake::Module(), DLL_PROCESS_DETACH, nullptr), TRUE);
    const std::vector<std::string> calls = fake::Calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()),
              (std::vector<std::string>{"CloseHandle thread", "DeleteCriticalSection"}));
    EXPECT_EQ(fake::OpenThreadHandles(), 0);
    EXPECT_EQ(OwnScanThread, nullptr);
    // The next load of this process finds the shared word still set.
    Shared = SharedState{};
  }
}

TEST_F(LifecycleTest, LoadWhileAScanThreadIsRecordedStartsNone) {
  HANDLE others = reinterpret_cast<HANDLE>(0x1234);  // another process's handle
  Shared.ScanThread = others;
  EXPECT_EQ(Load(), TRUE);
  EXPECT_EQ(fake::ThreadsCreated(), 0);
  EXPECT_EQ(Shared.ScanThread, others);
  EXPECT_EQ(OwnScanThread, nullptr);
  // That handle is never waited on here.
  EXPECT_EQ(WaitForOwnScan(), ScanWait::kNoScan);
  EXPECT_EQ(CountCalls("WaitForSingleObject"), 0);
}

TEST_F(LifecycleTest, LoadStillSucceedsWhenTheScanCannotStart) {
  struct {
    const char* name;
    void (*fault)();
    std::vector<std::string> calls;
  } const cases[] = {
      {"thread creation fails",
       fake::FailCreateThread,
       {"InterlockedCompareExchangePointer exchange=1 comparand=0 was=0",
        "GetModuleHandleExA flags=4", "CreateThread security=null stack=0 parameter=null flags=0",
        "FreeLibrary", "InterlockedExchangePointer value=0 was=1"}},
      {"no module reference",
       fake::FailGetModuleHandleEx,
       {"InterlockedCompareExchangePointer exchange=1 comparand=0 was=0",
        "GetModuleHandleExA flags=4", "InterlockedExchangePointer value=0 was=1"}},
  };
  for (const auto& c : cases) {
    ResetToBeforeLoad();
    c.fault();
    EXPECT_EQ(Load(), TRUE) << c.name;
    std::vector<std::string> expected = {"InitializeCriticalSection"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(fake::Calls(), expected) << c.name;
    EXPECT_EQ(fake::ThreadsCreated(), 0) << c.name;
    EXPECT_EQ(Shared.ScanThread, nullptr) << c.name;
    EXPECT_EQ(OwnScanThread, nullptr) << c.name;
    EXPECT_EQ(fake::ModuleReferences(), 1) << c.name;
    EXPECT_EQ(WaitForOwnScan(), ScanWait::kNoScan) << c.name;
    EXPECT_EQ(FindComDevice("X", 0), 0) << c.name;
  }
}

TEST_F(LifecycleTest, TwoAttachesMeetingAtTheCheckStartOneScan) {
  // Two processes attach at once: each its own loader, the shared words common.
  fake::HoldCreateThread();
  std::thread first([] { DllMain(fake::Module(), DLL_PROCESS_ATTACH, nullptr); });
  WaitUntil([] { return fake::CreateThreadCallersHeld() == 1; });
  std::atomic<bool> second_done{false};
  std::thread second([&] {
    DllMain(fake::Module(), DLL_PROCESS_ATTACH, nullptr);
    second_done = true;
  });
  // The second must not reach CreateThread; it returns while the first is
  // still inside it.
  WaitUntil([&] { return second_done.load() || fake::CreateThreadCallersHeld() > 1; });
  EXPECT_TRUE(second_done);
  EXPECT_EQ(fake::CreateThreadCallersHeld(), 1);
  EXPECT_NE(Shared.ScanThread, nullptr);  // claimed, not yet a handle
  fake::ReleaseCreateThread();
  first.join();
  second.join();
  EXPECT_EQ(fake::ThreadsCreated(), 1);
  EXPECT_EQ(CountCalls("CreateThread"), 1);
  EXPECT_EQ(Shared.ScanThread, OwnScanThread);
  fake::JoinThreads();
}

TEST_F(LifecycleTest, EachNotificationDoesItsOwnShareOnly) {
  // A loaded library with no scan of its own and no port being probed.
  const LPVOID at_exit = reinterpret_cast<LPVOID>(1);
  struct {
    DWORD reason;
    LPVOID reserved;
    std::vector<std::string> calls;
  } const cases[] = {
      {DLL_THREAD_ATTACH, nullptr, {}},
      {DLL_THREAD_DETACH, nullptr, {}},
      // FreeLibrary: the lock goes, as nothing can hold it any more.
      {DLL_PROCESS_DETACH, nullptr, {"DeleteCriticalSection"}},
      // Process exit: a killed thread may still hold the lock; it stays.
      {DLL_PROCESS_DETACH, at_exit, {}},
  };
  for (const auto& c : cases) {
    ResetAll();
    EXPECT_EQ(DllMain(fake::Module(), c.reason, c.reserved), TRUE) << c.reason;
    EXPECT_EQ(fake::Calls(), c.calls) << c.reason << " " << c.reserved;
  }
}

TEST_F(LifecycleTest, InitClaimsItsFlagInOneAtomicStep) {
  EXPECT_EQ(Init(), 0);
  ASSERT_FALSE(fake::Calls().empty());
  EXPECT_EQ(fake::Calls().front(), "InterlockedCompareExchange exchange=1 comparand=0 was=0");
  fake::SetCallLog(false);
  fake::Reset();
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(fake::Calls(),
            std::vector<std::string>{"InterlockedCompareExchange exchange=1 comparand=0 was=1"});
  CreateDeviceListLock();  // for the teardown's bookkeeping after the Reset
}

TEST_F(LifecycleTest, InitsReleasedTogetherScanOnce) {
  fake::Attach(3, fake::Modem("M"));
  constexpr int kCallers = 8;
  std::atomic<int> waiting{0};
  std::atomic<bool> go{false};
  std::vector<int> results(kCallers, -1);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      ++waiting;
      while (!go) std::this_thread::yield();
      results[i] = Init();
    });
  }
  WaitUntil([&] { return waiting == kCallers; });
  go = true;
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(std::count(results.begin(), results.end(), 0), 1);
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), kCallers - 1);
  EXPECT_EQ(fake::OpenCount(3), 1);
}

TEST_F(LifecycleTest, FirstInitScansAndLaterOnesReturnAtOnce) {
  fake::Attach(7, fake::Modem("M"));
  EXPECT_EQ(Init(), 0);
  EXPECT_EQ(Shared.InitDone, 1);
  // Nine pauses of 1500 ms and three replies seen at the first 5 ms poll.
  EXPECT_EQ(fake::NowMs(), 13500u + 15u);
  EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM7\r");

  const std::uint64_t before = fake::NowMs();
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(fake::NowMs(), before);
  EXPECT_EQ(fake::OpenCount(7), 1);
  EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM7\r");
}

TEST_F(LifecycleTest, InitAfterAnotherProcessInitedDoesNotScan) {
  Shared.InitDone = 1;
  fake::Attach(7, fake::Modem("M"));
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(fake::OpenCount(7), 0);
  EXPECT_EQ(ListText(), "");
}

TEST_F(LifecycleTest, InitDuringTheBackgroundScanWaitsForItThenScansAlone) {
  fake::Attach(3, fake::Modem("M"));
  fake::HoldSleeps();
  Load();
  WaitUntil([] { return fake::SleepersHeld() == 1; });

  std::atomic<int> result{-1};
  std::thread client([&] { result = Init(); });
  // The flag is claimed before the wait: an Init elsewhere now returns 1 at
  // once instead of scanning beside the background scan.
  if (!WaitUntil([] { return Shared.InitDone == 1; })) {
    ADD_FAILURE() << "Init waits before it claims the flag";
    fake::ReleaseSleeps();
    client.join();
    return;
  }
  EXPECT_EQ(Init(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result, -1);  // still waiting behind the background scan
  EXPECT_EQ(fake::OpenCount(1), 0);
  fake::ReleaseSleeps();
  client.join();

  EXPECT_EQ(result, 0);
  EXPECT_EQ(fake::OpenCount(3), 2);  // once per scan
  EXPECT_EQ(fake::MaxPortsOpenAtOnce(), 1);
  // The Init scan began only after the background thread had ended.
  const std::vector<std::string> calls = fake::Calls();
  const auto exit = std::find(calls.begin(), calls.end(), "FreeLibraryAndExitThread code=0");
  ASSERT_NE(exit, calls.end());
  EXPECT_EQ(std::count_if(calls.begin(), exit,
                          [](const std::string& c) { return c.rfind("CreateFileA COM1", 0) == 0; }),
            1);
  EXPECT_EQ(ListText(), "\r\nM\r\n\r\n@@COM3\r");
}

TEST_F(LifecycleTest, ConcurrentInitsScanOnce) {
  fake::Attach(3, fake::Modem("M"));
  fake::HoldSleeps();
  std::atomic<int> results[2] = {-1, -1};
  std::thread first([&] { results[0] = Init(); });
  WaitUntil([] { return fake::SleepersHeld() == 1; });
  std::thread second([&] { results[1] = Init(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fake::ReleaseSleeps();
  first.join();
  second.join();
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(fake::OpenCount(3), 1);
}

}  // namespace
