// tavrin-find, built from tools/tavrin_find.c against the library's host
// build: its arguments, its words and its exit statuses, with the library
// loaded as Windows would load it before main.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "tavrin.h"

// tools/tavrin_find.c's main, renamed by the build.
int TavrinFindMain(int argc, char** argv);

// The console calls the tool makes to choose how to show its progress:
// stderr is never a console here, as when it goes to a file or a pipe.
HANDLE WINAPI GetStdHandle(DWORD /*which*/) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7e2));
}
BOOL WINAPI GetConsoleMode(HANDLE /*console*/, DWORD* /*mode*/) {
  return FALSE;
}

namespace {

struct FindRun {
  int status;
  std::string out;
  std::string err;
};

class FindToolTest : public LibraryTest {
 protected:
  static FindRun Find(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tavrin-find");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = TavrinFindMain(static_cast<int>(arguments.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {status, out, err};
  }

  // Loads the library as Windows does before main, its scan held at its
  // first pause until the tool has started asking, so that the whole scan
  // lies within the tool's run.
  static void LoadHeldUntilTheToolAsks() {
    fake::HoldSleeps();
    Load();
    releaser_ = std::thread([] {
      // The scan thread, then the tool's own query thread.
      WaitUntil([] { return fake::ThreadsCreated() >= 2; });
      fake::ReleaseSleeps();
    });
  }

  void TearDown() override {
    if (releaser_.joinable()) releaser_.join();
    LibraryTest::TearDown();
  }

  static std::thread releaser_;
};

std::thread FindToolTest::releaser_;

const std::string kUsage = "usage: tavrin-find NAME [INDEX] [--init]\n";

TEST_F(FindToolTest, HelpGoesToStdoutAndScansNothing) {
  const std::vector<std::string> cases[] = {{"--help"}, {"-h"}, {"/?"}, {"ABC123", "--help"}};
  for (const std::vector<std::string>& arguments : cases) {
    const FindRun run = Find(arguments);
    EXPECT_EQ(run.status, 0) << arguments[0];
    EXPECT_EQ(run.out.rfind(kUsage, 0), 0u) << arguments[0];
    EXPECT_EQ(run.err, "") << arguments[0];
  }
  EXPECT_EQ(fake::ThreadsCreated(), 0);
}

struct BadArguments {
  std::vector<std::string> arguments;
  std::string problem;  // the first line on stderr
};

TEST_F(FindToolTest, BadArgumentsAreNamedBeforeTheUsageOnStderrWithStatus2) {
  const std::string index_problem =
      "tavrin-find: INDEX must be a whole number from 0 to 2147483647, not ";
  const BadArguments cases[] = {
      {{}, "tavrin-find: no NAME given"},
      {{""}, "tavrin-find: NAME is empty"},
      // The library would answer the first device whatever the name.
      {{"ABC123", "-1"}, index_problem + "\"-1\""},
      {{"ABC123", "one"}, index_problem + "\"one\""},
      {{"ABC123", "2x"}, index_problem + "\"2x\""},
      {{"ABC123", "2147483648"}, index_problem + "\"2147483648\""},
      {{"ABC123", "0", "extra"}, "tavrin-find: one argument too many: \"extra\""},
      {{"--verbose", "ABC123"}, "tavrin-find: no such option: \"--verbose\""},
      // A mistyped option is no NAME to wait out a scan for.
      {{"--inti"}, "tavrin-find: no such option: \"--inti\""},
      {{"ABC123", "--inti"}, "tavrin-find: no such option: \"--inti\""},
      {{"--init"}, "tavrin-find: no NAME given"},
  };
  for (const BadArguments& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const FindRun run = Find(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err.rfind(c.problem + "\n" + kUsage, 0), 0u) << shown << run.err;
  }
  EXPECT_EQ(fake::ThreadsCreated(), 0);
}

TEST_F(FindToolTest, FoundDevicePrintsItsPortAndStatus0) {
  fake::Attach(2, fake::Modem("ACME V.92 ACME56K"));
  fake::Attach(5, fake::Modem("ACME V.92 ACME56K"));
  LoadHeldUntilTheToolAsks();
  const FindRun first = Find({"*ACME56K"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "COM2\n");
  // The progress lines depend on how the threads meet in real time.
  EXPECT_EQ(first.err.find("no device"), std::string::npos) << first.err;
  const FindRun second = Find({"ROOT\\ACME56K", "1"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "COM5\n");
}

TEST_F(FindToolTest, NoMatchSaysSoWithStatus1AndTheHintThatFitsTheWait) {
  const std::string probe_hint =
      "  tavrin-probe shows, port by port, why a device is or is not found.\n";
  const std::string at_once_hint =
      "  This answer came at once: this process has no scan of its own, because\n"
      "  another program had this Tavrin.dll file loaded when this one loaded it.\n"
      "  Try again with --init, which scans in this process.\n";
  // After a whole scan of its own: no word of --init.
  fake::Attach(2, fake::Modem("ACME56K"));
  LoadHeldUntilTheToolAsks();
  const FindRun scanned = Find({"ZOOM3095"});
  EXPECT_EQ(scanned.status, 1);
  EXPECT_EQ(scanned.out, "");
  const std::string no_match = "no device matched \"ZOOM3095\" at index 0\n" + probe_hint;
  ASSERT_GE(scanned.err.size(), no_match.size());
  EXPECT_EQ(scanned.err.substr(scanned.err.size() - no_match.size()), no_match) << scanned.err;
  EXPECT_EQ(scanned.err.find("--init"), std::string::npos) << scanned.err;
  releaser_.join();

  // Another program had the file loaded: no scan here, an answer at once.
  ResetAll();
  fake::Attach(2, fake::Modem("ACME56K"));
  Shared.ScanThread = reinterpret_cast<HANDLE>(0x1234);
  // The program that holds the file, named with what to do.
  const std::string holders =
      "  Running programs that have a Tavrin.dll loaded:\n"
      "    modem-app.exe (process 77): C:\\Apps\\Tavrin.dll\n"
      "  A program that loads the same file while one of these runs shares its\n"
      "  scan. Close these programs and start yours again, or ask its maker to\n"
      "  call Init.\n";
  fake::SetProcesses({{77, "modem-app.exe", {"C:\\Apps\\Tavrin.dll"}},
                      {78, "editor.exe", {"C:\\Windows\\system32\\kernel32.dll"}},
                      {fake::kOwnProcessId, "tavrin-find.exe", {"C:\\Kit\\TAVRIN.DLL"}}});
  Load();
  const FindRun at_once = Find({"ACME56K", "1"});
  EXPECT_EQ(at_once.status, 1);
  EXPECT_NE(at_once.err.find("no device matched \"ACME56K\" at index 1\n" + at_once_hint + holders +
                             probe_hint),
            std::string::npos)
      << at_once.err;

  // --init scans in this process, and finds it.
  const FindRun with_init = Find({"ACME56K", "--init"});
  EXPECT_EQ(with_init.status, 0);
  EXPECT_EQ(with_init.out, "COM2\n");
}

// stderr goes to a file: one line when the wait begins, however long it
// lasts, and one when it ends.
TEST_F(FindToolTest, WaitForTheScanIsToldOnceWhenStderrIsAFile) {
  fake::Attach(2, fake::Modem("ACME56K"));
  fake::HoldSleeps();
  Load();
  releaser_ = std::thread([] {
    // Three of the tool's one-second waits run out before the scan goes on.
    WaitUntil([] {
      int waits = 0;
      for (const std::string& call : fake::Calls())
        waits += call == "WaitForSingleObject thread 1000";
      return waits >= 3;
    });
    fake::ReleaseSleeps();
  });
  const FindRun run = Find({"ACME56K"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "COM2\n");
  EXPECT_EQ(run.err.rfind("waiting for the port scan to finish\nthe scan finished after ", 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find("waiting", 1), std::string::npos) << run.err;
}

// A whole scan of its own that found nothing, measured from main, which
// starts after the load, on a clock of 15.6 ms steps: never "at once".
TEST_F(FindToolTest, ScanOfItsOwnThatFoundNothingIsNotTakenForNoScan) {
  fake::SetCoarseTickCount(true);
  for (const std::uint64_t main_after_ms : {0u, 16u, 40u, 300u}) {
    ResetAll();
    fake::SetCoarseTickCount(true);
    fake::HoldSleeps();
    Load();
    // The scan has begun its first pause when main starts.
    ASSERT_TRUE(WaitUntil([] { return fake::SleepersHeld() == 1; }));
    fake::AdvanceClock(main_after_ms);
    releaser_ = std::thread([] {
      WaitUntil([] { return fake::ThreadsCreated() >= 2; });
      fake::ReleaseSleeps();
    });
    const FindRun run = Find({"ZOOM3095"});
    releaser_.join();
    EXPECT_EQ(run.status, 1) << main_after_ms;
    EXPECT_EQ(run.err.find("at once"), std::string::npos) << main_after_ms << ": " << run.err;
  }
}

// What could not be written is no answer: a full disk behind stdout.
TEST_F(FindToolTest, AnswerThatCouldNotBeWrittenGivesStatus4) {
  fake::Attach(2, fake::Modem("ACME56K"));
  Load();
  std::fflush(stdout);
  const int saved = dup(fileno(stdout));
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, fileno(stdout));
  char* argv[] = {const_cast<char*>("tavrin-find"), const_cast<char*>("ACME56K"), nullptr};
  const int status = TavrinFindMain(2, argv);
  std::fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  close(full);
  std::clearerr(stdout);
  EXPECT_EQ(status, 4);
}

// stderr carries only progress and explanations: one that cannot be
// written (a parent that captures stdout alone) leaves the status as it was.
TEST_F(FindToolTest, StderrThatCannotBeWrittenLeavesTheStatus) {
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"ACME56K"}, 0},
      {{"NOSUCH"}, 1},
      {{"ACME56K", "-1"}, 2},
  };
  fake::Attach(2, fake::Modem("ACME56K"));
  Load();
  for (const auto& c : cases) {
    std::vector<std::string> words = c.arguments;
    words.insert(words.begin(), "tavrin-find");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stderr);
    const int saved = dup(fileno(stderr));
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    dup2(full, fileno(stderr));
    testing::internal::CaptureStdout();
    const int status = TavrinFindMain(static_cast<int>(words.size()), argv.data());
    std::fflush(stderr);
    const bool stderr_failed = std::ferror(stderr) != 0;
    dup2(saved, fileno(stderr));
    close(saved);
    close(full);
    std::clearerr(stderr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << c.arguments[0];
    EXPECT_EQ(out, c.status == 0 ? "COM2\n" : "") << c.arguments[0];
    // The not-found answer and the usage did try stderr, and failed.
    if (c.status != 0) {
      EXPECT_TRUE(stderr_failed) << c.arguments[0];
    }
  }
}

TEST_F(FindToolTest, InitThatDidNothingSaysWhyThereIsNoList) {
  // Another program has the file loaded and has called its Init: this
  // process has no list, and Init answers 1 at once.
  fake::Attach(2, fake::Modem("ACME56K"));
  Shared.ScanThread = reinterpret_cast<HANDLE>(0x1234);
  Shared.InitDone = 1;
  fake::SetProcesses({{77, "modem-app.exe", {"C:\\Apps\\Tavrin.dll"}}});
  Load();
  const FindRun run = Find({"ACME56K", "--init"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no device matched \"ACME56K\" at index 0\n"
                         "  Init answered 1: another program had already called Init of this\n"
                         "  Tavrin.dll file, so this process has no device list of its own, and\n"
                         "  --init cannot change that while that file stays loaded anywhere.\n"
                         "  Running programs that have a Tavrin.dll loaded:\n"
                         "    modem-app.exe (process 77): C:\\Apps\\Tavrin.dll\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Try again with --init"), std::string::npos) << run.err;
}

}  // namespace
