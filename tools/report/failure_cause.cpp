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
    if (c != '\r' && c != '\n') left += c;
  }
  // What is left may be the start of the command, still on its way when
  // the read ended; line breaks alone are no echo.
  if (left.empty()) return echoes > 0;
  return command.compare(0, left.size(), left) == 0;
}

bool IsNumericCode(const std::string& line) {
  if (line.empty() || line.size() > 2) return false;
  for (char c : line) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool StartsWith(const std::string& line, const char* word) {
  return line.rfind(word, 0) == 0;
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

bool IsCallResult(const std::string& line) {
  return line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER" || line == "NO DIALTONE";
}

bool IsResultCode(const std::string& line) {
  return line == "OK" || StartsWith(line, "CONNECT") || IsRing(line) || IsCallResult(line) ||
         IsRefusal(line);
}

bool HoldsLine(const std::string& reply, bool (*kind)(const std::string&)) {
  for (const std::string& line : LinesOf(reply)) {
    if (kind(line)) return true;
  }
  return false;
}

bool HoldsPrintable(const std::string& reply) {
  for (unsigned char c : reply) {
    if (c > ' ' && c < 0x7f) return true;
  }
  return false;
}

// Mostly bytes that are no text, line breaks and tabs counting as text:
// what a serial line at another speed than the sender's makes of its
// characters.
bool MostlyNotText(const std::string& reply) {
  std::size_t text = 0;
  for (unsigned char c : reply) {
    if ((c >= ' ' && c < 0x7f) || c == '\r' || c == '\n' || c == '\t') ++text;
  }
  return !reply.empty() && text * 2 < reply.size();
}

// Numeric result codes, as after ATV0: each a code of one or two digits
// ended by a carriage return alone, and no more than a modem gives to one
// command. A line feed after them means lines of numbers, a sensor's, say.
bool NumericResults(const std::string& reply) {
  const std::vector<std::string> lines = LinesOf(reply);
  if (lines.empty() || lines.size() > 2 || reply.find('\n') != std::string::npos) return false;
  for (const std::string& line : lines) {
    if (!IsNumericCode(line)) return false;
  }
  return true;
}

// An OK result code at the end, with fewer than the two characters after
// it that the library's test needs: "OK\r", a bare "OK".
bool OkWithoutLineEnd(const std::string& reply) {
  const std::vector<std::string> lines = LinesOf(reply);
  if (lines.empty() || lines.back() != "OK") return false;
  const std::size_t ok = reply.rfind("OK");
  return ok != std::string::npos && reply.size() - ok < 4;
}

}  // namespace

FailureFacts FailureOf(const std::vector<Exchange>& exchanges) {
  FailureFacts facts;
  if (exchanges.empty()) return facts;
  const Exchange& failed = exchanges.back();
  const bool first = exchanges.size() == 1;
  facts.cause = FailureCause::kNoOkEnding;
  // A command that could not be sent got no reply of its own to judge.
  if (!failed.sent) return facts;
  if (failed.reply.empty()) {
    // Nothing at all, where an earlier command got its reply: unplugged,
    // switched off, or hung.
    facts.cause = first ? FailureCause::kSilent : FailureCause::kStoppedAnswering;
    return facts;
  }
  bool echoes_only = true;
  bool result_code = false;
  for (const Exchange& exchange : exchanges) {
    echoes_only = echoes_only && OnlyEchoes(exchange);
    result_code = result_code || HoldsLine(exchange.reply, IsResultCode);
  }
  // Also a modem in quiet mode (ATQ1) with its echo on: the words say so.
  if (echoes_only) {
    facts.cause = FailureCause::kEchoOnly;
    return facts;
  }
  const std::string answer = WithoutEcho(failed);
  // A call coming in, before, within or after the answer.
  if (HoldsLine(answer, IsRing)) {
    facts.cause = FailureCause::kIncomingCall;
    return facts;
  }
  if (NumericResults(answer)) {
    facts.cause = FailureCause::kNumericResults;
    return facts;
  }
  // Framing, parity and break errors on the line, and no result code
  // within what came: the device sends at another speed.
  constexpr DWORD kSpeedErrors = CE_FRAME | CE_RXPARITY | CE_BREAK;
  if ((failed.line_errors & kSpeedErrors) != 0 && !HoldsLine(answer, IsResultCode)) {
    facts.cause = FailureCause::kWrongSpeed;
    return facts;
  }
  // Text that holds no result code at all, whatever its length: a device
  // that talks on its own (a GPS receiver fills any read).
  if (!result_code && HoldsPrintable(failed.reply) && !MostlyNotText(failed.reply)) {
    facts.cause = FailureCause::kNotAModem;
    return facts;
  }
  // The OK may well have come: it was never read.
  if (failed.truncated) {
    facts.cause = FailureCause::kReplyTooLong;
    return facts;
  }
  if (MostlyNotText(failed.reply)) {
    facts.cause = FailureCause::kWrongSpeed;
    return facts;
  }
  if (OkWithoutLineEnd(answer)) {
    facts.cause = FailureCause::kOkWithoutLineEnd;
    return facts;
  }
  // Every exchange before the failed one ended in OK: that is what let the
  // dialogue go on.
  if (!first && HoldsLine(answer, IsRefusal)) {
    facts.cause = FailureCause::kRefusedCommand;
    facts.refused_command = WithoutCr(failed.command);
    return facts;
  }
  return facts;
}

bool IsUnsolicitedResult(const std::string& line) {
  const std::vector<std::string> lines = LinesOf(line);
  if (lines.size() != 1) return false;
  const std::string& code = lines.front();
  return IsRing(code) || IsCallResult(code) || StartsWith(code, "+CLIP");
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
  }
  return "";
}

}  // namespace report
