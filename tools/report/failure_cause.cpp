#include "tools/report/failure_cause.h"

#include <cctype>

namespace report {

namespace {

// The reply's lines in upper case (a result code in the wrong case is
// still one, if not one the library takes), without their line ends and
// the spaces around them; empty lines left out.
std::vector<std::string> LinesOf(const std::string& reply) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : reply + "\n") {
    if (c != '\r' && c != '\n') {
      line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      continue;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos)
      lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
    line.clear();
  }
  return lines;
}

std::string WithoutCr(const std::string& command) {
  return command.substr(0, command.find('\r'));
}

bool StartsWith(const std::string& line, const char* word) {
  return line.rfind(word, 0) == 0;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// A control byte other than the line ends and the tab, or DEL.
bool IsControl(unsigned char c) {
  return (c < ' ' && c != '\r' && c != '\n' && c != '\t') || c == 0x7f;
}

// The lines a modem sends on its own. Each is a whole line, or a code that
// a colon, a space or the line's end follows ("+CMTI: "SM",3").
struct UnsolicitedCode {
  const char* code;
  bool whole_line;
};

constexpr UnsolicitedCode kUnsolicited[] = {
    // V.250: a call coming in, and the results that end a call.
    {"RING", true},
    {"NO CARRIER", true},
    {"BUSY", true},
    {"NO ANSWER", true},
    {"NO DIALTONE", true},
    // 3GPP TS 27.007 and 27.005: calls, caller id, messages, network
    // registration, USSD, indicators, the SIM.
    {"+CRING", false},
    {"+CLIP", false},
    {"+CCWA", false},
    {"+CMTI", false},
    {"+CMT", false},
    {"+CDSI", false},
    {"+CDS", false},
    {"+CBM", false},
    {"+CREG", false},
    {"+CGREG", false},
    {"+CEREG", false},
    {"+C5GREG", false},
    {"+CUSD", false},
    {"+CIEV", false},
    {"+CPIN: READY", true},
    {"+CFUN", false},
    // Huawei's status lines.
    {"^RSSI", false},
    {"^BOOT", false},
    {"^MODE", false},
    {"^SRVST", false},
    {"^SIMST", false},
    {"^HCSQ", false},
    {"^DSFLOWRPT", false},
    // What SIMCom and Quectel modules say as they start.
    {"RDY", true},
    {"CALL READY", true},
    {"SMS READY", true},
    {"PB DONE", true},
    {"+QIND", false},
    {"+QUSIM", false},
};

// A status line the table does not list: "+" or "^", a name of capitals
// and digits, then a colon ("+QGPSURC: ...", "^NDISSTAT: ..."). An
// identity line does not start so; a status line of another maker does.
bool IsUnlistedStatusLine(const std::string& line) {
  if (line.size() < 3 || (line[0] != '+' && line[0] != '^')) return false;
  std::size_t at = 1;
  while (at < line.size() && (std::isupper(static_cast<unsigned char>(line[at])) ||
                              std::isdigit(static_cast<unsigned char>(line[at])))) {
    ++at;
  }
  return at > 1 && at < line.size() && line[at] == ':';
}

// line: one line in upper case, trimmed.
bool IsUnsolicitedLine(const std::string& line) {
  for (const UnsolicitedCode& entry : kUnsolicited) {
    if (!StartsWith(line, entry.code)) continue;
    const std::size_t length = std::char_traits<char>::length(entry.code);
    if (line.size() == length) return true;
    if (!entry.whole_line && (line[length] == ':' || line[length] == ' ')) return true;
  }
  return IsUnlistedStatusLine(line);
}

// The result code of V.250 that ends a command without doing it, and the
// common extended error reports. NO CARRIER, BUSY, NO ANSWER and NO
// DIALTONE end a call, not a command: they refuse nothing.
bool IsRefusal(const std::string& line) {
  return line == "ERROR" || StartsWith(line, "+CME ERROR") || StartsWith(line, "+CMS ERROR");
}

// A call coming in: V.250's RING, and the extended +CRING of GSM modems.
bool IsRing(const std::string& line) {
  return line == "RING" || StartsWith(line, "+CRING");
}

// Anything only a modem sends: a final result code, or a line it sends on
// its own.
bool IsModemLine(const std::string& line) {
  return line == "OK" || StartsWith(line, "CONNECT") || IsRefusal(line) || IsUnsolicitedLine(line);
}

bool HoldsLine(const std::string& reply, bool (*kind)(const std::string&)) {
  for (const std::string& line : LinesOf(reply)) {
    if (kind(line)) return true;
  }
  return false;
}

// The reply less the command's echo at its start, as a modem with echo on
// sends it back before its answer.
std::string WithoutEcho(const Exchange& exchange) {
  const std::string& reply = exchange.reply;
  if (reply.compare(0, exchange.command.size(), exchange.command) == 0) {
    return reply.substr(exchange.command.size());
  }
  return reply;
}

// Nothing but the command, once or more, with line ends, or the start of
// it: what a loop-back plug or a terminal sends back.
bool OnlyEchoes(const Exchange& exchange) {
  const std::string command = WithoutCr(exchange.command);
  if (exchange.reply.empty() || command.empty()) return false;
  std::string rest = exchange.reply;
  int echoes = 0;
  for (std::size_t at; (at = rest.find(command)) != std::string::npos; ++echoes) {
    rest.erase(at, command.size());
  }
  std::string left;
  for (char c : rest) {
    if (!IsLineEnd(c)) left += c;
  }
  // What is left may be the start of the command, still on its way when
  // the read ended; line breaks alone are no echo.
  if (left.empty()) return echoes > 0;
  return command.compare(0, left.size(), left) == 0;
}

// Numeric result codes, as after ATV0: each a code of one or two digits
// ended by a carriage return alone, and no more than a modem gives to one
// command. A line feed after them means lines of numbers, a sensor's, say.
bool NumericResults(const std::string& reply) {
  const std::vector<std::string> lines = LinesOf(reply);
  if (lines.empty() || lines.size() > 2 || reply.find('\n') != std::string::npos) return false;
  for (const std::string& line : lines) {
    if (line.size() > 2) return false;
    for (char c : line) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
  }
  return true;
}

bool HoldsPrintable(const std::string& reply) {
  for (unsigned char c : reply) {
    if (c > ' ' && c < 0x7f) return true;
  }
  return false;
}

// More than half the bytes are no text, line breaks and tabs counting as
// text: what a serial line at another speed than the sender's makes of its
// characters. One stray byte in a line of text is not that.
bool MostlyNotText(const std::string& reply) {
  std::size_t text = 0;
  for (unsigned char c : reply) {
    if ((c >= ' ' && c < 0x7f) || c == '\r' || c == '\n' || c == '\t') ++text;
  }
  return !reply.empty() && text * 2 < reply.size();
}

// Sentences of NMEA 0183 ("$GPGGA,...", AIS's "!AIVDM,...") or lines with
// no letters at all (a sensor's numbers, a scanner's codes): a device that
// sends data, not one that talks.
bool IsDataLine(const std::string& line) {
  if (line[0] == '$' || line[0] == '!') return true;
  for (char c : line) {
    if (std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Lines a person could read, "login:", "Welcome to ...", or the command
// echoed amid other text: what the far end of a call, or a console, sends.
bool TalksInLines(const Exchange& exchange) {
  const std::vector<std::string> lines = LinesOf(exchange.reply);
  bool words = false;
  for (const std::string& line : lines) {
    if (IsDataLine(line)) return false;
    int run = 0;
    for (char c : line) {
      run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0;
      words = words || run >= 3;
    }
  }
  return words;
}

// What came after the OK and the two characters the library takes with it.
void DescribeAfterOk(const std::string& more, FailureFacts* facts) {
  const std::size_t start = more.find_first_not_of("\r\n");
  if (start == std::string::npos) {
    facts->after_ok = AfterOk::kLineEnd;
    return;
  }
  std::string line = more.substr(start, more.find_first_of("\r\n", start) - start);
  for (unsigned char c : more) {
    if (!IsControl(c)) continue;
    // A control byte in the line is what keeps it from being read as one.
    facts->after_ok = AfterOk::kControlByte;
    facts->after_ok_text = std::string(1, static_cast<char>(c));
    return;
  }
  const std::vector<std::string> upper = LinesOf(line);
  facts->after_ok =
      !upper.empty() && IsUnsolicitedLine(upper.front()) ? AfterOk::kStatusLine : AfterOk::kText;
  facts->after_ok_text = line;
}

// The facts of a failed dialogue, each gathered once.
struct DialogueFacts {
  bool sent = true;                 // the failed command went out
  bool first = false;               // it was the first command, AT
  bool silent = false;              // nothing at all came back to it
  bool echoes_only = false;         // every exchange: only the commands came back
  bool ring = false;                // a call coming in, in the answer
  bool numeric = false;             // numeric result codes alone
  bool speed_errors = false;        // framing, parity or break errors on the line
  bool mostly_not_text = false;     // the failed reply
  bool text = false;                // printable, and mostly text
  bool modem_lines = false;         // any exchange holds a line only a modem sends
  bool answer_modem_lines = false;  // the failed answer does
  bool talks = false;               // readable lines, no data: a call's far end, a console
  bool truncated = false;           // the read filled its buffer
  bool zero_before_ok = false;      // a zero byte, then an OK line
  bool ok_short = false;            // an OK line with fewer than two characters after it
  bool ok_then_more = false;        // an OK line with more than two characters after it
  bool lower_ok = false;            // an OK line in another letter case, and none in capitals
  bool refusal = false;             // ERROR, +CME ERROR, +CMS ERROR
};

DialogueFacts GatherFacts(const std::vector<Exchange>& exchanges, FailureFacts* details) {
  DialogueFacts facts;
  const Exchange& failed = exchanges.back();
  const std::string answer = WithoutEcho(failed);
  facts.sent = failed.sent;
  facts.first = exchanges.size() == 1;
  facts.silent = failed.reply.empty();
  facts.echoes_only = true;
  for (const Exchange& exchange : exchanges) {
    facts.echoes_only = facts.echoes_only && OnlyEchoes(exchange);
    facts.modem_lines = facts.modem_lines || HoldsLine(exchange.reply, IsModemLine);
  }
  facts.ring = HoldsLine(answer, IsRing);
  facts.numeric = NumericResults(answer);
  constexpr DWORD kSpeedErrors = CE_FRAME | CE_RXPARITY | CE_BREAK;
  facts.speed_errors = (failed.line_errors & kSpeedErrors) != 0;
  facts.mostly_not_text = MostlyNotText(failed.reply);
  facts.text = HoldsPrintable(failed.reply) && !facts.mostly_not_text;
  facts.answer_modem_lines = HoldsLine(answer, IsModemLine);
  facts.talks = TalksInLines(failed);
  facts.truncated = failed.truncated;
  const std::size_t ok = LastOkLine(answer);
  if (ok != std::string::npos) {
    const std::string after = answer.substr(ok + 2);
    facts.zero_before_ok = answer.find('\0') < ok;
    facts.ok_short = after.size() < 2;
    facts.ok_then_more = after.size() > 2;
    if (facts.ok_then_more) DescribeAfterOk(after.substr(2), details);
  }
  facts.lower_ok = ok == std::string::npos &&
                   HoldsLine(answer, [](const std::string& line) { return line == "OK"; });
  facts.refusal = HoldsLine(answer, IsRefusal);
  // Bytes that kept coming for seconds, until the read gave up: sent on
  // the device's own, not in answer to the command.
  constexpr std::size_t kStreamBytes = 100;
  constexpr DWORD kStreamMs = 2000;
  constexpr DWORD kStillComingMs = 1000;
  details->on_its_own = failed.reply.size() >= kStreamBytes && failed.bytes_ms >= kStreamMs &&
                        failed.ms - failed.bytes_ms < kStillComingMs;
  return facts;
}

// The rules, in the order they are tried; the first that holds gives the
// cause. Each one's place is why: what the device did least ambiguously
// comes first.
struct Rule {
  FailureCause cause;
  bool (*holds)(const DialogueFacts&);
};

constexpr Rule kRules[] = {
    // A command that could not be sent got no reply of its own to judge.
    {FailureCause::kNoOkEnding, [](const DialogueFacts& f) { return !f.sent; }},
    {FailureCause::kSilent, [](const DialogueFacts& f) { return f.silent && f.first; }},
    // Nothing at all, where an earlier command got its reply: unplugged,
    // switched off, or hung.
    {FailureCause::kStoppedAnswering, [](const DialogueFacts& f) { return f.silent; }},
    // Also a modem in quiet mode (ATQ1) with its echo on; the words say so.
    {FailureCause::kEchoOnly, [](const DialogueFacts& f) { return f.echoes_only; }},
    // The library's text ends at a zero byte: whatever came after it,
    // ring or OK, the library never saw.
    {FailureCause::kZeroByte, [](const DialogueFacts& f) { return f.zero_before_ok; }},
    // A call coming in, before, within or after the answer.
    {FailureCause::kIncomingCall, [](const DialogueFacts& f) { return f.ring; }},
    {FailureCause::kNumericResults, [](const DialogueFacts& f) { return f.numeric; }},
    // Line errors, or mostly bytes that are no text, and no modem line
    // within what came: the device sends at another speed. A result code
    // that came through whole says the speed is right.
    {FailureCause::kWrongSpeed,
     [](const DialogueFacts& f) {
       return !f.answer_modem_lines && (f.speed_errors || f.mostly_not_text);
     }},
    // Text without a single modem line, whatever its length (a GPS
    // receiver fills any read): a modem online in a call, whose far end
    // talks, or another kind of device.
    {FailureCause::kMaybeInACall,
     [](const DialogueFacts& f) { return !f.modem_lines && f.text && f.talks; }},
    {FailureCause::kNotAModem, [](const DialogueFacts& f) { return !f.modem_lines && f.text; }},
    // The OK may well have come: it was never read.
    {FailureCause::kReplyTooLong, [](const DialogueFacts& f) { return f.truncated; }},
    {FailureCause::kOkWithoutLineEnd, [](const DialogueFacts& f) { return f.ok_short; }},
    {FailureCause::kOkThenMore, [](const DialogueFacts& f) { return f.ok_then_more; }},
    {FailureCause::kLowerCaseOk, [](const DialogueFacts& f) { return f.lower_ok; }},
    // Every exchange before the failed one ended in OK: that is what let
    // the dialogue go on. A refusal of AT itself refuses no command of
    // Tavrin's own.
    {FailureCause::kRefusedCommand, [](const DialogueFacts& f) { return !f.first && f.refusal; }},
    // Anything else: no reply ending in OK within the read's time.
    {FailureCause::kNoOkEnding, [](const DialogueFacts&) { return true; }},
};

}  // namespace

std::size_t LastOkLine(const std::string& reply) {
  for (std::size_t at = reply.rfind("OK"); at != std::string::npos;
       at = at == 0 ? std::string::npos : reply.rfind("OK", at - 1)) {
    const bool starts = at == 0 || IsLineEnd(reply[at - 1]) || reply[at - 1] == '\0';
    const bool ends = at + 2 == reply.size() || IsLineEnd(reply[at + 2]);
    if (starts && ends) return at;
  }
  return std::string::npos;
}

FailureFacts FailureOf(const std::vector<Exchange>& exchanges) {
  FailureFacts details;
  if (exchanges.empty()) return details;
  const DialogueFacts facts = GatherFacts(exchanges, &details);
  for (const Rule& rule : kRules) {
    if (!rule.holds(facts)) continue;
    details.cause = rule.cause;
    break;
  }
  if (details.cause == FailureCause::kRefusedCommand) {
    details.refused_command = WithoutCr(exchanges.back().command);
  }
  if (details.cause != FailureCause::kOkThenMore) {
    details.after_ok = AfterOk::kNone;
    details.after_ok_text.clear();
  }
  if (details.cause != FailureCause::kWrongSpeed) details.on_its_own = false;
  return details;
}

bool IsUnsolicitedResult(const std::string& line) {
  const std::vector<std::string> lines = LinesOf(line);
  return lines.size() == 1 && IsUnsolicitedLine(lines.front());
}

const char* CauseName(FailureCause cause) {
  switch (cause) {
    case FailureCause::kNone:
      return "";
    case FailureCause::kSilent:
      return "silent";
    case FailureCause::kEchoOnly:
      return "echo-only";
    case FailureCause::kNumericResults:
      return "numeric-results";
    case FailureCause::kNotAModem:
      return "not-a-modem";
    case FailureCause::kRefusedCommand:
      return "refused-command";
    case FailureCause::kNoOkEnding:
      return "no-ok-ending";
    case FailureCause::kOkWithoutLineEnd:
      return "ok-without-line-end";
    case FailureCause::kReplyTooLong:
      return "reply-too-long";
    case FailureCause::kIncomingCall:
      return "incoming-call";
    case FailureCause::kWrongSpeed:
      return "wrong-speed";
    case FailureCause::kStoppedAnswering:
      return "stopped-answering";
    case FailureCause::kOkThenMore:
      return "ok-then-more";
    case FailureCause::kZeroByte:
      return "zero-byte";
    case FailureCause::kAnswersLate:
      return "answers-late";
    case FailureCause::kLowerCaseOk:
      return "lower-case-ok";
    case FailureCause::kOtherLineEnd:
      return "other-line-end";
    case FailureCause::kMaybeInACall:
      return "maybe-in-a-call";
  }
  return "";
}

}  // namespace report
