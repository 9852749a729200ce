// tavrin-probe over the test double: its report, port by port, rebuilt from
// the traced calls of the library's own probe.
#include "tools/probe/probe_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_windows/fake_windows.h"
#include "probe/device_list.h"
#include "probe/scan.h"
#include "tools/probe/render.h"

namespace {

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

struct PortCase {
  const char* name;
  void (*arrange)();
  std::string json;
};

TEST_F(ProbeToolTest, EachPortOutcomeAsJson) {
  const PortCase cases[] = {
      {"absent", [] {},
       "{\"port\": \"COM4\", \"status\": \"absent\", \"error\": 2, \"found_at\": null, "
       "\"exchanges\": [], \"record\": null, \"restored\": true}"},
      {"busy", [] { fake::SetBusy(4); },
       "{\"port\": \"COM4\", \"status\": \"busy\", \"error\": 5, \"found_at\": null, "
       "\"exchanges\": [], \"record\": null, \"restored\": true}"},
      {"refuses the line settings",
       [] {
         fake::Attach(4, fake::Modem("X"));
         StartWithCtsFlow(4);
         fake::FailSettingsCall(4, fake::SettingsCall::kSetCommState);
       },
       "{\"port\": \"COM4\", \"status\": \"refused\", \"error\": 31, \"found_at\": " + kFoundAtCts +
           ", \"exchanges\": [], \"record\": null, \"restored\": true}"},
      {"time-outs cannot be set",
       [] {
         fake::Attach(4, fake::Modem("X"));
         fake::FailSettingsCall(4, fake::SettingsCall::kSetCommTimeouts);
       },
       "{\"port\": \"COM4\", \"status\": \"refused\", \"error\": 31, \"found_at\": " + kFoundAt +
           ", \"exchanges\": [], \"record\": null, \"restored\": true}"},
      {"silent", [] { fake::Attach(4, fake::Device{}); },
       "{\"port\": \"COM4\", \"status\": \"failed\", \"error\": null, \"found_at\": " + kFoundAt +
           ", \"exchanges\": [{\"command\": \"AT\\r\", \"reply\": \"\", \"ok\": false, \"ms\": "
           "5000}], \"record\": null, \"restored\": true}"},
      {"ERROR to AT&F2", [] { fake::Attach(4, ErrorOn("AT&F2\r")); },
       "{\"port\": \"COM4\", \"status\": \"failed\", \"error\": null, \"found_at\": " + kFoundAt +
           ", \"exchanges\": [{\"command\": \"AT\\r\", \"reply\": \"\\r\\nOK\\r\\n\", \"ok\": "
           "true, "
           "\"ms\": 5}, {\"command\": \"AT&F2\\r\", \"reply\": \"\\r\\nERROR\\r\\n\", \"ok\": "
           "false, "
           "\"ms\": 5000}], \"record\": null, \"restored\": true}"},
      {"write fails at once",
       [] {
         fake::Attach(4, fake::Modem("X"));
         fake::ScriptWrite(4, 2, {fake::Transfer::kFailAtOnce});
       },
       "{\"port\": \"COM4\", \"status\": \"failed\", \"error\": null, \"found_at\": " + kFoundAt +
           ", \"exchanges\": [{\"command\": \"AT\\r\", \"reply\": \"\\r\\nOK\\r\\n\", \"ok\": "
           "true, "
           "\"ms\": 5}, {\"command\": \"AT&F2\\r\", \"reply\": \"\\r\\nOK\\r\\n\", \"ok\": true, "
           "\"ms\": 5}, {\"command\": \"ATI92\\r\", \"reply\": \"\", \"ok\": false, \"ms\": 0}], "
           "\"record\": null, \"restored\": true}"},
      {"lower-case ok",
       [] {
         fake::Device device = fake::Modem("X");
         device.replies["ATI92\r"] = {"\r\nX\r\nok\r\n"};
         fake::Attach(4, device);
       },
       "{\"port\": \"COM4\", \"status\": \"failed\", \"error\": null, \"found_at\": " + kFoundAt +
           ", \"exchanges\": [{\"command\": \"AT\\r\", \"reply\": \"\\r\\nOK\\r\\n\", \"ok\": "
           "true, "
           "\"ms\": 5}, {\"command\": \"AT&F2\\r\", \"reply\": \"\\r\\nOK\\r\\n\", \"ok\": true, "
           "\"ms\": 5}, {\"command\": \"ATI92\\r\", \"reply\": \"\\r\\nX\\r\\nok\\r\\n\", \"ok\": "
           "false, \"ms\": 5000}], \"record\": null, \"restored\": true}"},
      {"found, trickling its identity over 40 ms",
       [] {
         fake::Device device = fake::Modem("X");
         device.echo = true;
         device.replies["ATI92\r"] = {"\r\nID\r\nOK\r\n", 0, 4};
         fake::Attach(4, device);
       },
       "{\"port\": \"COM4\", \"status\": \"found\", \"error\": null, \"found_at\": " + kFoundAt +
           ", \"exchanges\": [{\"command\": \"AT\\r\", \"reply\": \"AT\\r\\r\\nOK\\r\\n\", \"ok\": "
           "true, \"ms\": 5}, {\"command\": \"AT&F2\\r\", \"reply\": \"AT&F2\\r\\r\\nOK\\r\\n\", "
           "\"ok\": true, \"ms\": 5}, {\"command\": \"ATI92\\r\", \"reply\": "
           "\"ATI92\\r\\r\\nID\\r\\nOK\\r\\n\", \"ok\": true, \"ms\": 40}], \"record\": "
           "\"ATI92\\r\\r\\nID\\r\\n@@COM4\\r\", \"restored\": true}"},
  };
  for (const PortCase& c : cases) {
    SetUp();
    c.arrange();
    const Outcome run = Probe({"--json", "--port", "4"});
    EXPECT_EQ(run.out, c.json + "\n") << c.name;
    EXPECT_EQ(run.status, std::string(c.name).rfind("found", 0) == 0 ? 0 : 1) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

TEST_F(ProbeToolTest, ReportsWhatTheReadsStoredOfAnOverlongReply) {
  fake::Device device = fake::Modem("X");
  device.replies["AT\r"] = {std::string(1500, 'L') + "OK\r\n"};
  fake::Attach(2, device);
  const Outcome run = Probe({"--json", "--port", "2"});
  // The library reads 999 bytes at most: the ending never arrives.
  EXPECT_NE(run.out.find("\"reply\": \"" + std::string(999, 'L') + "\", \"ok\": false"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.status, 1);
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
       {found_at, "      sent \"AT\\r\", received \"\\r\\nOK\\r\\n\" in 5 ms: OK",
        "      sent \"AT&F2\\r\", received \"\\r\\nERROR\\r\\n\" in 5000 ms: no OK ending, the "
        "dialogue stops here"},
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
        "Probing COM3 as Tavrin.dll does: 1.5 s per port, up to 5 s more per silent reply.", "",
        std::string("COM3  ") + (std::string(c.name).rfind("found", 0) == 0 ? "found" : "failed")};
    expected.insert(expected.end(), c.port_lines.begin(), c.port_lines.end());
    expected.push_back(c.restore_line);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), expected.size()) << c.name << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected)
        << c.name;
  }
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
  ASSERT_EQ(lines.size(), 11u) << run.out;
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(lines[n - 1].rfind("{\"port\": \"COM" + std::to_string(n) + "\"", 0), 0u);
  }
  EXPECT_NE(lines[0].find("\"status\": \"busy\""), std::string::npos);
  EXPECT_NE(lines[7].find("\"status\": \"found\""), std::string::npos);
  EXPECT_EQ(lines[9], "{\"outside_range\": [\"COM10\", \"COM12\"]}");
  EXPECT_EQ(lines[10], "{\"name\": \"*ABC\", \"index\": 0, \"port\": 8}");
  EXPECT_EQ(run.status, 0);
  for (const std::string& call : fake::Calls()) {
    EXPECT_EQ(call.find("COM10"), std::string::npos) << call;
    EXPECT_EQ(call.find("COM12"), std::string::npos) << call;
  }

  const Outcome words = Probe({"*ABC", "0"});
  EXPECT_NE(words.out.find("WARNING: COM10, COM12 exist on this machine but are never probed"),
            std::string::npos)
      << words.out;
  EXPECT_NE(words.out.find("FindComDevice(\"*ABC\", 0) answers 8 (COM8)\n      searched for "
                           "\"ABC\", counted occurrence at byte 2 of the list, port marker at "
                           "byte 12"),
            std::string::npos)
      << words.out;
}

TEST_F(ProbeToolTest, TalksToThePortsExactlyAsTheLibrarysScanDoes) {
  const auto arrange = [] {
    fake::Reset();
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

struct LookupCase {
  std::vector<std::string> arguments;
  std::string text;
};

TEST_F(ProbeToolTest, LookupSaysWhereThePatternMatched) {
  // The list: "\r\nAB AB\r\n\r\n@@COM2\r", the marker at byte 11.
  const LookupCase cases[] = {
      {{"ROOT\\AB", "1"},
       "FindComDevice(\"ROOT\\\\AB\", 1) answers 2 (COM2)\n      searched for \"AB\", counted "
       "occurrence at byte 5 of the list, port marker at byte 11\n"},
      {{"AB", "2"},
       "FindComDevice(\"AB\", 2) answers 0\n      searched for \"AB\", which occurs fewer than 3 "
       "times in the list\n"},
      {{"*XY"},
       "FindComDevice(\"*XY\", 0) answers 0\n      searched for \"XY\", which does not occur in "
       "the list\n"},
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
      {{"--help"}, 2},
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
  // A port above COM9 is named as such, not only met with the usage, and
  // nothing is probed.
  const std::size_t calls = fake::Calls().size();
  const Outcome high = Probe({"--port", "12"});
  EXPECT_EQ(high.status, 2);
  EXPECT_EQ(high.err.rfind("tavrin-probe: COM12 is above COM9: Tavrin.dll never probes it.", 0), 0u)
      << high.err;
  EXPECT_EQ(fake::Calls().size(), calls);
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
    EXPECT_EQ(probe_tool::JsonString(c.bytes), c.json) << c.visible;
    EXPECT_EQ(probe_tool::Visible(c.bytes), c.visible) << c.visible;
  }
}

}  // namespace
