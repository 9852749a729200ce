#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "lifecycle/dll_main.h"
#include "tavrin.h"

namespace {

class LookupTest : public LibraryTest {
 protected:
  // A finished scan in a process that has called Init: no waiting involved.
  static void SetList(const std::string& text) {
    ASSERT_LT(text.size(), kDeviceListBytes);
    std::memcpy(DeviceList, text.data(), text.size());
    Shared.InitDone = 1;
  }
};

struct LookupCase {
  const char* name;
  int index;
  int port;
};

TEST_F(LookupTest, NamesAndIndexesAgainstAListOfDevices) {
  SetList(
      "\r\nXYZ Q\r\n@@COM2\r"           // COM2: XYZ and Q
      "\r\n*XYZ B\\C B\\Q\r\n@@COM4\r"  // COM4: *XYZ, B\C and B\Q
      "\r\nABC123 ABC123\r\n@@COM7\r"   // COM7: the pattern twice in one identity
      "\r\nXAAAY\r\n@@COM9\r");         // COM9: occurrences that would overlap
  const LookupCase cases[] = {
      {"XYZ", 0, 2},
      {"*XYZ", 0, 2},
      {"ROOT\\XYZ", 0, 2},
      {"XYZ", 1, 4},  // occurrences are counted over the whole list
      {"XYZ", 2, 0},
      {"**XYZ", 0, 4},   // one asterisk stripped: searches *XYZ
      {"\\*XYZ", 0, 4},  // no stripping of the asterisk after a backslash
      {"\\XYZ", 0, 2},
      {"A\\B\\C", 0, 4},  // everything after the first backslash
      {"A\\B\\Q", 0, 4},  // B\Q, not the Q after the last backslash
      {"*A\\B", 0, 4},    // the backslash rule first: searches B
      {"ABC123", 0, 7},
      {"ABC123", 1, 7},
      {"ABC123", 2, 0},
      {"ABC123 ABC123", 0, 7},
      {"ABC123 ABC123", 1, 0},  // occurrences never overlap
      {"AA", 0, 9},
      {"AA", 1, 0},   // the search goes on after the whole occurrence
      {"xyz", 0, 0},  // case-sensitive
      {"NOSUCH", 0, 0},
      {"", 0, 0},
      {"*", 0, 0},
      {"ROOT\\", 0, 0},
      {"NOSUCH", -1, 2},  // a negative index answers the first record's port
      {"XYZ", INT_MIN, 2},
      {"XYZ", INT_MAX, 0},
      {"@@COM", 0, 4},       // a match inside a marker answers the next one
      {"COM2\r\r\n", 0, 4},  // and so does one across two records
      {"COM9", 0, 0},        // no marker after the last one
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(FindComDevice(c.name, c.index), c.port) << '"' << c.name << "\" " << c.index;
  }
}

TEST_F(LookupTest, EmptyListAnswersZeroWithoutLookingAtTheName) {
  SetList("");
  EXPECT_EQ(FindComDevice("XYZ", 0), 0);
  EXPECT_EQ(FindComDevice("XYZ", -1), 0);
  EXPECT_EQ(FindComDevice(nullptr, 0), 0);
}

TEST_F(LookupTest, NullNameAnswersZero) {
  SetList("\r\nXYZ\r\n@@COM2\r");
  EXPECT_EQ(FindComDevice(nullptr, 0), 0);
}

TEST_F(LookupTest, NamesBeyondThePatternBufferAnswerZero) {
  const std::string identity(199, 'p');
  SetList("\r\n" + identity + "q\r\n@@COM3\r");
  EXPECT_EQ(FindComDevice(identity.c_str(), 0), 3);  // 199 characters fit
  EXPECT_EQ(FindComDevice((identity + "q").c_str(), 0), 0);
  EXPECT_EQ(FindComDevice(("ROOT\\" + identity).c_str(), 0), 3);  // the prefix does not count
  EXPECT_EQ(FindComDevice(std::string(5000, 'p').c_str(), 0), 0);
}

TEST_F(LookupTest, DigitsAfterTheMarkerAreReadLikeAtoi) {
  SetList("id1@@COM 12x\rid2@@COM-3\rid3@@COM99999999999999999999\rid4@@COM\r");
  EXPECT_EQ(FindComDevice("id1", 0), 12);
  EXPECT_EQ(FindComDevice("id2", 0), -3);
  EXPECT_EQ(FindComDevice("id3", 0), INT_MAX);
  EXPECT_EQ(FindComDevice("id4", 0), 0);
}

TEST_F(LookupTest, FullListIsSearchedToItsLastRecord) {
  std::string list;
  for (int n = 1; list.size() < 1900; n = n % 9 + 1) {
    list += "\r\nfiller" + std::to_string(n) + "\r\n@@COM" + std::to_string(n) + "\r";
  }
  list += "\r\nLAST\r\n@@COM8\r";
  list.resize(kDeviceListBytes - 1, 'z');  // text up to the final zero
  SetList(list);
  EXPECT_EQ(FindComDevice("LAST", 0), 8);
  EXPECT_EQ(FindComDevice("zzz", 0), 0);  // no marker after the tail
}

TEST_F(LookupTest, WithoutInitAndWithoutAScanOfItsOwnAnswersZeroAtOnce) {
  std::memcpy(DeviceList, "\r\nXYZ\r\n@@COM2\r", 15);
  EXPECT_EQ(FindComDevice("XYZ", 0), 0);                 // no scan thread at all
  Shared.ScanThread = reinterpret_cast<HANDLE>(0x1234);  // another process's
  EXPECT_EQ(FindComDevice("XYZ", 0), 0);
  EXPECT_EQ(CountCalls("WaitForSingleObject"), 0);
  // After an Init elsewhere it reads its own list, still without a wait.
  Shared.InitDone = 1;
  EXPECT_EQ(FindComDevice("XYZ", 0), 2);
  EXPECT_EQ(CountCalls("WaitForSingleObject"), 0);
}

TEST_F(LookupTest, FailedWaitAnswersZero) {
  std::memcpy(DeviceList, "\r\nXYZ\r\n@@COM2\r", 15);
  OwnScanThread = reinterpret_cast<HANDLE>(0x1234);  // not a thread the fake knows
  EXPECT_EQ(FindComDevice("XYZ", 0), 0);
  EXPECT_EQ(CountCalls("WaitForSingleObject"), 1);
}

TEST_F(LookupTest, OnceTheScanHasBeenSeenToEndLaterLookupsDoNotWait) {
  fake::Attach(2, fake::Modem("XYZ"));
  Load();
  EXPECT_EQ(FindComDevice("XYZ", 0), 2);
  EXPECT_EQ(CountCalls("WaitForSingleObject thread"), 1);
  for (int call = 0; call < 5; ++call) EXPECT_EQ(FindComDevice("XYZ", 0), 2);
  EXPECT_EQ(Init(), 0);  // Init's wait for the scan is skipped the same way
  EXPECT_EQ(FindComDevice("XYZ", 0), 2);
  EXPECT_EQ(CountCalls("WaitForSingleObject thread"), 1);
}

TEST_F(LookupTest, AfterInitNoWaitAtAll) {
  fake::Attach(2, fake::Modem("XYZ"));
  EXPECT_EQ(Init(), 0);
  EXPECT_EQ(FindComDevice("XYZ", 0), 2);
  EXPECT_EQ(CountCalls("WaitForSingleObject thread"), 0);
}

TEST_F(LookupTest, DuringTheBackgroundScanSixteenCallersWaitAndGetTheCompleteAnswer) {
  fake::Attach(3, fake::Modem("ABC123"));
  fake::Attach(5, fake::Modem("ABC123"));
  fake::HoldSleeps();
  Load();
  WaitUntil([] { return fake::SleepersHeld() == 1; });

  constexpr int kCallers = 16;
  std::atomic<int> answered{0};
  std::vector<int> ports(kCallers, -1);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      ports[i] = FindComDevice("*ABC123", i % 2);
      ++answered;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answered, 0);  // all blocked behind the scan
  fake::ReleaseSleeps();
  for (std::thread& caller : callers) caller.join();
  for (int i = 0; i < kCallers; ++i) EXPECT_EQ(ports[i], i % 2 == 0 ? 3 : 5) << i;
  // Each waited without a time limit: a timed wait would have run out
  // during the scan and cost its whole time-out on the clock.
  EXPECT_EQ(CountCalls("WaitForSingleObject thread INFINITE"), kCallers);
  EXPECT_EQ(CountCalls("WaitForSingleObject thread"), kCallers);
  EXPECT_EQ(fake::NowMs(), 13500u + 30u);
  // Once the scan has ended, calls return at once.
  EXPECT_EQ(FindComDevice("ABC123", 1), 5);
}

TEST_F(LookupTest, AfterInitStillWaitsForAScanThreadThatHasNotStartedYet) {
  // The new thread is held before it runs (here by the loader lock, as on a
  // loaded machine it may simply start late) while Init sets the flag: the
  // thread does not hold the device-list lock yet, and the list is empty.
  fake::Attach(5, fake::Modem("ABC123"));
  fake::LoaderLock();
  DllMain(fake::Module(), DLL_PROCESS_ATTACH, nullptr);
  std::atomic<int> init_result{-1};
  std::thread client([&] { init_result = Init(); });
  WaitUntil([] { return Shared.InitDone == 1; });

  constexpr int kCallers = 8;
  std::atomic<int> answered{0};
  std::vector<int> ports(kCallers, -1);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      ports[i] = FindComDevice("ABC123", 0);
      ++answered;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answered, 0);  // none answered from the empty list
  fake::LoaderUnlock();
  for (std::thread& caller : callers) caller.join();
  client.join();
  for (int i = 0; i < kCallers; ++i) EXPECT_EQ(ports[i], 5) << i;
  EXPECT_EQ(init_result, 0);
  // The wait is on this process's own thread only.
  EXPECT_EQ(CountCalls("WaitForSingleObject ?"), 0);
}

TEST_F(LookupTest, DuringAnInitScanNeverReadsAHalfWrittenList) {
  // The list of an earlier scan, then an Init scan that finds the device on
  // another port: the reader waits for the new list and never sees the
  // cleared one in between.
  std::memcpy(DeviceList, "\r\nABC123\r\n@@COM2\r", 18);
  fake::Attach(6, fake::Modem("ABC123"));
  fake::HoldSleeps();
  std::thread client([] { Init(); });
  WaitUntil([] { return fake::SleepersHeld() == 1; });
  ASSERT_EQ(Shared.InitDone, 1);  // set before the scan, so lookups do not wait on a thread

  std::atomic<int> port{-1};
  std::thread reader([&] { port = FindComDevice("ABC123", 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(port, -1);
  fake::ReleaseSleeps();
  client.join();
  reader.join();
  EXPECT_EQ(port, 6);
}

}  // namespace
