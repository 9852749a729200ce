// tavrin-probe over the test double: its report, port by port, rebuilt from
// the traced calls of the library's own probe.
#include "tools/probe/probe_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fake_windows/fake_windows.h"
#include "platform/trace.h"
#include "probe/device_list.h"
#include "probe/scan.h"
#include "probe/timer_resolution.h"
#include "tools/check/check_words.h"
#include "tools/report/probe_run.h"
#include "tools/report/probe_stop.h"
#include "tools/report/render.h"

namespace {

// The window's words are ASCII in these cases.
std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Captures one stream's output in memory.
class Capture {
 public:
  Capture() : file_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string Take() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

class ProbeToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    std::memset(DeviceList, 0, sizeof DeviceList);
  }

  static Outcome Probe(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tavrin-probe");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Capture out;
    Capture err;
    const int status = probe_tool::RunProbe(static_cast<int>(arguments.size()), argv.data(),
                                            out.file(), err.file());
    return {status, out.Take(), err.Take()};
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  static fake::Device ErrorOn(const std::string& command) {
    fake::Device device = fake::Modem("X");
    device.replies[command] = {"\r\nERROR\r\n"};
    return device;
  }
};

// The settings every simulated port starts with, as the JSON shows them.
const std::string kFoundAt =
    "{\"baud\": 9600, \"data_bits\": 7, \"parity\": \"even\", \"stop_bits\": 2, \"cts\": false, "
    "\"dsr\": false}";

// A port found with output flow control on CTS but not on DSR, so that the
// two fields cannot stand in for each other.
const std::string kFoundAtCts =
    "{\"baud\": 9600, \"data_bits\": 7, \"parity\": \"even\", \"stop_bits\": 2, \"cts\": true, "
    "\"dsr\": false}";

void StartWithCtsFlow(int port) {
  fake::LineState line = fake::InitialLineState();
  line.dcb.fOutxCtsFlow = 1;
  line.dcb.fOutxDsrFlow = 0;
  fake::SetLine(port, line);
}

// One exchange as JSON: what was sent, what came back, when.
std::string ExchangeJson(const std::string& command, const std::string& reply, bool ok, int ms,
                         const std::string& bytes_ms) {
  return "{\"command\": \"" + command +
         "\", \"sent\": true, \"write_error\": null, "
         "\"write_error_text\": null, \"reply\": \"" +
         reply + "\", \"ok\": " + (ok ? "true" : "false") + ", \"ms\": " + std::to_string(ms) +
         ", \"bytes_ms\": " + bytes_ms + ", \"truncated\": false}";
}

const std::string kOkAt = ExchangeJson("AT\\r", "\\r\\nOK\\r\\n", true, 5, "5");
const std::string kOkAtF2 = ExchangeJson("AT&F2\\r", "\\r\\nOK\\r\\n", true, 5, "5");

// COM4's line of the JSON report; error, found_at, exchanges and record as
// they stand in it.
// A failed port's cause and refused command, as they stand in it.
// The fields after it where no cause has details of its own.
const std::string kNoDetails =
    ", \"after_ok\": null, \"on_its_own\": false, \"late_ms\": null, \"cut_at_ok\": false, "
    "\"follow_up\": null";
const std::string kNoCause = "null, \"refused_command\": null" + kNoDetails;
std::string Cause(const std::string& cause, const std::string& refused = "") {
  return "\"" + cause +
         "\", \"refused_command\": " + (refused.empty() ? "null" : "\"" + refused + "\"") +
         kNoDetails;
}
// A cause whose port got the tool's own step after the dialogue.
std::string CauseAfterStep(const std::string& cause, const std::string& step,
                           const std::string& late_ms = "null") {
  std::string details = Cause(cause);
  const std::string late = "\"late_ms\": null";
  details.replace(details.find(late), late.size(), "\"late_ms\": " + late_ms);
  return details.replace(details.rfind("null"), 4, step);
}

std::string PortJson(const std::string& status, const std::string& error,
                     const std::string& failed_call, const std::string& found_at,
                     const std::vector<std::string>& exchanges, const std::string& record,
                     const std::string& cause = kNoCause) {
  std::string list;
  for (const std::string& e : exchanges) list += (list.empty() ? "" : ", ") + e;
  return "{\"port\": \"COM4\", \"status\": \"" + status + "\", \"error\": " + error +
         ", \"failed_call\": " + failed_call + ", \"found_at\": " + found_at +
         ", \"exchanges\": [" + list + "], \"record\": " + record +
         ", \"restored\": true, \"cause\": " + cause + "}";
}

struct PortCase {
  const char* name;
  void (*arrange)();
  std::string json;
  std::string device;  // the Device column of the Port Check window
};

TEST_F(ProbeToolTest, EachPortOutcomeAsJson) {
  const std::string none = "null, \"error_text\": null";
  const PortCase cases[] = {
      {"absent", [] {},
       PortJson("absent", "2, \"error_text\": \"system message 2\"", "null", "null", {}, "null"),
       ""},
      {"busy", [] { fake::SetBusy(4); },
       PortJson("busy", "5, \"error_text\": \"system message 5\"", "null", "null", {}, "null"), ""},
      {"refuses the line settings",
       [] {
         fake::Attach(4, fake::Modem("X"));
         StartWithCtsFlow(4);
         fake::FailSettingsCall(4, fake::SettingsCall::kSetCommState);
       },
       PortJson("refused", "31, \"error_text\": \"system message 31\"", "\"SetCommState\"",
                kFoundAtCts, {}, "null"),
       ""},
      {"the line settings cannot be read",
       [] {
         fake::Attach(4, fake::Modem("X"));
         fake::FailSettingsCall(4, fake::SettingsCall::kGetCommState);
       },
       PortJson("refused", "31, \"error_text\": \"system message 31\"", "\"GetCommState\"", "null",
                {}, "null"),
       ""},
      {"time-outs cannot be read",
       [] {
         fake::Attach(4, fake::Modem("X"));
         fake::FailSettingsCall(4, fake::SettingsCall::kGetCommTimeouts);
       },
       PortJson("refused", "31, \"error_text\": \"system message 31\"", "\"GetCommTimeouts\"",
                kFoundAt, {}, "null"),
       ""},
      {"time-outs cannot be set",
       [] {
         fake::Attach(4, fake::Modem("X"));
         fake::FailSettingsCall(4, fake::SettingsCall::kSetCommTimeouts);
       },
       PortJson("refused", "31, \"error_text\": \"system message 31\"", "\"SetCommTimeouts\"",
                kFoundAt, {}, "null"),
       ""},
      {"silent", [] { fake::Attach(4, fake::Device{}); },
       PortJson("failed", none, "null", kFoundAt, {ExchangeJson("AT\\r", "", false, 5000, "null")},
                "null",
                CauseAfterStep("silent", ExchangeJson("AT\\r", "", false, 10000, "null"))),
       "no answer to AT"},
      // Silent to the library's 5 s, but AT once more got an answer after
      // 6.5 s, within the tool's 10 s.
      {"answers late",
       [] {
         fake::Device late = fake::Modem("X");
         late.replies["AT\r"].delay_ms = 6500;
         fake::Attach(4, late);
       },
       PortJson("failed", none, "null", kFoundAt, {ExchangeJson("AT\\r", "", false, 5000, "null")},
                "null",
                CauseAfterStep("answers-late",
                               ExchangeJson("AT\\r", "\\r\\nOK\\r\\n", true, 6500, "6500"),
                               "6500")),
       "no answer to AT within 5 s; AT once more was answered after 6.5 s"},
      // Answered at once, then waited for the OK ending that never came.
      {"ERROR to AT&F2", [] { fake::Attach(4, ErrorOn("AT&F2\r")); },
       PortJson("failed", none, "null", kFoundAt,
                {kOkAt, ExchangeJson("AT&F2\\r", "\\r\\nERROR\\r\\n", false, 5000, "5")}, "null",
                Cause("refused-command", "AT&F2")),
       "no OK after AT&F2 (replied ERROR)"},
      {"write fails at once",
       [] {
         fake::Attach(4, fake::Modem("X"));
         fake::ScriptWrite(4, 2, {fake::Transfer::kFailAtOnce});
       },
       PortJson("failed", none, "null", kFoundAt,
                {kOkAt, kOkAtF2,
                 "{\"command\": \"ATI92\\r\", \"sent\": false, \"write_error\": 31, "
                 "\"write_error_text\": \"system message 31\", \"reply\": \"\", \"ok\": false, "
                 "\"ms\": 0, \"bytes_ms\": null, \"truncated\": false}"},
                "null", Cause("no-ok-ending")),
       "ATI92 could not be sent (error 31)"},
      {"lower-case ok",
       [] {
         fake::Device device = fake::Modem("X");
         device.replies["ATI92\r"] = {"\r\nX\r\nok\r\n"};
         fake::Attach(4, device);
       },
       PortJson(
           "failed", none, "null", kFoundAt,
           {kOkAt, kOkAtF2, ExchangeJson("ATI92\\r", "\\r\\nX\\r\\nok\\r\\n", false, 5000, "5")},
           "null", Cause("lower-case-ok")),
       "no OK after ATI92 (replied X)"},
      // Writes to a serial port often pend: a write that completes later
      // was sent.
      {"found, every write pending first",
       [] {
         fake::Attach(4, fake::Modem("X"));
         for (int call = 0; call < 3; ++call) {
           fake::ScriptWrite(4, call, {fake::Transfer::kPending, 2});
         }
       },
       PortJson(
           "found", none, "null", kFoundAt,
           {kOkAt, kOkAtF2, ExchangeJson("ATI92\\r", "\\r\\nX\\r\\n\\r\\nOK\\r\\n", true, 5, "5")},
           "\"\\r\\nX\\r\\n\\r\\n@@COM4\\r\""),
       "X"},
      {"found, trickling its identity over 40 ms",
       [] {
         fake::Device device = fake::Modem("X");
         device.echo = true;
         device.replies["ATI92\r"] = {"\r\nID\r\nOK\r\n", 0, 4};
         fake::Attach(4, device);
       },
       PortJson("found", none, "null", kFoundAt,
                {ExchangeJson("AT\\r", "AT\\r\\r\\nOK\\r\\n", true, 5, "5"),
                 ExchangeJson("AT&F2\\r", "AT&F2\\r\\r\\nOK\\r\\n", true, 5, "5"),
                 ExchangeJson("ATI92\\r", "ATI92\\r\\r\\nID\\r\\nOK\\r\\n", true, 40, "40")},
                "\"ATI92\\r\\r\\nID\\r\\n@@COM4\\r\""),
       "ID"},
  };
  for (const PortCase& c : cases) {
    SetUp();
    c.arrange();
    const Outcome run = Probe({"--json", "--port", "4"});
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << c.name << run.out;
    EXPECT_EQ(lines[0], c.json) << c.name;
    EXPECT_EQ(lines[1].rfind("{\"device_list\": ", 0), 0u) << c.name;
    EXPECT_EQ(lines[2].rfind("{\"loaded_copies\": ", 0), 0u) << c.name;
    EXPECT_EQ(run.status, std::string(c.name).rfind("found", 0) == 0 ? 0 : 1) << c.name;
    EXPECT_EQ(run.err, "") << c.name;

    // The same port as the window shows it: the probe's status word, and
    // the identity or what the dialogue got, in English.
    SetUp();
    c.arrange();
    const report::ProbeRun engine = report::ProbePorts(4, 4, report::ProbeObserver{});
    ASSERT_EQ(engine.ports.size(), 1u) << c.name;
    EXPECT_NE(c.json.find(std::string("\"status\": \"") +
                          report::StatusName(engine.ports[0].status) + "\""),
              std::string::npos)
        << c.name;
    EXPECT_EQ(Narrow(check_words::PortLine(engine.ports[0])), c.device) << c.name;
  }
}

// The report is read by support in English: the system's words for an
// error are the US English ones where Windows has them, the user's own
// where it does not.
TEST_F(ProbeToolTest, SystemErrorTextsAreEnglishWhereWindowsHasThem) {
  const struct {
    bool english_messages;
    const char* text;
  } windows[] = {{true, "system message 5"}, {false, "Systemmeldung 5"}};
  for (const auto& german : windows) {
    SetUp();
    fake::SetGermanWindows(german.english_messages);
    fake::SetBusy(4);
    const Outcome json = Probe({"--json", "--port", "4"});
    EXPECT_NE(json.out.find(std::string("\"error_text\": \"") + german.text + "\""),
              std::string::npos)
        << json.out;
    const Outcome text = Probe({"--port", "4"});
    EXPECT_NE(text.out.find(german.text), std::string::npos) << text.out;
  }
}

TEST_F(ProbeToolTest, ReportsWhatTheReadsStoredOfAnOverlongReply) {
  fake::Device device = fake::Modem("X");
  device.replies["AT\r"] = {std::string(1500, 'L') + "OK\r\n"};
  fake::Attach(2, device);
  const Outcome run = Probe({"--json", "--port", "2"});
  // The library reads 999 bytes at most: the ending never arrives. Cut,
  // with no result code in it, it is told from a stream by nothing.
  EXPECT_NE(run.out.find("\"reply\": \"" + std::string(999, 'L') + "\", \"ok\": false"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"truncated\": true}], \"record\": null"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 1);
  // A modem's identity of 1500 bytes, after its OKs: the reply was cut, and
  // that is why the device cannot be found.
  SetUp();
  device.replies["AT\r"] = {"\r\nOK\r\n"};
  device.replies["ATI92\r"] = {"\r\n" + std::string(1500, 'I') + "\r\n\r\nOK\r\n"};
  fake::Attach(2, device);
  const Outcome identity = Probe({"--json", "--port", "2"});
  EXPECT_NE(identity.out.find("\"truncated\": true}], \"record\": null"), std::string::npos)
      << identity.out;
  EXPECT_NE(identity.out.find("\"cause\": \"reply-too-long\""), std::string::npos) << identity.out;
  // One byte short of the buffer is not cut.
  SetUp();
  device.replies["AT\r"] = {std::string(998, 'L')};
  fake::Attach(2, device);
  const Outcome shorter = Probe({"--json", "--port", "2"});
  EXPECT_NE(shorter.out.find("\"truncated\": false}], \"record\": null"), std::string::npos)
      << shorter.out;
  const Outcome text = Probe({"--port", "2"});
  EXPECT_EQ(text.out.find("the rest was cut"), std::string::npos) << text.out;
}

// What ClearCommError reports while a reply comes is kept with the
// exchange, and framing errors tell a modem at another speed.
TEST_F(ProbeToolTest, LineErrorsDuringAReplyTellAnotherSpeed) {
  fake::Device garbled;
  garbled.replies["AT\r"] = {"~x}~\r\n"};
  fake::Attach(2, garbled);
  fake::ReportLineErrors(2, CE_FRAME);
  const Outcome run = Probe({"--json", "--port", "2"});
  EXPECT_NE(run.out.find("\"cause\": \"wrong-speed\""), std::string::npos) << run.out;
  SetUp();
  fake::Attach(2, garbled);
  const Outcome clean = Probe({"--json", "--port", "2"});
  EXPECT_NE(clean.out.find("\"cause\": \"not-a-modem\""), std::string::npos) << clean.out;
}

// The status line of a failed port says what the device did.
TEST_F(ProbeToolTest, FailedPortsStatusLineNamesTheCause) {
  const struct {
    const char* name;
    fake::Device device;
    std::string line;
  } cases[] = {
      {"silent", fake::Device{}, "COM3  failed: nothing answered"},
      {"no ATI92", ErrorOn("ATI92\r"), "COM3  failed: a modem answered, but refused ATI92"},
      {"numeric",
       [] {
         fake::Device d;
         d.replies["AT\r"] = {"0\r"};
         return d;
       }(),
       "COM3  failed: a modem answered, but with numeric result codes instead of words (ATV1 "
       "sets words)"},
      {"echo only",
       [] {
         fake::Device d;
         d.echo = true;
         return d;
       }(),
       "COM3  failed: only echoes of the commands came back: a loop-back plug, a terminal, or a "
       "modem in quiet mode (ATQ1)"},
      {"GPS",
       [] {
         fake::Device d;
         d.replies["AT\r"] = {"$GPGGA,123519,4807.038,N\r\n"};
         return d;
       }(),
       "COM3  failed: what came back holds no AT result code: another kind of device, not a modem"},
      {"no OK ending",
       [] {
         fake::Device d = fake::Modem("X");
         d.replies["ATI92\r"] = {"\r\nX\r\n"};
         return d;
       }(),
       "COM3  failed: no reply ending in OK"},
  };
  for (const auto& c : cases) {
    SetUp();
    fake::Attach(3, c.device);
    const std::vector<std::string> lines = Lines(Probe({"--port", "3"}).out);
    ASSERT_GE(lines.size(), 4u) << c.name;
    EXPECT_EQ(lines[3], c.line) << c.name;
  }
}

struct WordsCase {
  const char* name;
  void (*arrange)();
  std::vector<std::string> port_lines;  // the port's lines after its status line
  std::string restore_line;
};

TEST_F(ProbeToolTest, EachPortInWords) {
  const std::string found_at =
      "      found at 9600 baud, 7 data bits, parity even, 2 stop bit(s), CTS flow control off, "
      "DSR flow control off";
  const std::vector<std::string> modem = {
      found_at,
      "      sent \"AT\\r\", received \"\\r\\nOK\\r\\n\" in 5 ms: OK",
      "      sent \"AT&F2\\r\", received \"\\r\\nOK\\r\\n\" in 5 ms: OK",
      "      sent \"ATI92\\r\", received \"\\r\\nM\\r\\n\\r\\nOK\\r\\n\" in 5 ms: OK",
      "      stored \"\\r\\nM\\r\\n\\r\\n@@COM3\\r\"",
  };
  const std::string restored = "      settings as found, port closed";
  const std::string not_restored = "      the settings could NOT be put back; port closed";
  const WordsCase cases[] = {
      {"ERROR to AT&F2",
       [] { fake::Attach(3, ErrorOn("AT&F2\r")); },
       // Answered at once, and the read waited on for an OK ending.
       {found_at, "      sent \"AT\\r\", received \"\\r\\nOK\\r\\n\" in 5 ms: OK",
        "      sent \"AT&F2\\r\", received \"\\r\\nERROR\\r\\n\" by 5 ms, then waited until 5000 "
        "ms for an OK ending that never came: the dialogue stops here"},
       restored},
      {"found", [] { fake::Attach(3, fake::Modem("M")); }, modem, restored},
      {"found, the time-outs not put back",
       [] {
         fake::Attach(3, fake::Modem("M"));
         fake::FailSettingsCallOnce(3, fake::SettingsCall::kSetCommTimeouts, 1);
       },
       modem, not_restored},
      {"found, the line settings not put back",
       [] {
         fake::Attach(3, fake::Modem("M"));
         fake::FailSettingsCallOnce(3, fake::SettingsCall::kSetCommState, 1);
       },
       modem, not_restored},
  };
  for (const WordsCase& c : cases) {
    SetUp();
    c.arrange();
    const Outcome run = Probe({"--port", "3"});
    std::vector<std::string> expected = {
        "Probing COM3 as Tavrin.dll does: 1.5 s per port, and up to 5 s more for each reply",
        "that does not end in OK.", "",
        std::string("COM3  ") + (std::string(c.name).rfind("found", 0) == 0
                                     ? "found"
                                     : "failed: a modem answered, but refused AT&F2")};
    expected.insert(expected.end(), c.port_lines.begin(), c.port_lines.end());
    expected.push_back(c.restore_line);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), expected.size()) << c.name << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected)
        << c.name;
  }
}

struct SummaryCase {
  const char* name;
  void (*arrange)();
  int port;
  std::string summary;            // the window's few words
  std::vector<std::string> text;  // the port's lines of the text report
};

TEST_F(ProbeToolTest, SummaryAndTextSayWhatWasNotStoredNotPutBackOrRefused) {
  const std::string found_at =
      "      found at 9600 baud, 7 data bits, parity even, 2 stop bit(s), CTS flow control off, "
      "DSR flow control off";
  const SummaryCase cases[] = {
      {"found, but the list is full",
       [] {
         // Three records of 613 bytes fill the list; COM4's does not fit.
         for (int n = 1; n <= 4; ++n) fake::Attach(n, fake::Modem(std::string(600, 'a' + n)));
       },
       4,
       std::string(60, 'e') + "... (not stored: the device list is full)",
       {}},
      {"found, its line settings not put back",
       [] {
         fake::Attach(4, fake::Modem("M"));
         fake::FailSettingsCallOnce(4, fake::SettingsCall::kSetCommState, 1);
       },
       4,
       "M; its settings could NOT be put back",
       {}},
      {"refused at SetCommState",
       [] {
         fake::Attach(4, fake::Modem("M"));
         fake::FailSettingsCall(4, fake::SettingsCall::kSetCommState);
       },
       4,
       "",
       {"COM4  refused",
        "      opened, but would not take the line settings: SetCommState failed, error 31, "
        "system message 31",
        found_at, "      settings as found, port closed"}},
      {"refused at GetCommTimeouts",
       [] {
         fake::Attach(4, fake::Modem("M"));
         fake::FailSettingsCall(4, fake::SettingsCall::kGetCommTimeouts);
       },
       4,
       "",
       {"COM4  refused",
        "      opened, but would not take the line settings: GetCommTimeouts failed, error 31, "
        "system message 31",
        found_at, "      settings as found, port closed"}},
  };
  for (const SummaryCase& c : cases) {
    SetUp();
    c.arrange();
    const report::ProbeRun run = report::ProbePorts(1, c.port, report::ProbeObserver{});
    ASSERT_EQ(run.ports.size(), static_cast<std::size_t>(c.port)) << c.name;
    const report::PortReport& report = run.ports.back();
    EXPECT_EQ(Narrow(check_words::PortLine(report)), c.summary) << c.name;
    if (!c.text.empty()) {
      EXPECT_EQ(Lines(report::PortText(report)), c.text) << c.name;
    }
  }
}

// The tool's own step after an echo: AT ended in a line feed tells a modem
// whose S3 was changed (it echoes AT\r and waits) from a loop-back plug,
// and the port is put back after the step too.
TEST_F(ProbeToolTest, AnEchoIsAskedOnceMoreWithALineFeed) {
  fake::Device s3 = fake::Device{};
  s3.echo = true;
  s3.replies["AT\n"] = {"\n\nOK\n\n"};
  fake::Attach(4, s3);
  fake::Device loopback = fake::Device{};
  loopback.echo = true;
  fake::Attach(5, loopback);
  const Outcome json = Probe({"--json"});
  const auto line = [&](const char* port) {
    const std::size_t at = json.out.find(std::string("{\"port\": \"") + port);
    return at == std::string::npos ? std::string()
                                   : json.out.substr(at, json.out.find('\n', at) - at);
  };
  EXPECT_NE(line("COM4").find("\"cause\": \"other-line-end\""), std::string::npos) << line("COM4");
  EXPECT_NE(line("COM4").find("\"follow_up\": {\"command\": \"AT\\n\""), std::string::npos);
  EXPECT_NE(line("COM4").find("\"restored\": true"), std::string::npos);
  EXPECT_NE(line("COM5").find("\"cause\": \"echo-only\""), std::string::npos) << line("COM5");
  EXPECT_NE(line("COM5").find("\"follow_up\": {\"command\": \"AT\\n\""), std::string::npos);
  // The step's port is put back as found, as the dialogue's is.
  const fake::LineState found = fake::InitialLineState();
  for (int port : {4, 5}) {
    const fake::LineState now = fake::Line(port);
    EXPECT_FALSE(fake::IsOpen(port)) << port;
    EXPECT_EQ(std::memcmp(&now.dcb, &found.dcb, sizeof now.dcb), 0) << port;
    EXPECT_EQ(std::memcmp(&now.timeouts, &found.timeouts, sizeof now.timeouts), 0) << port;
  }
}

// Two long identities fill the list; the plain modem after them is found,
// not kept, and named so: the tail says it, a lookup of its name says where
// it was, the JSON keeps status "found" with record null, and the probe
// counts it as no device found.
TEST_F(ProbeToolTest, AModemTheFullListDidNotKeepIsNamedAndNotCountedAsFound) {
  fake::Attach(1, fake::Modem("A" + std::string(980, 'a')));
  fake::Attach(2, fake::Modem("B" + std::string(980, 'b')));
  fake::Attach(3, fake::Modem("PlainModem PM3"));
  const Outcome text = Probe({"--port", "3", "*PM3"});
  // A probe of COM3 alone keeps it: the list is its own.
  EXPECT_EQ(text.status, 0) << text.out;
  SetUp();
  fake::Attach(1, fake::Modem("A" + std::string(980, 'a')));
  fake::Attach(2, fake::Modem("B" + std::string(980, 'b')));
  fake::Attach(3, fake::Modem("PlainModem PM3"));
  const Outcome full = Probe({"*PM3"});
  EXPECT_NE(full.out.find("COM3: a device was found, but not kept: the device list was full, so "
                          "no program\nusing Tavrin finds it there. It is not counted as found.\n"),
            std::string::npos)
      << full.out;
  EXPECT_NE(full.out.find("FindComDevice(\"*PM3\", 0) answers 0\n      found on COM3, but not "
                          "kept: the device list was full\n"),
            std::string::npos)
      << full.out;
  EXPECT_EQ(full.status, 1);
  SetUp();
  fake::Attach(1, fake::Modem("A" + std::string(980, 'a')));
  fake::Attach(2, fake::Modem("B" + std::string(980, 'b')));
  fake::Attach(3, fake::Modem("PlainModem PM3"));
  const Outcome json = Probe({"--json", "*PM3"});
  EXPECT_NE(json.out.find("{\"port\": \"COM3\", \"status\": \"found\""), std::string::npos);
  EXPECT_NE(json.out.find("\"record\": null, \"restored\": true, \"cause\": null"),
            std::string::npos);
  EXPECT_NE(json.out.find("\"not_kept_port\": \"COM3\""), std::string::npos) << json.out;
  // Only what its record would have held is searched: not the OK that
  // ended its answer.
  SetUp();
  fake::Attach(1, fake::Modem("A" + std::string(980, 'a')));
  fake::Attach(2, fake::Modem("B" + std::string(980, 'b')));
  fake::Attach(3, fake::Modem("PlainModem PM3"));
  const Outcome ok = Probe({"--json", "OK"});
  EXPECT_NE(ok.out.find("\"not_kept_port\": null"), std::string::npos) << ok.out;
  // The long identities themselves are found: a lookup of one answers.
  SetUp();
  fake::Attach(1, fake::Modem("A" + std::string(980, 'a')));
  fake::Attach(2, fake::Modem("B" + std::string(980, 'b')));
  fake::Attach(3, fake::Modem("PlainModem PM3"));
  EXPECT_EQ(Probe({}).status, 0);
}

TEST_F(ProbeToolTest, StopRequestEndsTheProbeAfterTheCurrentPort) {
  struct Stopper {
    int asked = 0;
    int stop_after = 3;
  } stopper;
  report::ProbeObserver observer;
  observer.context = &stopper;
  observer.stop_requested = [](void* context) {
    Stopper* s = static_cast<Stopper*>(context);
    return ++s->asked >= s->stop_after;
  };
  fake::Attach(5, fake::Modem("M"));
  const report::ProbeRun run = report::ProbePorts(1, 9, observer);
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.ports.size(), 3u);
  EXPECT_EQ(fake::OpenCount(5), 0);
  // Three ports, each with its pause: nothing after the third.
  EXPECT_EQ(fake::NowMs(), 4500u);
  EXPECT_EQ(fake::TimerPeriodsInForce(), 0);
}

TEST_F(ProbeToolTest, FullListInWordsOneRecordALineAndTheDeviceThatDidNotFit) {
  // Three records of 613 bytes fill the list; the fourth no longer fits.
  for (int n = 1; n <= 4; ++n) fake::Attach(n, fake::Modem(std::string(600, 'a' + n)));
  fake::Attach(6, fake::Modem("B"));
  const Outcome run = Probe({});
  const std::vector<std::string> lines = Lines(run.out);
  const auto line_of = [&](const std::string& start) {
    for (const std::string& line : lines) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.rfind("      stored", 0) == 0; }),
      4);
  EXPECT_EQ(line_of("      not stored"),
            "      not stored: the device list has no room left for it");
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "      not stored: the device list has no room left for it"),
            1);
  // The list has room for COM6's short record after all.
  EXPECT_NE(line_of("      stored \"\\r\\nB"), "(none)");
  // One record a line, each ending in its carriage return.
  const auto header =
      std::find(lines.begin(), lines.end(), "device list (1853 of 2000 bytes), one record a line:");
  ASSERT_NE(header, lines.end()) << run.out;
  ASSERT_GE(lines.end() - header, 5);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(header[n], "  \"\\r\\n" + std::string(600, 'a' + n) + "\\r\\n\\r\\n@@COM" +
                             std::to_string(n) + "\\r\"");
  }
  EXPECT_EQ(header[4], "  \"\\r\\nB\\r\\n\\r\\n@@COM6\\r\"");
}

TEST_F(ProbeToolTest, FullScanNamesPortsAboveNineWithoutOpeningThem) {
  fake::SetBusy(1);
  fake::Attach(8, fake::Modem("ABC123"));
  fake::SetDosDevices({"COM1", "COM12", "LPT1", "COM10", "COMX", "COM8", "COM9", "COM10"});
  const Outcome run = Probe({"--json", "*ABC", "0"});
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 13u) << run.out;
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(lines[n - 1].rfind("{\"port\": \"COM" + std::to_string(n) + "\"", 0), 0u);
  }
  EXPECT_NE(lines[0].find("\"status\": \"busy\""), std::string::npos);
  EXPECT_NE(lines[7].find("\"status\": \"found\""), std::string::npos);
  EXPECT_EQ(lines[9],
            "{\"device_list\": {\"bytes\": 19, \"capacity\": 2000, \"text\": "
            "\"\\r\\nABC123\\r\\n\\r\\n@@COM8\\r\", \"records\": "
            "[\"\\r\\nABC123\\r\\n\\r\\n@@COM8\\r\"]}}");
  EXPECT_EQ(lines[10], "{\"outside_range\": [\"COM10\", \"COM12\"]}");
  EXPECT_EQ(lines[11].rfind("{\"loaded_copies\": ", 0), 0u);
  EXPECT_EQ(
      lines[12],
      "{\"name\": \"*ABC\", \"index\": 0, \"port\": 8, \"pattern\": \"ABC\", \"match_offset\": "
      "2, \"marker_offset\": 12, \"pattern_too_long\": false, \"not_kept_port\": null, "
      "\"list_of\": \"all ports\"}");
  EXPECT_EQ(run.status, 0);
  for (const std::string& call : fake::Calls()) {
    EXPECT_EQ(call.find("COM10"), std::string::npos) << call;
    EXPECT_EQ(call.find("COM12"), std::string::npos) << call;
  }

  const Outcome words = Probe({"*ABC", "0"});
  // One paragraph, wrapped for a console under its "WARNING: ".
  const std::size_t warning = words.out.find("WARNING: COM10, COM12 exist on this machine but");
  ASSERT_NE(warning, std::string::npos) << words.out;
  const std::string paragraph =
      words.out.substr(warning, words.out.find("\n\n", warning) - warning);
  EXPECT_NE(paragraph.find("Tavrin probes only\n         COM1 to COM9."), std::string::npos)
      << paragraph;
  for (std::size_t start = 0; start < paragraph.size();) {
    const std::size_t end = std::min(paragraph.find('\n', start), paragraph.size());
    EXPECT_LE(end - start, 88u) << paragraph;
    if (start > 0) {
      EXPECT_EQ(paragraph.compare(start, 9, "         "), 0) << paragraph;
    }
    start = end + 1;
  }
  EXPECT_NE(words.out.find("FindComDevice(\"*ABC\", 0) answers 8 (COM8)\n      searched for "
                           "\"ABC\", counted occurrence at byte 2 of the list, port marker at "
                           "byte 12"),
            std::string::npos)
      << words.out;
}

TEST_F(ProbeToolTest, TalksToThePortsExactlyAsTheLibrarysScanDoes) {
  const auto arrange = [] {
    fake::Reset();
    // Each run loads winmm as the first scan of a process does.
    Winmm = WinmmEntries{};
    // The library's scan takes the device-list lock, which its load made.
    fake::SetCallLog(false);
    CreateDeviceListLock();
    fake::SetCallLog(true);
    fake::SetBusy(1);
    fake::Attach(2, fake::Modem("A"));
    fake::Attach(5, ErrorOn("ATI92\r"));
    fake::Attach(6, fake::Modem("B"));
    fake::FailSettingsCall(6, fake::SettingsCall::kGetCommTimeouts);
  };
  arrange();
  ScanComPorts(nullptr);
  const std::vector<std::string> scan = fake::Calls();
  const std::string scan_list(DeviceList);
  const std::uint64_t scan_ms = fake::NowMs();

  arrange();
  std::memset(DeviceList, 'x', sizeof DeviceList);
  Probe({"--json"});
  EXPECT_EQ(fake::Calls(), scan);
  EXPECT_EQ(std::string(DeviceList), scan_list);
  EXPECT_EQ(fake::NowMs(), scan_ms);
}

struct CopiesCase {
  const char* name;
  std::vector<fake::Process> processes;
  bool wow64;
  std::string text;
  std::string json;
};

TEST_F(ProbeToolTest, NamesTheRunningProgramsThatHaveATavrinDllLoaded) {
  const std::string effect =
      "A program started now that loads one of these files gets no scan of its own:\n"
      "its lookups answer 0 until it calls Init (and if one of these programs has called\n"
      "Init, Init does nothing either). A program with a copy of its own is not affected;\n"
      "while one of these programs scans, its scan follows that scan port by port.\n";
  const CopiesCase cases[] = {
      {"none",
       {{7, "notepad.exe", {"C:\\Windows\\notepad.exe", "C:\\Windows\\KERNEL32.DLL"}}},
       false,
       "No running program has a Tavrin.dll loaded: a program started now that loads one\n"
       "gets a scan of its own.\n",
       "{\"loaded_copies\": [], \"error\": null, \"error_text\": null, \"not_looked_into\": 0, "
       "\"not_looked_into_64_bit\": 0, \"not_looked_into_changing\": 0, \"ended\": [], \"wow64\": "
       "false}"},
      {"two programs, one of them unreadable",
       {{12, "app.exe", {"C:\\Apps\\app.exe", "C:\\Apps\\TAVRIN.DLL"}},
        {13, "service.exe", {}, ERROR_ACCESS_DENIED},
        {14, "tool.exe", {"D:\\Tools\\Tavrin.dll"}}},
       false,
       "Running programs that have a Tavrin.dll loaded:\n"
       "  app.exe (process 12): C:\\Apps\\TAVRIN.DLL\n"
       "  tool.exe (process 14): D:\\Tools\\Tavrin.dll\n" +
           effect + "(1 other running program was not looked into, for lack of access.)\n",
       "{\"loaded_copies\": [{\"program\": \"app.exe\", \"process_id\": 12, \"dll\": "
       "\"C:\\\\Apps\\\\TAVRIN.DLL\"}, {\"program\": \"tool.exe\", \"process_id\": 14, \"dll\": "
       "\"D:\\\\Tools\\\\Tavrin.dll\"}], \"error\": null, \"error_text\": null, "
       "\"not_looked_into\": 1, \"not_looked_into_64_bit\": 0, \"not_looked_into_changing\": 0, "
       "\"ended\": [], \"wow64\": false}"},
      {"a 32-bit probe on 64-bit Windows",
       {{20, "x64app.exe", {}, ERROR_PARTIAL_COPY, -1, true},
        {21, "x64too.exe", {}, ERROR_PARTIAL_COPY, -1, true}},
       true,
       // Never "no program": it could see only the 32-bit ones.
       "No 32-bit program has a Tavrin.dll loaded: a 32-bit program started now that\n"
       "loads one gets a scan of its own.\n"
       "2 64-bit programs were not looked into: this 32-bit tool cannot see inside 64-bit\n"
       "programs. A 64-bit program's Tavrin.dll matters only to 64-bit programs; the 64-bit\n"
       "tavrin-probe and Port Check, in the win64 zip, can look into them.\n",
       "{\"loaded_copies\": [], \"error\": null, \"error_text\": null, \"not_looked_into\": 2, "
       "\"not_looked_into_64_bit\": 2, \"not_looked_into_changing\": 0, \"ended\": [], \"wow64\": "
       "true}"},
      {"a 32-bit probe on 64-bit Windows, with a 32-bit holder",
       {{20, "x64app.exe", {}, ERROR_ACCESS_DENIED, -1, true},
        {22, "app32.exe", {"C:\\App\\Tavrin.dll"}},
        {23, "service32.exe", {}, ERROR_ACCESS_DENIED}},
       true,
       "32-bit programs that have a Tavrin.dll loaded:\n"
       "  app32.exe (process 22): C:\\App\\Tavrin.dll\n" +
           effect +
           "1 64-bit program was not looked into: this 32-bit tool cannot see inside 64-bit\n"
           "programs. A 64-bit program's Tavrin.dll matters only to 64-bit programs; the 64-bit\n"
           "tavrin-probe and Port Check, in the win64 zip, can look into them.\n"
           "(1 other running program was not looked into, for lack of access.)\n",
       "{\"loaded_copies\": [{\"program\": \"app32.exe\", \"process_id\": 22, \"dll\": "
       "\"C:\\\\App\\\\Tavrin.dll\"}], \"error\": null, \"error_text\": null, "
       "\"not_looked_into\": 2, \"not_looked_into_64_bit\": 1, \"not_looked_into_changing\": 0, "
       "\"ended\": [], \"wow64\": true}"},
  };
  for (const CopiesCase& c : cases) {
    SetUp();
    fake::SetProcesses(c.processes);
    fake::SetWow64(c.wow64);
    const Outcome text = Probe({"--port", "1"});
    EXPECT_NE(text.out.find("\n\n" + c.text), std::string::npos) << c.name << "\n" << text.out;
    const Outcome json = Probe({"--json", "--port", "1"});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 3u) << c.name;
    EXPECT_EQ(lines[2], c.json) << c.name;
    // Each process opened to ask what it is was closed again.
    EXPECT_EQ(fake::OpenProcessHandles(), 0) << c.name;
  }
  const std::vector<std::string> calls = fake::Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& line) { return line.rfind("MISUSE", 0) == 0; }),
            0);
}

TEST_F(ProbeToolTest, ProcessListThatCannotBeReadIsSaidSoNotShownEmpty) {
  fake::SetProcesses({{1200, "app.exe", {"C:\\app\\Tavrin.dll"}}});
  fake::FailProcessSnapshot(ERROR_ACCESS_DENIED);
  const Outcome text = Probe({"--port", "1"});
  EXPECT_NE(
      text.out.find("\n\nThe running programs could not be listed: error 5, system message 5\n"),
      std::string::npos)
      << text.out;
  const Outcome json = Probe({"--json", "--port", "1"});
  const std::vector<std::string> lines = Lines(json.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2],
            "{\"loaded_copies\": null, \"error\": 5, \"error_text\": \"system message 5\", "
            "\"not_looked_into\": 0, \"not_looked_into_64_bit\": 0, \"not_looked_into_changing\": "
            "0, \"ended\": [], \"wow64\": "
            "false}");
  // A list that changed while it was read is asked for again, a few times.
  SetUp();
  fake::SetProcesses({{1200, "app.exe", {"C:\\app\\Tavrin.dll"}}});
  fake::FailProcessSnapshot(ERROR_BAD_LENGTH, 4);
  const Outcome again = Probe({"--port", "1"});
  EXPECT_NE(again.out.find("  app.exe (process 1200): C:\\app\\Tavrin.dll\n"), std::string::npos)
      << again.out;
}

// A program whose module list changes at every read (one starting up) is
// asked again a few times, and then named as such, not as refused.
TEST_F(ProbeToolTest, ModulesThatKeepChangingAreAskedAgainThenNamedAsSuch) {
  fake::SetProcesses({{30, "starting.exe", {"C:\\S\\Tavrin.dll"}, ERROR_BAD_LENGTH, 4},
                      {31, "busy.exe", {}, ERROR_BAD_LENGTH, -1}});
  const Outcome text = Probe({"--port", "1"});
  EXPECT_NE(text.out.find("  starting.exe (process 30): C:\\S\\Tavrin.dll\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("(1 running program was not looked into: its modules kept changing "
                          "while they were read;\nrun the probe again once it has started.)\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("for lack of access"), std::string::npos) << text.out;
  const Outcome json = Probe({"--json", "--port", "1"});
  EXPECT_NE(json.out.find("\"not_looked_into\": 1, \"not_looked_into_64_bit\": 0, "
                          "\"not_looked_into_changing\": 1"),
            std::string::npos)
      << json.out;
}

// A 32-bit probe on 64-bit Windows XP: the access that Vista added is
// unknown there, and the older one tells the 64-bit programs all the same.
TEST_F(ProbeToolTest, OnWindowsXpThe64BitProgramsAreToldWithTheOlderAccess) {
  fake::SetPreVistaWindows(true);
  fake::SetWow64(true);
  fake::SetProcesses({{20, "x64app.exe", {}, ERROR_PARTIAL_COPY, -1, true}});
  const Outcome json = Probe({"--json", "--port", "1"});
  EXPECT_NE(json.out.find("\"not_looked_into\": 1, \"not_looked_into_64_bit\": 1"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(fake::OpenProcessHandles(), 0);
}

TEST_F(ProbeToolTest, LookupJsonGivesOffsetsFromZeroAndNullOnlyForNone) {
  // A device whose identity starts the list: the match is at byte 0.
  struct {
    std::vector<std::string> arguments;
    std::string json;
  } const cases[] = {
      {{"AB"},
       "{\"name\": \"AB\", \"index\": 0, \"port\": 2, \"pattern\": \"AB\", \"match_offset\": 0, "
       "\"marker_offset\": 2, \"pattern_too_long\": false, \"not_kept_port\": null, \"list_of\": "
       "\"COM2\"}"},
      {{"XY"},
       "{\"name\": \"XY\", \"index\": 0, \"port\": 0, \"pattern\": \"XY\", \"match_offset\": "
       "null, \"marker_offset\": null, \"pattern_too_long\": false, \"not_kept_port\": null, "
       "\"list_of\": \"COM2\"}"},
  };
  for (const auto& c : cases) {
    SetUp();
    fake::Device device = fake::Modem("X");
    device.replies["ATI92\r"] = {"ABOK\r\n"};
    fake::Attach(2, device);
    std::vector<std::string> arguments = {"--json", "--port", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const std::vector<std::string> lines = Lines(Probe(arguments).out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], c.json);
  }
}

struct LookupCase {
  std::vector<std::string> arguments;
  std::string text;
};

TEST_F(ProbeToolTest, LookupSaysWhereThePatternMatched) {
  // The list: "\r\nAB AB\r\n\r\n@@COM2\r", the marker at byte 11.
  const LookupCase cases[] = {
      {{"ROOT\\AB", "1"},
       "FindComDevice(\"ROOT\\\\AB\", 1) answers 2 (COM2)\n      searched for \"AB\", counted "
       "occurrence at byte 5 of the list, port marker at byte 11\n"
       "      (the list of COM2 alone: in the list of a whole scan the same INDEX can count other "
       "occurrences)\n"},
      {{"AB", "2"},
       "FindComDevice(\"AB\", 2) answers 0\n      searched for \"AB\", which occurs fewer than 3 "
       "times in the list\n      (the list of COM2 alone: in the list of a whole scan the same "
       "INDEX "
       "can count other occurrences)\n"},
      {{"*XY"},
       "FindComDevice(\"*XY\", 0) answers 0\n      searched for \"XY\", which does not occur in "
       "the list\n      (the list of COM2 alone: in the list of a whole scan the same INDEX can "
       "count other occurrences)\n"},
      // Only the letter case differs: the listed text is named.
      {{"*aB"},
       "FindComDevice(\"*aB\", 0) answers 0\n      searched for \"aB\", which does not occur in "
       "the list\n      \"AB\" matches apart from letter case (COM2); the match is "
       "case-sensitive\n      (the list of COM2 alone: in the list of a whole scan the same INDEX "
       "can count other occurrences)\n"},
  };
  for (const LookupCase& c : cases) {
    SetUp();
    fake::Attach(2, fake::Modem("AB AB"));
    std::vector<std::string> arguments = {"--port", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Probe(arguments);
    const std::size_t at = outcome.out.find("FindComDevice(");
    ASSERT_NE(at, std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.substr(at), c.text);
  }
}

// FindComDevice answers 0 for a text of more than 199 characters after its
// prefix, without searching, even where the list holds it.
TEST_F(ProbeToolTest, LookupOfANameOverTheLengthRuleSaysSoFirst) {
  fake::Attach(2, fake::Modem(std::string(300, 'L')));
  const report::ProbeRun run = report::ProbePorts(2, 2, report::ProbeObserver{});
  const std::string longest = std::string(199, 'L');
  EXPECT_EQ(report::LookUp(run, ("*" + longest).c_str(), 0).port, 2);
  EXPECT_FALSE(report::LookUp(run, ("*" + longest).c_str(), 0).pattern_too_long);
  for (const std::string& name : {std::string(200, 'L'), std::string(250, 'l')}) {
    const report::LookupAnswer answer = report::LookUp(run, ("ROOT\\" + name).c_str(), 0);
    EXPECT_EQ(answer.port, 0);
    EXPECT_TRUE(answer.pattern_too_long);
    EXPECT_EQ(answer.case_only_port, 0);
    const std::string text = report::LookupText(answer);
    EXPECT_NE(text.find("\n      without searching: the text after the prefix is " +
                        std::to_string(name.size()) +
                        " characters long, and FindComDevice answers 0 for any text of more "
                        "than 199\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("occur"), std::string::npos) << text;
    EXPECT_EQ(text.find("letter case"), std::string::npos) << text;
    EXPECT_NE(report::LookupJson(answer).find("\"pattern_too_long\": true"), std::string::npos);
  }
}

TEST_F(ProbeToolTest, LookupSearchesTheListOfItsOwnRun) {
  fake::Attach(2, fake::Modem("ACME56K"));
  const report::ProbeRun run = report::ProbePorts(2, 2, report::ProbeObserver{});
  // Another probe, or the library, has since changed the list in memory.
  std::memcpy(DeviceList, "ZOOM@@COM7\r", 12);
  EXPECT_EQ(report::LookUp(run, "ACME56K", 0).port, 2);
  EXPECT_EQ(report::LookUp(run, "ZOOM", 0).port, 0);
  const report::LookupAnswer apart = report::LookUp(run, "acme56k", 0);
  EXPECT_EQ(apart.case_only_text, "ACME56K");
  EXPECT_EQ(apart.case_only_port, 2);
  // An index past the first occurrence gets no hint: the list has none
  // to offer.
  EXPECT_EQ(report::LookUp(run, "acme56k", 1).case_only_port, 0);
}

DWORD WINAPI ProbeComTwo(LPVOID /*parameter*/) {
  report::ProbePorts(2, 2, report::ProbeObserver{});
  return 0;
}

// Windows reports a line error once, then clears it: an error seen while a
// reply came stays with its exchange, whatever ClearCommError says after.
TEST_F(ProbeToolTest, ALineErrorSeenOnceStaysWithItsExchange) {
  report::PortRecorder recorder(3);
  const char command[] = "AT\r";
  DWORD written = 3;
  trace::Event write{};
  write.call = trace::Call::kWriteFile;
  write.arguments[1] = trace::AsWord(command);
  write.arguments[2] = 3;
  write.arguments[3] = trace::AsWord(&written);
  write.result = 1;
  report::PortRecorder::Receive(&recorder, write);
  DWORD errors = CE_FRAME;
  trace::Event clear{};
  clear.call = trace::Call::kClearCommError;
  clear.arguments[1] = trace::AsWord(&errors);
  clear.result = 1;
  report::PortRecorder::Receive(&recorder, clear);
  errors = 0;
  report::PortRecorder::Receive(&recorder, clear);
  const report::PortReport port = recorder.Finish(std::string());
  ASSERT_EQ(port.exchanges.size(), 1u);
  EXPECT_EQ(port.exchanges[0].line_errors, static_cast<DWORD>(CE_FRAME));
}

std::atomic<int> traced_calls{0};

void CountCall(void* /*context*/, const trace::Event& /*event*/) {
  ++traced_calls;
}

// A probe whose every traced call is counted by a receiver of its own.
DWORD WINAPI ProbeComTwoCounted(LPVOID /*parameter*/) {
  trace::SetReceiver(&CountCall, nullptr);
  DeviceListWriter list;
  ClearDeviceList(&list);
  ProbePort(2, &list);
  return 0;
}

// Where a stop's calls were made, and in which order: "prepared" is the
// tools' own way (PrepareProbeStop, the put-back on a thread made before
// the stop), "unprepared" the stop when that thread could not be made.
struct StopWay {
  const char* name;
  bool prepared;
};
constexpr StopWay kStopWays[] = {{"prepared", true}, {"unprepared", false}};

// The index of the first line at or after from that is call, or the size.
std::size_t IndexOf(const std::vector<std::string>& calls, std::size_t from,
                    const std::string& call) {
  return static_cast<std::size_t>(
      std::find(calls.begin() + static_cast<long>(from), calls.end(), call) - calls.begin());
}

// Starts probe on a thread of its own, against a COM2 modem slow to reply,
// and holds it in the first Sleep from the call whose log line starts with
// hold_after; null when it did not get there in ten seconds of real time.
HANDLE ProbeHeldAfter(LPTHREAD_START_ROUTINE probe, const std::string& hold_after) {
  fake::Device slow = fake::Modem("ACME56K");
  for (auto& [command, reply] : slow.replies) reply.delay_ms = 3000;
  fake::Attach(2, slow);
  fake::HoldSleepsAfter(hold_after);
  HANDLE thread = os::CreateThread(nullptr, 0, probe, nullptr, 0, nullptr);
  for (int waited_ms = 0; fake::SleepersHeld() != 1 && waited_ms < 10000; ++waited_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fake::SleepersHeld() == 1 ? thread : nullptr;
}

HANDLE ProbeHeldAtItsFirstReply() {
  return ProbeHeldAfter(ProbeComTwo, "WriteFile COM2 AT\r");
}

// Lets a held probe go, waits for every thread to end and closes the probe's
// handle.
void EndHeldProbe(HANDLE thread) {
  fake::ReleaseSleeps();
  fake::JoinThreads();
  os::CloseHandle(thread);
}

std::size_t CountOf(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// The stop's calls are made on threads other than the probe's: none of
// them reach the stopped probe's receiver, which may allocate or hold a
// lock.
TEST_F(ProbeToolTest, AStopsCallsNeverReachTheStoppedProbesReceiver) {
  for (const StopWay& way : kStopWays) {
    SetUp();
    traced_calls = 0;
    HANDLE thread = ProbeHeldAfter(ProbeComTwoCounted, "WriteFile COM2 AT\r");
    ASSERT_NE(thread, nullptr) << way.name;
    const int before = traced_calls.load();
    EXPECT_GT(before, 0) << way.name;
    report::ProbeStop stop;
    stop.thread = thread;
    if (way.prepared) {
      ASSERT_TRUE(report::PrepareProbeStop(&stop));
    }
    const std::size_t calls_before = fake::Calls().size();
    report::StopProbeNow(&stop);
    // The put-back made its calls, and the receiver saw none of them.
    const std::vector<std::string> calls = fake::Calls();
    EXPECT_NE(IndexOf(calls, calls_before, "CloseHandle COM2"), calls.size()) << way.name;
    EXPECT_EQ(traced_calls.load(), before) << way.name;
    EndHeldProbe(thread);
  }
}

// A tool stopped mid-dialogue (Ctrl+C, its console closed, logoff):
// nothing more is sent or waited for, and the port is put back as found,
// closed and its lock given up.
TEST_F(ProbeToolTest, ProbeStoppedWhereItStandsLeavesThePortAsFound) {
  const struct {
    const char* step;
    std::string hold_after;
    std::string written;
  } cases[] = {
      {"waiting for the reply to AT", "WriteFile COM2 AT\r", "AT\r"},
      {"waiting for the reply to ATI92", "WriteFile COM2 ATI92\r", "AT\rAT&F2\rATI92\r"},
      {"in the pause before the settings", "CreateFileA COM2", ""},
  };
  for (const StopWay& way : kStopWays) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.step) + ", " + way.name;
      SetUp();
      HANDLE thread = ProbeHeldAfter(ProbeComTwo, c.hold_after);
      ASSERT_NE(thread, nullptr) << name;
      report::ProbeStop stop;
      stop.thread = thread;
      if (way.prepared) {
        ASSERT_TRUE(report::PrepareProbeStop(&stop));
      }
      const std::size_t before = fake::Calls().size();
      report::StopProbeNow(&stop);
      const std::vector<std::string> calls = fake::Calls();
      // The thread is stopped, and its end waited for, before anything of
      // the port is put back: a call it had under way cannot land afterwards.
      const std::size_t stopped = IndexOf(calls, before, "TerminateThread thread");
      const std::size_t waited = IndexOf(calls, stopped, "WaitForSingleObject thread 5000");
      EXPECT_LT(stopped, calls.size()) << name;
      EXPECT_LT(waited, calls.size()) << name;
      EXPECT_EQ(IndexOf(calls, before, "SetCommState COM2"),
                IndexOf(calls, waited, "SetCommState COM2"))
          << name;
      // A second request (Ctrl+C, then the console closed) makes no call.
      report::StopProbeNow(&stop);
      EXPECT_EQ(fake::Calls(), calls) << name;
      fake::ReleaseSleeps();
      fake::JoinThreads();
      // The stopped thread made no call after it.
      EXPECT_EQ(fake::Calls(), calls) << name;
      EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                              [](const std::string& line) { return line.rfind("MISUSE", 0) == 0; }),
                0)
          << name;
      EXPECT_FALSE(fake::IsOpen(2)) << name;
      const fake::LineState now = fake::Line(2);
      const fake::LineState found = fake::InitialLineState();
      EXPECT_EQ(std::memcmp(&now.dcb, &found.dcb, sizeof now.dcb), 0) << name;
      EXPECT_EQ(std::memcmp(&now.timeouts, &found.timeouts, sizeof now.timeouts), 0) << name;
      EXPECT_EQ(fake::Written(2), c.written) << name;
      EXPECT_EQ(fake::MutexesOwnedHere(), 0) << name;
      EXPECT_FALSE(fake::MutexHeld("Global\\Tavrin.Port.COM2")) << name;
      os::CloseHandle(thread);
    }
  }
}

// Two events at once (Ctrl+C, and the console closed meanwhile) stop the
// probe once: one put-back, one close of the port, and both callers return
// only once it is done.
TEST_F(ProbeToolTest, TwoStopsAtOnceStopTheProbeOnce) {
  HANDLE thread = ProbeHeldAtItsFirstReply();
  ASSERT_NE(thread, nullptr);
  report::ProbeStop stop;
  stop.thread = thread;
  ASSERT_TRUE(report::PrepareProbeStop(&stop));
  std::thread other([&stop] { report::StopProbeNow(&stop); });
  report::StopProbeNow(&stop);
  // Whichever came second has waited for the first.
  EXPECT_FALSE(fake::IsOpen(2));
  other.join();
  const std::vector<std::string> calls = fake::Calls();
  EXPECT_EQ(CountOf(calls, "TerminateThread thread"), 1u);
  EXPECT_EQ(CountOf(calls, "SetEvent"), 1u);
  EXPECT_EQ(CountOf(calls, "SetCommState COM2"), 2u);  // the probe's, then the put-back
  EXPECT_EQ(CountOf(calls, "CloseHandle COM2"), 1u);
  EndHeldProbe(thread);
}

// At the session's end a probe still running is stopped, its port put
// back, and the process ends as a stopped tavrin-probe does; with no probe
// running, the status is the one the tool had.
TEST_F(ProbeToolTest, SessionEndStopsARunningProbeAndEndsWithTheStoppedStatus) {
  HANDLE running = ProbeHeldAtItsFirstReply();
  ASSERT_NE(running, nullptr);
  report::ProbeStop stop;
  stop.thread = running;
  ASSERT_TRUE(report::PrepareProbeStop(&stop));
  const std::size_t before = fake::Calls().size();
  EXPECT_EQ(report::StopForSessionEnd(&stop, 1), 0xC000013Au);
  EXPECT_FALSE(fake::IsOpen(2));
  // Windows gives the session's end about 5 s: the wait for the thread is
  // 1 s of them, the whole stop with its put-back 2 s.
  const std::vector<std::string> calls = fake::Calls();
  EXPECT_LT(IndexOf(calls, before, "WaitForSingleObject thread 1000"), calls.size());
  EXPECT_LT(IndexOf(calls, before, "WaitForSingleObject thread 2000"), calls.size());
  const fake::LineState now = fake::Line(2);
  const fake::LineState found = fake::InitialLineState();
  EXPECT_EQ(std::memcmp(&now.dcb, &found.dcb, sizeof now.dcb), 0);
  EndHeldProbe(running);

  SetUp();
  fake::Attach(2, fake::Modem("ACME56K"));
  HANDLE ended = os::CreateThread(nullptr, 0, ProbeComTwo, nullptr, 0, nullptr);
  fake::JoinThreads();
  report::ProbeStop after;
  after.thread = ended;
  EXPECT_EQ(report::StopForSessionEnd(&after, 0), 0u);
  report::ProbeStop none;
  EXPECT_EQ(report::StopForSessionEnd(&none, 1), 1u);
  EXPECT_EQ(CountOf(fake::Calls(), "TerminateThread thread"), 0u);
  os::CloseHandle(ended);
}

// A driver that never returns from the put-back's settings call holds the
// put-back, not the session's end: the stop returns once its 2 s are up,
// with the stopped status, and the put-back goes on if the call returns.
TEST_F(ProbeToolTest, SessionEndStopIsBoundedWhenThePutBackHangs) {
  HANDLE running = ProbeHeldAtItsFirstReply();
  ASSERT_NE(running, nullptr);
  report::ProbeStop stop;
  stop.thread = running;
  ASSERT_TRUE(report::PrepareProbeStop(&stop));
  fake::HoldSetCommState(2);
  EXPECT_EQ(report::StopForSessionEnd(&stop, 1), 0xC000013Au);
  EXPECT_EQ(fake::SetCommStateCallersHeld(), 1);
  EXPECT_TRUE(fake::IsOpen(2));
  EXPECT_EQ(CountOf(fake::Calls(), "WaitForSingleObject thread 2000"), 1u);
  fake::ReleaseSetCommState();
  EndHeldProbe(running);
  EXPECT_FALSE(fake::IsOpen(2));
}

// Without its thread (no event, or no thread to be had) the stop is still
// made, on the stopping thread: nothing is left half made.
TEST_F(ProbeToolTest, AStopWithoutItsThreadPutsThePortBackItself) {
  HANDLE running = ProbeHeldAtItsFirstReply();
  ASSERT_NE(running, nullptr);
  report::ProbeStop stop;
  stop.thread = running;
  fake::FailCreateThread();
  EXPECT_FALSE(report::PrepareProbeStop(&stop));
  EXPECT_EQ(stop.put_back_thread, nullptr);
  EXPECT_EQ(stop.put_back_asked, nullptr);
  EXPECT_EQ(CountOf(fake::Calls(), "CloseHandle event"), 1u);
  report::StopProbeNow(&stop);
  EXPECT_FALSE(fake::IsOpen(2));
  EXPECT_EQ(CountOf(fake::Calls(), "SetEvent"), 0u);
  EndHeldProbe(running);
}

struct ExitCase {
  std::vector<std::string> arguments;
  int status;
};

TEST_F(ProbeToolTest, ExitStatusAndBadArguments) {
  fake::Attach(2, fake::Modem("ABC123"));
  const ExitCase cases[] = {
      {{"--port", "2"}, 0},
      {{"--port", "3"}, 1},
      {{"--port", "2", "ABC123"}, 0},
      {{"--port", "2", "ABC123", "1"}, 1},  // found a device, but not the one asked for
      {{"--port", "2", "NOSUCH"}, 1},
      {{"--port", "0"}, 2},
      {{"--port", "10"}, 2},
      {{"--port"}, 2},
      {{"--port", "2x"}, 2},
      {{"--verbose"}, 2},
      {{"--json", "--quiet"}, 2},
      {{"ABC", "one"}, 2},
      {{"ABC", "-1"}, 2},  // the library's answer to a negative index ignores the name
      {{"ABC", "0", "extra"}, 2},
  };
  for (const ExitCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    const Outcome run = Probe(c.arguments);
    EXPECT_EQ(run.status, c.status) << shown;
    if (c.status == 2) {
      EXPECT_NE(run.err.find("usage: tavrin-probe"), std::string::npos) << shown;
      EXPECT_EQ(run.out, "") << shown;
    }
  }
  // Each refusal says first what was wrong.
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } problems[] = {
      {{"--port", "0"}, "--port takes a port number from 1 to 9, not \"0\""},
      {{"--port", "2x"}, "--port takes a port number from 1 to 9, not \"2x\""},
      {{"--port"}, "--port needs a port number"},
      {{"--port", "10"}, "COM10 is above COM9: Tavrin.dll never probes it."},
      {{"--json", "--quiet"}, "no such option: \"--quiet\""},
      {{"ABC", "one"}, "INDEX must be a whole number from 0 to 2147483647, not \"one\""},
      {{"ABC", "-1"}, "INDEX must be a whole number from 0 to 2147483647, not \"-1\""},
      {{"ABC", "0", "extra"}, "one argument too many: \"extra\""},
  };
  for (const auto& p : problems) {
    const Outcome run = Probe(p.arguments);
    EXPECT_EQ(run.err.rfind("tavrin-probe: " + p.problem, 0), 0u) << run.err;
  }
}

// The report opens with what support asks first, as text and as the first
// JSON line.
TEST_F(ProbeToolTest, ReportOpensWithTheSupportHeader) {
  report::SupportInfo about;
  about.tool = "tavrin-probe";
  about.program = "tavrin-probe.exe";
  about.version = "0.2.0 (abc1234)";
  about.year = 2026, about.month = 12, about.day = 4;
  about.hour = 9, about.minute = 5, about.second = 7;
  about.utc_offset_minutes = -210;
  about.windows_major = 10, about.windows_minor = 0, about.windows_build = 22631;
  about.program_bits = 32;
  about.windows_bits = 64;
  about.command_line = "tavrin-probe --port 2 \"A\\B\"";
  const auto run = [&](std::vector<std::string> words) {
    words.insert(words.begin(), "tavrin-probe");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Capture out;
    Capture err;
    probe_tool::RunProbe(static_cast<int>(words.size()), argv.data(), out.file(), err.file(),
                         &about);
    return out.Take();
  };
  EXPECT_EQ(run({"--port", "2"})
                .rfind("tavrin-probe 0.2.0 (abc1234) (tavrin-probe.exe), a 32-bit "
                       "program\nDate: 2026-12-04 09:05:07 UTC-03:30\nWindows: 10.0 "
                       "build 22631, 64-bit\nCommand line: tavrin-probe --port 2 "
                       "\"A\\B\"\n\nProbing COM2",
                       0),
            0u);
  const std::vector<std::string> lines = Lines(run({"--json", "--port", "2"}));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "{\"tool\": \"tavrin-probe\", \"version\": \"0.2.0 (abc1234)\", \"program\": "
            "\"tavrin-probe.exe\", \"program_bits\": 32, \"date\": \"2026-12-04 09:05:07\", "
            "\"utc_offset\": \"-03:30\", \"windows\": \"10.0 build 22631\", \"windows_bits\": 64, "
            "\"command_line\": \"tavrin-probe --port 2 \\\"A\\\\B\\\"\"}");
  EXPECT_EQ(lines[1].rfind("{\"port\": \"COM2\"", 0), 0u);
}

// What could not be written is no report: a full disk behind stdout.
TEST_F(ProbeToolTest, OutputThatCouldNotBeWrittenGivesStatus4) {
  fake::Attach(2, fake::Modem("ABC123"));
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--port", "2"}, {"--json", "--port", "2", "ABC123"}, {"--help"}}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    Capture err;
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), "tavrin-probe");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(probe_tool::RunProbe(static_cast<int>(words.size()), argv.data(), full, err.file()),
              4)
        << arguments[0];
    std::fclose(full);
  }
  // Asked for, the usage goes to stdout with status 0, wherever the request
  // stands, and nothing is probed: -h is no NAME.
  const std::vector<std::string> help_cases[] = {
      {"--help"}, {"-h"}, {"/?"}, {"--json", "-h"}, {"ABC123", "--help"}, {"--port", "2", "/?"}};
  for (const std::vector<std::string>& arguments : help_cases) {
    const std::size_t before = fake::Calls().size();
    const Outcome run = Probe(arguments);
    EXPECT_EQ(run.status, 0) << arguments[0];
    EXPECT_EQ(run.out.rfind("usage: tavrin-probe [--port N] [--json] [NAME [INDEX]]\n", 0), 0u)
        << arguments[0];
    EXPECT_EQ(run.err, "") << arguments[0];
    EXPECT_EQ(fake::Calls().size(), before) << arguments[0];
  }
  // A port above COM9 is named as such, not only met with the usage, and
  // nothing is probed.
  const std::size_t calls = fake::Calls().size();
  const Outcome high = Probe({"--port", "12"});
  EXPECT_EQ(high.status, 2);
  EXPECT_EQ(high.err.rfind("tavrin-probe: COM12 is above COM9: Tavrin.dll never probes it.", 0), 0u)
      << high.err;
  EXPECT_EQ(fake::Calls().size(), calls);
}

// stderr carries only what was wrong with the arguments: one that cannot
// be written leaves the status as it was, and stdout still gets the report.
TEST_F(ProbeToolTest, StderrThatCannotBeWrittenLeavesTheStatus) {
  fake::Attach(2, fake::Modem("ABC123"));
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"--port", "2", "ABC123"}, 0},
      {{"--port", "2", "NOSUCH"}, 1},
      {{"--port", "2", "ABC123", "-1"}, 2},
  };
  for (const auto& c : cases) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so that the first word to it fails.
    std::setvbuf(full, nullptr, _IONBF, 0);
    Capture out;
    std::vector<std::string> words = c.arguments;
    words.insert(words.begin(), "tavrin-probe");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int status =
        probe_tool::RunProbe(static_cast<int>(words.size()), argv.data(), out.file(), full);
    const bool stderr_failed = std::ferror(full) != 0;
    std::fclose(full);
    const std::string report = out.Take();
    EXPECT_EQ(status, c.status) << c.arguments[2];
    if (c.status == 2) {
      EXPECT_TRUE(stderr_failed);
    } else {
      EXPECT_NE(report.find("COM2"), std::string::npos) << c.arguments[2];
    }
  }
}

// Each port's lines reach stdout as soon as the port is done, not at the
// end: a pipe read by another program shows them as they come, and a
// process ended mid-scan (Ctrl+C, a kill) has given out what it had.
TEST_F(ProbeToolTest, EachPortReachesStdoutAsSoonAsItIsDone) {
  fake::Attach(2, fake::Modem("ABC123"));
  fake::Attach(3, fake::Modem("DEF456"));
  fake::ExitProcessAt("CreateFileA COM3");
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // Fully buffered, as a pipe or a file is: only a flush hands it on.
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  Capture err;
  char program[] = "tavrin-probe";
  char* argv[] = {program, nullptr};
  bool ended = false;
  try {
    probe_tool::RunProbe(1, argv, out, err.file());
  } catch (const fake::ProcessExit&) {
    ended = true;
  }
  ASSERT_TRUE(ended);
  // What the file holds, read beneath the stream's buffer.
  std::string handed_on(1 << 16, '\0');
  const ssize_t length = pread(fileno(out), handed_on.data(), handed_on.size(), 0);
  ASSERT_GE(length, 0);
  handed_on.resize(static_cast<std::size_t>(length));
  EXPECT_NE(handed_on.find("COM2"), std::string::npos) << handed_on;
  EXPECT_NE(handed_on.find("ABC123"), std::string::npos) << handed_on;
  EXPECT_EQ(handed_on.find("DEF456"), std::string::npos) << handed_on;
  std::fclose(out);
}

struct EscapeCase {
  std::string bytes;
  std::string json;
  std::string visible;
};

TEST(ProbeRenderTest, ControlBytesAreEscaped) {
  const EscapeCase cases[] = {
      {"AT\r\r\nOK\r\n", "\"AT\\r\\r\\nOK\\r\\n\"", "AT\\r\\r\\nOK\\r\\n"},
      {std::string("A\0B", 3), "\"A\\u0000B\"", "A\\0B"},
      {"\x01\x1f\x7f\t", "\"\\u0001\\u001f\\u007f\\t\"", "\\x01\\x1f\\x7f\\t"},
      {"\"q\" \\", "\"\\\"q\\\" \\\\\"", "\\\"q\\\" \\\\"},
      {"\xe9\xff", "\"\\u00e9\\u00ff\"", "\\xe9\\xff"},
      {"", "\"\"", ""},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(report::JsonString(c.bytes), c.json) << c.visible;
    EXPECT_EQ(report::Visible(c.bytes), c.visible) << c.visible;
  }
}

}  // namespace
