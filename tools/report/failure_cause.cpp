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

// The result codes of V.250 that end a command without doing it, and the
// common extended error reports.
bool IsRefusal(const std::string& line) {
  return line == "ERROR" || line == "NO CARRIER" || line == "NO DIALTONE" || line == "BUSY" ||
         line == "NO ANSWER" || StartsWith(line, "+CME ERROR") || StartsWith(line, "+CMS ERROR");
}

bool IsResultCode(const std::string& line) {
  return line == "OK" || StartsWith(line, "CONNECT") || line == "RING" || IsRefusal(line);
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

}  // namespace

FailureFacts FailureOf(const std::vector<Exchange>& exchanges) {
  FailureFacts facts;
  if (exchanges.empty()) return facts;
  const Exchange& failed = exchanges.back();
  const bool first = exchanges.size() == 1;
  facts.cause = FailureCause::kNoOkEnding;
  // A command that could not be sent got no reply of its own to judge.
  if (!failed.sent) return facts;
  if (first && failed.reply.empty()) {
    facts.cause = FailureCause::kSilent;
    return facts;
  }
  bool echoes_only = true;
  bool result_code = false;
  for (const Exchange& exchange : exchanges) {
    echoes_only = echoes_only && OnlyEchoes(exchange);
    result_code = result_code || HoldsLine(exchange.reply, IsResultCode);
  }
  if (echoes_only) {
    facts.cause = FailureCause::kEchoOnly;
    return facts;
  }
  const std::vector<std::string> lines = LinesOf(WithoutEcho(failed));
  bool numeric = !lines.empty();
  for (const std::string& line : lines) numeric = numeric && IsNumericCode(line);
  if (numeric) {
    facts.cause = FailureCause::kNumericResults;
    return facts;
  }
  // Every exchange before the failed one ended in OK: that is what let the
  // dialogue go on.
  if (!first && HoldsLine(WithoutEcho(failed), IsRefusal)) {
    facts.cause = FailureCause::kRefusedCommand;
    facts.refused_command = WithoutCr(failed.command);
    return facts;
  }
  if (!result_code && HoldsPrintable(failed.reply)) facts.cause = FailureCause::kNotAModem;
  return facts;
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
  }
  return "";
}

}  // namespace report
