#include "probe/serial.h"

#include <string>
#include <vector>

#include "library_fixture.h"
#include "probe/timer_resolution.h"

namespace {

struct OkCase {
  const char* text;
  bool expected;
};

TEST(EndsWithOkTest, JudgesOnlyTheFourthAndThirdLastCharacters) {
  const OkCase cases[] = {
      {"", false},
      {"OK", false},
      {"OK\r", false},  // fewer than two characters after OK
      {"OK\r\n", true},
      {"OKxy", true},  // the last two may be anything
      {"\r\nOK\r\n", true},
      {"ATI92\r\r\nX\r\n\r\nOK\r\n", true},
      {"ok\r\n", false},  // bytes compare exactly
      {"Ok\r\n", false},
      {"OK\r\n\r\n", false},  // OK earlier, not in place
      {"OK then\r\n", false},
      {"ERROR\r\n", false},
  };
  for (const OkCase& c : cases) EXPECT_EQ(EndsWithOk(c.text), c.expected) << '"' << c.text << '"';
}

// The read as a scan runs it: with the 1 ms timer resolution in force.
class ReadReplyTest : public LibraryTest {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override {
    EndFineTimer(timer_);
    LibraryTest::TearDown();
  }
  void ResetAll() {
    LibraryTest::ResetAll();
    timer_ = BeginFineTimer();
    ASSERT_EQ(fake::TimerPeriodsInForce(), 1);
  }
  TimerResolution timer_{};

  // Attaches a device that answers "Q" with reply, opens it, sends "Q".
  HANDLE Ask(fake::Reply reply, bool echo = false) {
    fake::Device device;
    device.echo = echo;
    device.replies["Q"] = reply;
    fake::Attach(1, device);
    HANDLE port = OpenPort(1);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SendToPort(port, "Q", 1), 1);
    return port;
  }

  std::string Read(HANDLE port) {
    char buffer[kBufferBytes];
    std::memset(buffer, '#', sizeof buffer);
    ReadReply(port, buffer, kCapacity);
    for (std::size_t i = kCapacity; i < sizeof buffer; ++i) {
      EXPECT_EQ(buffer[i], '#') << "wrote past the buffer at " << i;
    }
    EXPECT_EQ(std::memchr(buffer, 0, kCapacity) != nullptr, true) << "no terminating zero";
    return std::string(buffer);
  }

  static constexpr DWORD kCapacity = 64;
  static constexpr std::size_t kBufferBytes = kCapacity + 16;  // a guard zone after capacity
};

TEST_F(ReadReplyTest, ImmediateAnswerEndsAfterTheFirstPoll) {
  HANDLE port = Ask({"\r\nOK\r\n"});
  EXPECT_EQ(Read(port), "\r\nOK\r\n");
  EXPECT_EQ(fake::NowMs(), 5u);
  EXPECT_EQ(CountCalls("ReadFile"), 1);
}

TEST_F(ReadReplyTest, TrickledReplyEndsAtTheFirstPollAfterItsLastByte) {
  // Six bytes 7 ms apart: the last arrives at 35 ms, seen by the poll at 35 ms.
  HANDLE port = Ask({"\r\nOK\r\n", 0, 7});
  EXPECT_EQ(Read(port), "\r\nOK\r\n");
  EXPECT_EQ(fake::NowMs(), 35u);
}

TEST_F(ReadReplyTest, IncompleteEndingsKeepPollingUntilTheLimit) {
  const char* replies[] = {"", "OK\r", "ok\r\n", "\r\nOK\r\n\r\n", "AB\0OK\r\n"};
  for (const char* text : replies) {
    ResetAll();
    HANDLE port = Ask({std::string(text, text[0] == 'A' ? 7 : std::strlen(text))});
    const std::string got = Read(port);
    EXPECT_FALSE(EndsWithOk(got.c_str())) << text;
    EXPECT_EQ(fake::NowMs(), 5000u) << text;  // 1000 polls of 5 ms
  }
}

TEST_F(ReadReplyTest, ZeroByteEndsTheTextAsTheCallerSeesIt) {
  HANDLE port = Ask({std::string("AB\0CD\r\nOK\r\n", 11)});
  EXPECT_EQ(Read(port), "AB");
}

TEST_F(ReadReplyTest, OverlongReplyFillsAtMostCapacityLessOne) {
  HANDLE port = Ask({std::string(500, 'x') + "\r\nOK\r\n"});
  const std::string got = Read(port);
  EXPECT_EQ(got, std::string(kCapacity - 1, 'x'));
  EXPECT_EQ(fake::NowMs(), 5000u);

  // A read that reports more than it stored must not move the text on: the
  // next poll's bytes would land past the buffer, in the guard zone.
  ResetAll();
  port = Ask({"\r\nOK\r\n", 0, 5});
  fake::Transfer over_reported;
  over_reported.extra_reported = kCapacity;
  fake::ScriptRead(1, 0, over_reported);
  EXPECT_EQ(Read(port), "\r\nOK\r\n");
}

TEST_F(ReadReplyTest, BytesAfterTheOkEndingStayForTheNextRead) {
  HANDLE port = Ask({"\r\nOK\r\nRING\r\nOK\r\n"});
  // The whole text is queued at once, so one read takes it: it only stops
  // early when the OK ending came in an earlier poll.
  EXPECT_EQ(Read(port), "\r\nOK\r\nRING\r\nOK\r\n");
  ResetAll();
  port = Ask({"\r\nOK\r\nRING\r\n", 0, 1});
  // One byte per millisecond, one poll per 5 ms: the poll at 5 ms sees the
  // first five bytes, the one at 10 ms sees "\r\nOK\r\n" complete with more.
  const std::string first = Read(port);
  EXPECT_TRUE(EndsWithOk(first.c_str())) << first;
  EXPECT_EQ(first.rfind("\r\nOK\r\n", 0), 0u);
}

TEST_F(ReadReplyTest, ReadFailingAtOnceEndsPollingKeepingWhatWasStored) {
  // Bytes 5 ms apart: the poll at 5 ms reads "\r\n", the one at 10 ms fails.
  HANDLE port = Ask({"\r\nOK\r\n", 0, 5});
  fake::ScriptRead(1, 1, {fake::Transfer::kFailAtOnce});
  EXPECT_EQ(Read(port), "\r\n");
  EXPECT_EQ(fake::NowMs(), 10u);
  const std::vector<std::string> calls = fake::Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "ReadFile COM1 1");
  EXPECT_EQ(calls.back(), "ClearCommError COM1");
}

TEST_F(ReadReplyTest, PendingReadIsAwaitedThroughIncompleteResults) {
  HANDLE port = Ask({"\r\nOK\r\n"});
  fake::ScriptRead(1, 0, {fake::Transfer::kPending, 3});
  EXPECT_EQ(Read(port), "\r\nOK\r\n");
  EXPECT_EQ(CountCalls("GetOverlappedResult COM1 wait"), 4);
}

TEST_F(ReadReplyTest, PendingReadThatFailsGoesOnWithTheCountReported) {
  HANDLE port = Ask({"\r\nOK\r\n"});
  fake::ScriptRead(1, 0, {fake::Transfer::kPending, 1, ERROR_OPERATION_ABORTED});
  EXPECT_EQ(Read(port), "\r\nOK\r\n");
  EXPECT_EQ(CountCalls("ClearCommError"), 2);  // the poll's and the failure's
}

struct SendCase {
  const char* name;
  fake::Transfer transfer;
  int expected;
  int waits;
  bool clears_errors;
};

TEST_F(LibraryTest, SendToPortCountsOnlyAnImmediateFailureAsFailed) {
  const SendCase cases[] = {
      {"immediate", {fake::Transfer::kImmediate}, 1, 0, false},
      {"fails at once", {fake::Transfer::kFailAtOnce}, 0, 0, true},
      {"pending, completes", {fake::Transfer::kPending}, 1, 1, false},
      {"pending, incomplete three times", {fake::Transfer::kPending, 3}, 1, 4, false},
      {"pending, completes with an error",
       {fake::Transfer::kPending, 1, ERROR_OPERATION_ABORTED},
       1,
       2,
       true},
  };
  for (const SendCase& c : cases) {
    ResetAll();
    fake::Attach(1, fake::Device{});
    fake::ScriptWrite(1, 0, c.transfer);
    HANDLE port = OpenPort(1);
    EXPECT_EQ(SendToPort(port, "AT\r", 3), c.expected) << c.name;
    EXPECT_EQ(CountCalls("GetOverlappedResult COM1 wait"), c.waits) << c.name;
    EXPECT_EQ(CountCalls("ClearCommError"), c.clears_errors ? 1 : 0) << c.name;
    EXPECT_EQ(CountCalls("MISUSE"), 0) << c.name;
  }
}

}  // namespace
