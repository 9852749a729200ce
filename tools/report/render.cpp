/*
 * Turns finished probe results into indented text for people and JSON objects of one line each,
 * mostly as pairs of functions that read the same struct. For a port's text, PortDetails builds a
 * list of pieces that keeps the tool's own words apart from the bytes a device sent, and PortText
 * flattens that list by quoting and escaping the device pieces. PortJson reads the same PortReport
 * directly and writes null where a field does not apply. Bytes from devices and callers are made
 * printable by one escaping routine, reached through Visible for text and JsonString for JSON. No
 * state is kept between calls, so the functions can be called in any order; ErrorText is the one
 * that asks Windows for anything.
 */
#include "tools/report/render.h"

#include <cstdio>
#include <initializer_list>

#include "lookup/search.h"
#include "probe/device_list.h"
#include "probe/scan.h"
#include "tools/report/failure_cause.h"

namespace report {

namespace {

std::string Hex2(unsigned char byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

// The numbers are those a DCB holds in its Parity field. The names go into the text report and,
// inside quotes, into the JSON, so rewording one changes both.
const char* ParityName(BYTE parity) {
  switch (parity) {
    case 0:
      return "none";
    case 1:
      return "odd";
    case 2:
      return "even";
    case 3:
      return "mark";
    case 4:
      return "space";
    default:
      return "unknown";
  }
}

// StopBits 0, 1 and 2 mean one, one and a half and two stop bits.
const char* StopBitsName(BYTE stop_bits) {
  // PortJson writes this result without quotes, so each answer has to be a valid JSON value by
  // itself: a number, or null for a value that is not known.
  switch (stop_bits) {
    case 0:
      return "1";
    case 1:
      return "1.5";
    case 2:
      return "2";
    default:
      return "null";
  }
}

// Gives the JSON literals, which callers write without quotes.
const char* YesNo(bool value) {
  return value ? "true" : "false";
}

// ByteSize is a byte, but to_string takes it as an integer, so 8 prints as "8" and not as a
// control character.
std::string SettingsText(const DCB& dcb) {
  return std::to_string(dcb.BaudRate) + " baud, " + std::to_string(dcb.ByteSize) +
         " data bits, parity " + ParityName(dcb.Parity) + ", " + StopBitsName(dcb.StopBits) +
         " stop bit(s), CTS flow control " + (dcb.fOutxCtsFlow ? "on" : "off") +
         ", DSR flow control " + (dcb.fOutxDsrFlow ? "on" : "off");
}

// An error number, then a field text_key with the system's words for it;
// both null without an error.
std::string ErrorJson(bool has_error, DWORD code, const char* text_key = "error_text") {
  // The result is a value followed by a second key and its value, so the caller must have written
  // the first key already. With code 5 after "error": it gives 5, "error_text": and then the
  // system's message as a JSON string. The code is ignored when has_error is false.
  const std::string key = std::string(", \"") + text_key + "\": ";
  if (!has_error) return "null" + key + "null";
  return std::to_string(code) + key + JsonString(ErrorText(code));
}

// When the system has no words for the code, the comma goes too, leaving just "error" and the
// number.
std::string ErrorWords(DWORD code) {
  const std::string text = ErrorText(code);
  return "error " + std::to_string(code) + (text.empty() ? "" : ", " + text);
}

}  // namespace

namespace {

// The escapes both forms share; the rest of the control bytes, and bytes
// above 0x7e, become \xHH in the text and \u00HH in JSON (JSON strings are
// text: each byte becomes the character of the same number, so that no byte
// is lost).
std::string Escaped(const std::string& bytes, bool json) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      // The backslash is doubled so that a device's own backslash followed by the letter r cannot
      // be mistaken for an escaped carriage return.
      case '\\':
        out += "\\\\";
        break;
      // Both forms end up between double quotes, so a quote among the bytes must be escaped or it
      // would seem to end the value.
      case '"':
        out += "\\\"";
        break;
      default:
        if (byte >= 0x20 && byte <= 0x7e) {
          out += c;
        } else if (json) {
          out += "\\u00" + Hex2(byte);
        } else if (byte == 0) {
          out += "\\0";
        } else {
          out += "\\x" + Hex2(byte);
        }
    }
  }
  return out;
}

}  // namespace

// The hex form is there for every byte; a name is added just for the four control bytes listed, so
// 0x11 gives "0x11 (XON)" and 0x07 gives "0x07".
std::string ByteName(unsigned char byte) {
  std::string name = "0x" + Hex2(byte);
  switch (byte) {
    case 0x00:
      return name + " (NUL)";
    case 0x11:
      return name + " (XON)";
    case 0x13:
      return name + " (XOFF)";
    case 0x1b:
      return name + " (ESC)";
    default:
      return name;
  }
}

// Adds no surrounding quotes, unlike JsonString; callers that want them write their own. The
// result must not be passed through here again, or its backslashes would be doubled.
std::string Visible(const std::string& bytes) {
  return Escaped(bytes, false);
}

std::string JsonString(const std::string& bytes) {
  // Appended piece by piece: GCC 12 misreads "\"" + std::string as an
  // overlapping copy (-Wrestrict).
  std::string out = "\"";
  out += Escaped(bytes, true);
  out += '"';
  return out;
}

// These words are also the values of "status" in the JSON, so a program reading that output
// depends on their spelling.
const char* StatusName(PortStatus status) {
  switch (status) {
    case PortStatus::kAbsent:
      return "absent";
    case PortStatus::kBusy:
      return "busy";
    case PortStatus::kRefused:
      return "refused";
    case PortStatus::kFailed:
      return "failed";
    case PortStatus::kFound:
      return "found";
  }
  return "unknown";
}

std::string ErrorText(DWORD code) {
  // In US English where Windows has it, so that support reads one
  // language; else in the user's, which is better than a bare number.
  constexpr DWORD kEnglishUs = 0x0409;  // MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
  // A message that does not fit makes the call return 0, just as a missing one does, so the next
  // language is tried and in the end the text may be empty. Callers must cope with an empty
  // result.
  char text[256] = {};
  DWORD length = 0;
  for (DWORD language : {kEnglishUs, DWORD{0}}) {
    // Without FORMAT_MESSAGE_IGNORE_INSERTS, a message holding a placeholder such as %1 would make
    // the call look for arguments, and none are passed. With the flag the placeholder stays in the
    // text as it is.
    length = os::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, language, text, sizeof text, nullptr);
    if (length > 0) break;
  }
  std::string words(text, length);
  // System messages usually end in a carriage return and line feed. They are trimmed because the
  // words are placed in the middle of a line, with more text after them.
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ')) {
    words.pop_back();
  }
  return words;
}

// What came after an OK, in a few words.
std::string AfterOkWords(const PortReport& port) {
  // Each answer is a noun phrase, because CauseWords sets it between "a modem answered OK, but"
  // and "came after it".
  switch (port.after_ok) {
    case AfterOk::kNone:
      break;
    case AfterOk::kLineEnd:
      return "another line-end character";
    case AfterOk::kStatusLine:
      return "the status line \"" + Visible(port.after_ok_text) + "\"";
    case AfterOk::kControlByte:
      // The control byte is the first character of after_ok_text. Were that string empty, index 0
      // would give its terminator and the words would name 0x00 (NUL).
      return "the control byte " + ByteName(static_cast<unsigned char>(port.after_ok_text[0]));
    case AfterOk::kText:
      return "\"" + Visible(port.after_ok_text) + "\"";
  }
  return "more bytes";
}

// What a failed port's device did, in a few words for its first line.
std::string CauseWords(const PortReport& port) {
  // The result follows the port's name and status on one line, so it carries no line break and no
  // full stop. Cases that build on other fields need those filled in as well: refused_command,
  // late_ms, on_its_own, and the after_ok pair.
  switch (port.cause) {
    case FailureCause::kNone:
      break;
    case FailureCause::kSilent:
      return "nothing answered";
    case FailureCause::kEchoOnly:
      return "only echoes of the commands came back: a loop-back plug, a terminal, or a modem in "
             "quiet mode (ATQ1)";
    case FailureCause::kNumericResults:
      return "a modem answered, but with numeric result codes instead of words (ATV1 sets words)";
    case FailureCause::kNotAModem:
      return "what came back holds no AT result code: another kind of device, not a modem";
    case FailureCause::kRefusedCommand:
      return "a modem answered, but refused " + port.refused_command;
    case FailureCause::kNoOkEnding:
      return "no reply ending in OK";
    case FailureCause::kOkWithoutLineEnd:
      return "a modem answered OK, but without the two characters after it that Tavrin needs "
             "(its line-end settings, S3 and S4)";
    case FailureCause::kReplyTooLong:
      return "the answer is longer than Tavrin reads (999 bytes), so its OK was never read";
    case FailureCause::kIncomingCall:
      return "a call was coming in (RING)";
    case FailureCause::kWrongSpeed:
      return port.on_its_own
                 ? "what came back is mostly not text, and it kept coming: a device that sends "
                   "on its own at another speed than 38400 baud (a GPS receiver at 4800 baud), "
                   "or a modem at another speed"
                 : "what came back is mostly not text: a device at another speed than 38400 baud";
    case FailureCause::kStoppedAnswering:
      return "the device answered, then stopped answering";
    case FailureCause::kOkThenMore:
      return "a modem answered OK, but " + AfterOkWords(port) +
             " came after it, so the reply did not end in OK";
    case FailureCause::kZeroByte:
      return "a zero byte came before the OK: Tavrin reads a reply only up to its first zero byte";
    case FailureCause::kAnswersLate:
      return "nothing answered within the 5 s Tavrin waits, but AT sent once more was answered "
             "after " +
             std::to_string(port.late_ms) + " ms";
    case FailureCause::kLowerCaseOk:
      return "a modem answered \"ok\" in lower case; Tavrin needs OK in capitals";
    case FailureCause::kOtherLineEnd:
      return "only echoes came back to commands ended in a carriage return, but AT ended in a "
             "line feed got OK: the modem's command line end (S3) was changed";
    case FailureCause::kMaybeInACall:
      return "readable text came back, but no AT result code: a modem online in a call, whose far "
             "end answers, or another device's console";
  }
  // An empty answer tells PortDetails to leave out the colon and write just the name and status.
  return "";
}

namespace {

// The pieces of a port's account as it is written: the engine's own words,
// and the bytes a device sent, which each face shows its own way.
struct Account {
  // In the order they are to be shown. Two pieces of the tool's own words never stand side by
  // side, because Words joins them; two device pieces may.
  std::vector<DetailPiece> pieces;

  // Extends the last piece when that one is also the tool's own words, else starts a new one.
  // Words, Words, Bytes, Words therefore gives three pieces, not four.
  void Words(const std::string& text) {
    if (!pieces.empty() && !pieces.back().device) {
      pieces.back().text += text;
    } else {
      pieces.push_back({text, false});
    }
  }
  // The bytes go in raw, and a piece is made even when there are none. Escaping is left to whoever
  // shows the piece; doing it here as well would escape them twice in PortText.
  void Bytes(const std::string& bytes) { pieces.push_back({bytes, true}); }
};

// One exchange's line; ends: a failed one ends the dialogue.
void ExchangeText(const Exchange& exchange, const std::string& indent, bool ends, Account* out) {
  // The tests below depend on their order: a failed write comes first, since there is then no
  // reply to describe, then an OK, then silence. What is left at the end is a reply that had bytes
  // but no OK ending.
  const std::string stops = ends ? ": the dialogue stops here" : "";
  // The command is the tool's own, so it is escaped here and counted among the words; the reply
  // goes through Bytes instead.
  out->Words(indent + "sent \"" + Visible(exchange.command) + "\"");
  if (!exchange.sent) {
    out->Words(": the write failed, " + ErrorWords(exchange.write_error) + "\n");
    return;
  }
  if (exchange.ok) {
    out->Words(", received ");
    out->Bytes(exchange.reply);
    out->Words(" in " + std::to_string(exchange.ms) + " ms: OK\n");
    return;
  }
  if (!exchange.got_bytes) {
    out->Words(", received nothing in " + std::to_string(exchange.ms) + " ms: no reply" +
               (ends ? ", the dialogue stops here" : "") + "\n");
    return;
  }
  // The read only stops early for an OK ending: the two times tell a slow
  // device from one that answered at once without it.
  out->Words(", received ");
  out->Bytes(exchange.reply);
  // With bytes_ms 40 and ms 5000 the line reads "by 40 ms, then waited until 5000 ms": the device
  // was quick and the rest was waiting.
  out->Words(" by " + std::to_string(exchange.bytes_ms) + " ms, then waited until " +
             std::to_string(exchange.ms) + " ms for an OK ending that never came" + stops + "\n");
  if (exchange.truncated) {
    out->Words(indent + "  (the reply filled the 999 bytes Tavrin reads; the rest was cut)\n");
  }
}

}  // namespace

std::vector<DetailPiece> PortDetails(const PortReport& port) {
  Account out;
  const std::string cause = CauseWords(port);
  // This first line is written for every status; what follows it depends on how far the port got.
  out.Words(port.name + "  " + StatusName(port.status) + (cause.empty() ? "" : ": " + cause) +
            "\n");
  const std::string indent = "      ";
  switch (port.status) {
    case PortStatus::kAbsent:
      out.Words(indent + "could not be opened: " + ErrorWords(port.error) + "\n");
      // An absent or busy port was not opened by the probe, so the account ends here, before the
      // lines on settings, exchanges and closing the port.
      return out.pieces;
    case PortStatus::kBusy:
      out.Words(indent + "another program holds the port: " + ErrorWords(port.error) + "\n");
      return out.pieces;
    case PortStatus::kRefused:
      // A refused port must have failed_call set, as it is appended here without a test. The case
      // then breaks instead of returning, because the port was opened and the closing line about
      // its settings still applies.
      out.Words(indent + "opened, but would not take the line settings: " + port.failed_call +
                " failed, " + ErrorWords(port.error) + "\n");
      break;
    case PortStatus::kFailed:
    case PortStatus::kFound:
      break;
  }
  if (port.have_found_at) out.Words(indent + "found at " + SettingsText(port.found_at) + "\n");
  // Passing true for each exchange is harmless for those that succeeded: ExchangeText uses it just
  // in the wording of a reply that failed.
  for (const Exchange& exchange : port.exchanges) ExchangeText(exchange, indent, true, &out);
  // An empty command is the mark that no follow-up step was taken. The step is indented two spaces
  // deeper and passed false, since it is not part of the dialogue whose end the other lines
  // announce.
  if (!port.follow_up.command.empty()) {
    out.Words(indent + "then, a step of this tool's own that Tavrin.dll does not take:\n");
    ExchangeText(port.follow_up, indent + "  ", false, &out);
  }
  if (port.cut_at_ok) {
    out.Words(
        indent +
        "the read stopped at an \"OK\" within the answer's own text; the rest was not read\n");
  }
  if (port.status == PortStatus::kFound) {
    // For a found port, an empty record means that the device was recognised but did not fit in
    // the list. For other statuses neither line is written.
    if (!port.record.empty()) {
      out.Words(indent + "stored ");
      out.Bytes(port.record);
      out.Words("\n");
    } else {
      out.Words(indent + "not stored: the device list has no room left for it\n");
    }
  }
  out.Words(indent +
            (port.restored ? "settings as found, port closed"
                           : "the settings could NOT be put back; port closed") +
            "\n");
  return out.pieces;
}

std::string PortText(const PortReport& port) {
  std::string out;
  // Only device pieces are escaped. The other pieces hold real line breaks and commands that are
  // escaped already, and escaping them again would spoil both.
  for (const DetailPiece& piece : PortDetails(port)) {
    if (piece.device) {
      out += '"';
      out += Visible(piece.text);
      out += '"';
    } else {
      out += piece.text;
    }
  }
  return out;
}

namespace {

std::string ExchangeJson(const Exchange& e) {
  // Fields that do not apply are null and not zero: write_error when the write succeeded, and
  // bytes_ms when nothing came back, so that a reply at 0 ms stays distinct from no reply.
  return "{\"command\": " + JsonString(e.command) + ", \"sent\": " + YesNo(e.sent) +
         ", \"write_error\": " + ErrorJson(!e.sent, e.write_error, "write_error_text") +
         ", \"reply\": " + JsonString(e.reply) + ", \"ok\": " + YesNo(e.ok) +
         ", \"ms\": " + std::to_string(e.ms) +
         ", \"bytes_ms\": " + (e.got_bytes ? std::to_string(e.bytes_ms) : "null") +
         ", \"truncated\": " + YesNo(e.truncated) + "}";
}

// What came after an OK, with ok-then-more: its kind, and the status line,
// text or control byte itself.
std::string AfterOkJson(const PortReport& port) {
  // Each kind other than kNone must set this before the return at the end, which builds a string
  // from it; a new AfterOk value therefore needs a case of its own here.
  const char* kind = nullptr;
  switch (port.after_ok) {
    case AfterOk::kNone:
      return "null";
    case AfterOk::kLineEnd:
      kind = "line-end";
      break;
    case AfterOk::kStatusLine:
      kind = "status-line";
      break;
    case AfterOk::kControlByte:
      kind = "control-byte";
      break;
    case AfterOk::kText:
      kind = "text";
      break;
  }
  return std::string("{\"kind\": \"") + kind + "\", \"text\": " + JsonString(port.after_ok_text) +
         "}";
}

}  // namespace

std::string PortJson(const PortReport& port) {
  // These are the statuses for which PortDetails prints port.error too. For a failed or found port
  // the number is not read, and both "error" and "error_text" are null.
  const bool has_error = port.status == PortStatus::kAbsent || port.status == PortStatus::kBusy ||
                         port.status == PortStatus::kRefused;
  std::string out =
      "{\"port\": " + JsonString(port.name) + ", \"status\": \"" + StatusName(port.status) +
      "\", \"error\": " + ErrorJson(has_error, port.error) + ", \"failed_call\": " +
      (port.failed_call ? JsonString(port.failed_call) : std::string("null")) + ", \"found_at\": ";
  if (port.have_found_at) {
    const DCB& d = port.found_at;
    out += "{\"baud\": " + std::to_string(d.BaudRate) +
           ", \"data_bits\": " + std::to_string(d.ByteSize) + ", \"parity\": \"" +
           ParityName(d.Parity) + "\", \"stop_bits\": " + StopBitsName(d.StopBits) +
           ", \"cts\": " + YesNo(d.fOutxCtsFlow) + ", \"dsr\": " + YesNo(d.fOutxDsrFlow) + "}";
  } else {
    out += "null";
  }
  out += ", \"exchanges\": [";
  for (std::size_t i = 0; i < port.exchanges.size(); ++i) {
    if (i > 0) out += ", ";
    out += ExchangeJson(port.exchanges[i]);
  }
  // The line break after the closing brace is the only raw one in the object, because JsonString
  // escapes those inside values. That keeps the output at one object a line, so it can be read
  // line by line.
  out +=
      "], \"record\": " + (!port.record.empty() ? JsonString(port.record) : std::string("null")) +
      ", \"restored\": " + YesNo(port.restored) + ", \"cause\": " +
      (port.cause != FailureCause::kNone ? JsonString(CauseName(port.cause)) : "null") +
      ", \"refused_command\": " +
      (port.refused_command.empty() ? "null" : JsonString(port.refused_command)) +
      ", \"after_ok\": " + AfterOkJson(port) + ", \"on_its_own\": " + YesNo(port.on_its_own) +
      ", \"late_ms\": " +
      (port.cause == FailureCause::kAnswersLate ? std::to_string(port.late_ms) : "null") +
      ", \"cut_at_ok\": " + YesNo(port.cut_at_ok) + ", \"follow_up\": " +
      (port.follow_up.command.empty() ? "null" : ExchangeJson(port.follow_up)) + "}\n";
  return out;
}

// Cuts the list after each port marker, without dropping a byte: the records joined together give
// the list again. "ABC@@COM3\rDEF@@COM4\r" has its first marker at 3, so the first record is bytes
// 0 to 9 and the second 10 to 19.
std::vector<std::string> DeviceListRecords(const std::string& list) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < list.size()) {
    // A record ends in "@@COMn\r"; the carriage return after the digit
    // closes it.
    std::size_t end = list.find("@@COM", start);
    // The marker is 7 bytes: five for "@@COM", the digit and the carriage return. The minimum
    // covers a list that ends inside a marker, and bytes with no marker after them become a last
    // record. The end is always past the start, so the loop finishes.
    end = end == std::string::npos ? list.size() : std::min(list.size(), end + 7);
    records.push_back(list.substr(start, end - start));
    start = end;
  }
  return records;
}

std::string DeviceListText(const std::string& list) {
  // An empty list has a line of its own, so the reader sees that it was looked at and held
  // nothing.
  if (list.empty()) return "device list: empty\n";
  std::string out = "device list (" + std::to_string(list.size()) + " of " +
                    std::to_string(kDeviceListBytes) + " bytes), one record a line:\n";
  for (const std::string& record : DeviceListRecords(list))
    out += "  \"" + Visible(record) + "\"\n";
  return out;
}

std::string DeviceListJson(const std::string& list) {
  // Carries the list whole and cut into records. Offsets such as match_offset in the lookup's JSON
  // count bytes of the list, while the records are easier to read. An empty list gives an empty
  // array.
  std::string out = "{\"device_list\": {\"bytes\": " + std::to_string(list.size()) +
                    ", \"capacity\": " + std::to_string(kDeviceListBytes) +
                    ", \"text\": " + JsonString(list) + ", \"records\": [";
  const std::vector<std::string> records = DeviceListRecords(list);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out += ", ";
    out += JsonString(records[i]);
  }
  return out + "]}}\n";
}

std::string LookupText(const LookupAnswer& answer) {
  std::string out = "FindComDevice(\"" + Visible(answer.name) + "\", " +
                    std::to_string(answer.index) + ") answers " + std::to_string(answer.port);
  // An answer of 0 means that no port was found, so a COM name follows just a positive one.
  out += answer.port > 0 ? " (COM" + std::to_string(answer.port) + ")\n" : "\n";
  if (answer.not_kept_port > 0) {
    out += "      found on COM" + std::to_string(answer.not_kept_port) +
           ", but not kept: the device list was full\n";
  }
  // Returns before the match lines, since they describe a search that did not take place. The
  // longest text searched for is kPatternBytes - 1 characters.
  if (answer.pattern_too_long) {
    return out + "      without searching: the text after the prefix is " +
           std::to_string(answer.pattern.size()) +
           " characters long, and FindComDevice answers 0 for any text of more than " +
           std::to_string(kPatternBytes - 1) + "\n";
  }
  out += "      searched for \"" + Visible(answer.pattern) + "\"";
  // Offsets count from 0, so 0 is a match at the very start of the list and a negative number
  // means no match.
  if (answer.match_offset >= 0) {
    out += ", counted occurrence at byte " + std::to_string(answer.match_offset) + " of the list";
  } else if (answer.index > 0) {
    // INDEX counts from 0: index 2 asks for the third occurrence, so a miss is worded as "fewer
    // than 3 times". The text may well occur once or twice.
    out += ", which occurs fewer than " + std::to_string(answer.index + 1) + " times in the list";
  } else {
    // The tool refuses a negative index, so 0 is the only other.
    out += ", which does not occur in the list";
  }
  if (answer.marker_offset >= 0) {
    out += ", port marker at byte " + std::to_string(answer.marker_offset);
  }
  out += "\n";
  if (answer.case_only_port > 0) {
    out += "      \"" + Visible(answer.case_only_text) + "\" matches apart from letter case (COM" +
           std::to_string(answer.case_only_port) + "); the match is case-sensitive\n";
  }
  if (answer.only_port != 0) {
    out += "      (the list of COM" + std::to_string(answer.only_port) +
           " alone: in the list of a whole scan the same INDEX can count other occurrences)\n";
  }
  return out;
}

std::string LookupJson(const LookupAnswer& answer) {
  // Makes a negative offset null, so that a reader of the JSON need not know that negative stands
  // for "none"; 0 stays a number because it is a real position.
  const auto offset = [](long value) {
    return value >= 0 ? std::to_string(value) : std::string("null");
  };
  return "{\"name\": " + JsonString(answer.name) + ", \"index\": " + std::to_string(answer.index) +
         ", \"port\": " + std::to_string(answer.port) +
         ", \"pattern\": " + JsonString(answer.pattern) +
         ", \"match_offset\": " + offset(answer.match_offset) +
         ", \"marker_offset\": " + offset(answer.marker_offset) +
         ", \"pattern_too_long\": " + (answer.pattern_too_long ? "true" : "false") +
         ", \"not_kept_port\": " +
         (answer.not_kept_port > 0 ? JsonString("COM" + std::to_string(answer.not_kept_port))
                                   : std::string("null")) +
         ", \"list_of\": " +
         (answer.only_port ? JsonString("COM" + std::to_string(answer.only_port))
                           : std::string("\"all ports\"")) +
         "}\n";
}

std::string OutsideRangeText(const std::vector<std::string>& ports) {
  // With no ports the result is empty, without even a line break, so it can be appended or tested
  // as it is. The paragraph itself has no line break at its end either; Wrapped adds those.
  if (ports.empty()) return "";
  std::string names;
  for (const std::string& port : ports) names += (names.empty() ? "" : ", ") + port;
  // Verb forms follow the number of ports: COM12 alone "exists" and "is never probed", while
  // COM12, COM14 "exist" and "are never probed".
  return "WARNING: " + names + (ports.size() == 1 ? " exists" : " exist") +
         " on this machine but " + (ports.size() == 1 ? "is" : "are") +
         " never probed: Tavrin probes only COM" + std::to_string(kFirstPort) + " to COM" +
         std::to_string(kLastPort) + ". USB modems are often given numbers above " +
         std::to_string(kLastPort) + ". To use such a port, give it a free number from " +
         std::to_string(kFirstPort) + " to " + std::to_string(kLastPort) +
         " in Device Manager: the port's Properties, Port Settings, Advanced, COM Port Number.";
}

// Fills lines greedily, and the width counts the indent but not the line break. With "aa bb cc",
// width 5 and an indent of one space, "aa bb" is exactly 5 and stays together; adding "cc" would
// make 8, so it goes to a second line, " cc".
std::string Wrapped(const std::string& text, std::size_t width, const std::string& indent) {
  std::string out;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    // Two spaces in a row give an empty word, which is skipped, so runs of spaces shrink to one.
    if (word.empty()) continue;
    // Nothing written yet means that this is still the first line, which gets no indent; the
    // caller may have put its own text before it.
    const std::string lead = out.empty() ? "" : indent;
    // An empty line takes a word of any length, so one longer than the width stands alone and
    // uncut instead of leaving a blank line before it.
    if (!line.empty() && lead.size() + line.size() + 1 + word.size() > width) {
      out += lead + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // Writes the last line, which the loop leaves pending. Text that is empty or all spaces gives an
  // empty result.
  if (!line.empty()) out += (out.empty() ? "" : indent) + line + "\n";
  return out;
}

// The number is not checked here: the sentence is true only for one above kLastPort, so the caller
// must have tested it.
std::string AboveRangeText(int number) {
  return "COM" + std::to_string(number) + " is above COM" + std::to_string(kLastPort) +
         ": Tavrin.dll never probes it. Give the port a number from " + std::to_string(kFirstPort) +
         " to " + std::to_string(kLastPort) +
         " in Device Manager (the port's Properties, Port Settings, Advanced, COM Port Number).";
}

std::string OutsideRangeJson(const std::vector<std::string>& ports) {
  // Unlike the text form, this writes its object even with no ports, as an empty array, so a
  // reader of the JSON can count on the key.
  std::string out = "{\"outside_range\": [";
  for (std::size_t i = 0; i < ports.size(); ++i) out += (i ? ", " : "") + JsonString(ports[i]);
  return out + "]}\n";
}

}  // namespace report
