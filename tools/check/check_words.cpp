#include "tools/check/check_words.h"

#include <algorithm>
#include <vector>

#include "lookup/search.h"
#include "probe/scan.h"
#include "tools/check/resource.h"
#include "tools/report/failure_cause.h"
#include "tools/report/render.h"

namespace check_words {

namespace {

// The lines of text that say something: not empty, not the echo of the
// command, and not a result code the modem sent on its own (a RING), which
// never names a device; those only when nothing else came.
std::vector<std::string> SayingLines(const std::string& text, const std::string& echo) {
  std::vector<std::string> lines;
  std::vector<std::string> unsolicited;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line != echo) {
      (report::IsUnsolicitedResult(line) ? unsolicited : lines).push_back(line);
    }
    start = end + 1;
  }
  return lines.empty() ? unsolicited : lines;
}

std::string FirstLine(const std::string& text, const std::string& echo) {
  const std::vector<std::string> lines = SayingLines(text, echo);
  return lines.empty() ? std::string() : lines.front();
}

std::string LongestLine(const std::string& text, const std::string& echo) {
  const std::vector<std::string> lines = SayingLines(text, echo);
  const auto longest = std::max_element(
      lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  return longest == lines.end() ? std::string() : *longest;
}

// Bytes that are no text in any code page: controls other than the line
// breaks and the tab, which are shown as \r, \n and \t.
bool IsNotText(unsigned char c) {
  return (c < ' ' && c != '\r' && c != '\n' && c != '\t') || c == 0x7f;
}

// "12 bytes that are not text", in the window's language.
std::wstring NotTextWords(std::size_t count) {
  return count == 1 ? Text(IDS_NOT_TEXT_ONE)
                    : Format(IDS_NOT_TEXT_MORE, {Number(static_cast<int>(count))});
}

// At most 60 characters of what a device sent, as text (UTF-8 where the
// bytes are that, else the ANSI code page), its line breaks made visible;
// bytes that are no text are described, not shown as codes that mean
// nothing to the user.
std::wstring Shortened(const std::string& text) {
  constexpr std::size_t kMostShown = 60;
  std::size_t not_text = 0;
  for (unsigned char c : text) not_text += IsNotText(c) ? 1 : 0;
  if (not_text > 0) return NotTextWords(not_text);
  std::wstring shown;
  for (wchar_t c : DeviceText(text)) {
    shown += c == L'\r'   ? std::wstring(L"\\r")
             : c == L'\n' ? std::wstring(L"\\n")
             : c == L'\t' ? std::wstring(L"\\t")
                          : std::wstring(1, c);
  }
  return shown.size() <= kMostShown ? shown : shown.substr(0, kMostShown) + L"...";
}

std::wstring Command(const report::Exchange& exchange) {
  return Widen(exchange.command.substr(0, exchange.command.find('\r')));
}

// Text cut in its middle to at most chars characters, its start and end
// kept: a model's name and its revision both say what it is.
std::wstring MiddleShortened(const std::wstring& text, std::size_t chars) {
  constexpr std::size_t kMark = 3;  // "..."
  if (text.size() <= chars || chars <= kMark + 2) return text;
  const std::size_t kept = chars - kMark;
  const std::size_t head = (kept + 1) / 2;
  return text.substr(0, head) + L"..." + text.substr(text.size() - (kept - head));
}

// What a found device says of itself: the first line of its record.
std::wstring Identity(const report::PortReport& port) {
  const std::string identity = port.record.substr(0, port.record.rfind("@@COM"));
  const std::string line = FirstLine(
      identity.empty() && !port.exchanges.empty() ? port.exchanges.back().reply : identity,
      "ATI92");
  return line.empty() ? Text(IDS_EMPTY_IDENTITY) : Shortened(line);
}

struct StatusWords {
  report::PortStatus status;
  UINT label;   // in the list
  UINT advice;  // in the port's text
};

// A failed port is labelled by its cause instead.
constexpr StatusWords kStatusWords[] = {
    {report::PortStatus::kAbsent, IDS_LABEL_ABSENT, IDS_ADVICE_ABSENT},
    {report::PortStatus::kBusy, IDS_LABEL_BUSY, IDS_ADVICE_BUSY},
    {report::PortStatus::kRefused, IDS_LABEL_REFUSED, IDS_ADVICE_REFUSED},
    {report::PortStatus::kFound, IDS_LABEL_FOUND, IDS_ADVICE_FOUND},
};

struct CauseWords {
  report::FailureCause cause;
  UINT label;
  UINT advice;  // a refused command's depends on the command
};

constexpr CauseWords kCauseWords[] = {
    {report::FailureCause::kSilent, IDS_LABEL_SILENT, IDS_ADVICE_SILENT},
    {report::FailureCause::kEchoOnly, IDS_LABEL_ECHO_ONLY, IDS_ADVICE_ECHO_ONLY},
    {report::FailureCause::kNumericResults, IDS_LABEL_NUMERIC, IDS_ADVICE_NUMERIC},
    {report::FailureCause::kNotAModem, IDS_LABEL_NOT_A_MODEM, IDS_ADVICE_NOT_A_MODEM},
    {report::FailureCause::kRefusedCommand, IDS_LABEL_REFUSED_COMMAND, IDS_ADVICE_REFUSED_RESET},
    {report::FailureCause::kNoOkEnding, IDS_LABEL_NO_OK, IDS_ADVICE_NO_OK},
    {report::FailureCause::kOkWithoutLineEnd, IDS_LABEL_OK_WITHOUT_LINE_END,
     IDS_ADVICE_OK_WITHOUT_LINE_END},
    {report::FailureCause::kReplyTooLong, IDS_LABEL_REPLY_TOO_LONG, IDS_ADVICE_REPLY_TOO_LONG},
    {report::FailureCause::kIncomingCall, IDS_LABEL_INCOMING_CALL, IDS_ADVICE_INCOMING_CALL},
    {report::FailureCause::kWrongSpeed, IDS_LABEL_WRONG_SPEED, IDS_ADVICE_WRONG_SPEED},
    {report::FailureCause::kStoppedAnswering, IDS_LABEL_STOPPED_ANSWERING,
     IDS_ADVICE_STOPPED_ANSWERING},
};

// The label and advice ids of a port; 0 for a status without words.
struct LabelAndAdvice {
  UINT label = 0;
  UINT advice = 0;
};

LabelAndAdvice IdsOf(const report::PortReport& port) {
  if (report::NotKept(port)) return {IDS_LABEL_NOT_KEPT, IDS_ADVICE_NOT_KEPT};
  if (port.status == report::PortStatus::kFailed) {
    // A failed dialogue without its cause is one whose reply never ended
    // in OK.
    const report::FailureCause cause =
        port.cause == report::FailureCause::kNone ? report::FailureCause::kNoOkEnding : port.cause;
    for (const CauseWords& words : kCauseWords) {
      if (words.cause == cause) return {words.label, words.advice};
    }
  }
  for (const StatusWords& words : kStatusWords) {
    if (words.status == port.status) return {words.label, words.advice};
  }
  return {};
}

}  // namespace

namespace {

// The language every word is taken in for the while, 0: the user's, as
// Windows chooses. The window is one thread, so one setting serves.
LANGID forced_language = 0;

// The string of that id in that language, from its block of sixteen in
// the string table: each a length, then that many characters.
std::wstring TextIn(UINT id, LANGID language) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC block = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
  if (block == nullptr) return std::wstring();
  const auto* entry = static_cast<const wchar_t*>(LockResource(LoadResource(module, block)));
  if (entry == nullptr) return std::wstring();
  for (UINT i = 0; i < id % 16; ++i) entry += 1 + static_cast<std::size_t>(*entry);
  return std::wstring(entry + 1, static_cast<std::size_t>(*entry));
}

}  // namespace

std::wstring Text(UINT id) {
  if (forced_language != 0) return TextIn(id, forced_language);
  const wchar_t* text = nullptr;
  // With no buffer size, LoadStringW hands back a pointer into the
  // resource itself, which is not zero-terminated, and its length.
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(length))
                                       : std::wstring();
}

std::wstring Format(UINT id, std::initializer_list<DWORD_PTR> inserts) {
  const std::wstring pattern = Text(id);
  if (pattern.empty()) return pattern;
  std::vector<DWORD_PTR> arguments(inserts);
  arguments.push_back(0);  // never read: keeps data() valid for none
  // FormatMessage allocates a buffer that fits the text, whatever the
  // inserts' length: a path or a pasted name can be long.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&text), 0,
      reinterpret_cast<va_list*>(arguments.data()));
  // A pattern FormatMessage refuses still says something.
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : pattern;
  if (text != nullptr) LocalFree(text);
  return words;
}

std::wstring WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return Widen(out);
}

namespace {

// The length of the UTF-8 sequence at text[at], and its code point; 0 when
// the bytes there are no valid UTF-8 (a stray byte, an overlong form, a
// surrogate, above U+10FFFF, or cut short).
std::size_t Utf8At(const std::string& text, std::size_t at, char32_t* code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code = value;
  return length;
}

}  // namespace

std::wstring DeviceText(const std::string& text) {
  std::wstring decoded;
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8At(text, at, &code);
    if (length == 0) return Widen(text);
    beyond_ascii = beyond_ascii || length > 1;
    if (sizeof(wchar_t) == 2 && code > 0xFFFF) {
      // UTF-16, as Windows' wide text is: a surrogate pair.
      code -= 0x10000;
      decoded += static_cast<wchar_t>(0xD800 + (code >> 10));
      decoded += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      decoded += static_cast<wchar_t>(code);
    }
    at += length;
  }
  // Plain ASCII reads the same in every code page.
  return beyond_ascii ? decoded : Widen(text);
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], length);
  return wide;
}

std::wstring StatusLabel(const report::PortReport& port) {
  const LabelAndAdvice ids = IdsOf(port);
  return ids.label != 0 ? Text(ids.label) : std::wstring();
}

std::wstring StatusAdvice(const report::PortReport& port) {
  const LabelAndAdvice ids = IdsOf(port);
  if (ids.advice == 0) return std::wstring();
  if (port.status != report::PortStatus::kFailed) return Text(ids.advice);
  const report::Exchange* last = port.exchanges.empty() ? nullptr : &port.exchanges.back();
  const std::wstring command = last != nullptr ? Command(*last) : std::wstring();
  switch (port.cause) {
    case report::FailureCause::kRefusedCommand:
      return Format(
          port.refused_command == "ATI92" ? IDS_ADVICE_REFUSED_IDENTITY : IDS_ADVICE_REFUSED_RESET,
          {Words(Widen(port.refused_command))});
    case report::FailureCause::kNoOkEnding:
    case report::FailureCause::kNone: {
      const std::wstring reply = last != nullptr && last->got_bytes
                                     ? L"\"" + Shortened(last->reply) + L"\""
                                     : Text(IDS_NOTHING);
      return Format(IDS_ADVICE_NO_OK, {Words(command), Words(reply)});
    }
    case report::FailureCause::kReplyTooLong:
      return Format(IDS_ADVICE_REPLY_TOO_LONG, {Words(command)});
    case report::FailureCause::kStoppedAnswering: {
      const std::size_t count = port.exchanges.size();
      const std::wstring answered =
          count >= 2 ? Command(port.exchanges[count - 2]) : std::wstring(L"AT");
      return Format(IDS_ADVICE_STOPPED_ANSWERING, {Words(answered), Words(command)});
    }
    default:
      return Text(ids.advice);
  }
}

std::string ReportWords(const report::PortReport& port) {
  forced_language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  const std::wstring words =
      L"Port Check: " + Widen(port.name) + L", " + StatusLabel(port) + L". " + StatusAdvice(port);
  forced_language = 0;
  // The English table is ASCII, as the engine's text is.
  std::string narrow;
  for (wchar_t c : words) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow + "\n";
}

std::vector<std::wstring> EveryStatusLabel() {
  std::vector<std::wstring> labels;
  for (const StatusWords& words : kStatusWords) labels.push_back(Text(words.label));
  for (const CauseWords& words : kCauseWords) labels.push_back(Text(words.label));
  labels.push_back(Text(IDS_LABEL_NOT_KEPT));
  return labels;
}

std::wstring PortLine(const report::PortReport& port) {
  std::wstring words;
  if (port.status == report::PortStatus::kFound) {
    words = Identity(port);
    if (port.record.empty()) words = Format(IDS_NOT_STORED, {Words(words)});
  } else if (port.status == report::PortStatus::kFailed && !port.exchanges.empty()) {
    const report::Exchange& last = port.exchanges.back();
    const std::wstring command = Command(last);
    if (!last.sent) {
      words =
          Format(IDS_WRITE_FAILED, {Words(command), Number(static_cast<int>(last.write_error))});
    } else if (!last.got_bytes) {
      words = Format(IDS_NO_REPLY, {Words(command)});
    } else if (port.cause == report::FailureCause::kEchoOnly) {
      words = Format(IDS_ECHO_LINE, {Words(command)});
    } else {
      const std::string echo = last.command.substr(0, last.command.find('\r'));
      // A device talking on its own was caught in the middle of a line:
      // its longest line says best what it is.
      const std::string reply = port.cause == report::FailureCause::kNotAModem
                                    ? LongestLine(last.reply, echo)
                                    : FirstLine(last.reply, echo);
      // At another speed every byte is a misread one, whatever code page
      // would make letters of some.
      const std::wstring shown = port.cause == report::FailureCause::kWrongSpeed
                                     ? NotTextWords(last.reply.size())
                                     : Shortened(reply);
      words = reply.empty() ? Format(IDS_NO_OK_BREAKS, {Words(command)})
                            : Format(IDS_NO_OK, {Words(command), Words(shown)});
    }
  }
  if (!port.restored) words = Format(IDS_NOT_RESTORED, {Words(words)});
  return words;
}

std::wstring PortPane(const report::PortReport& port) {
  std::wstring pane = StatusAdvice(port) + L"\r\n\r\n";
  if (!port.restored) pane += Text(IDS_ADVICE_NOT_RESTORED) + L"\r\n\r\n";
  return pane + Text(IDS_DETAIL_HEADING) + L"\r\n" + WithCrLf(report::PortText(port));
}

namespace {

// The programs that have a Tavrin.dll loaded, each named once by its
// process, and how many.
std::wstring ProgramsSharing(const report::ProbeRun& run, int* count) {
  std::wstring programs;
  std::vector<DWORD> named;
  const std::wstring separator = Text(IDS_LIST_SEPARATOR);
  for (const report::LoadedCopy& copy : run.copies.copies) {
    // A program with two copies loaded is named once.
    if (std::find(named.begin(), named.end(), copy.process_id) != named.end()) continue;
    named.push_back(copy.process_id);
    programs += (programs.empty() ? L"" : separator) +
                Format(IDS_COPY_ITEM,
                       {Words(Widen(copy.program)), Number(static_cast<int>(copy.process_id))});
  }
  *count = static_cast<int>(named.size());
  return programs;
}

std::wstring PortNames(const std::vector<std::string>& ports) {
  std::wstring names;
  const std::wstring separator = Text(IDS_LIST_SEPARATOR);
  for (const std::string& port : ports) names += (names.empty() ? L"" : separator) + Widen(port);
  return names;
}

}  // namespace

std::wstring DoneLine(const report::ProbeRun& run, unsigned seconds, std::size_t identity_chars) {
  const report::PortReport* first = nullptr;
  int found = 0;
  for (const report::PortReport& port : run.ports) {
    // A device the list did not keep is one no program finds.
    if (port.status != report::PortStatus::kFound || report::NotKept(port)) continue;
    if (first == nullptr) first = &port;
    ++found;
  }
  std::wstring line;
  if (first != nullptr) {
    const std::wstring identity = MiddleShortened(Identity(*first), identity_chars);
    const std::initializer_list<DWORD_PTR> inserts = {Number(static_cast<int>(seconds)),
                                                      Words(identity), Number(first->number),
                                                      Number(found - 1)};
    line = Format(found == 1   ? IDS_DONE_FOUND
                  : found == 2 ? IDS_DONE_FOUND_ONE_MORE
                               : IDS_DONE_FOUND_MORE,
                  inserts);
  } else if (!run.outside_range.empty()) {
    // The answer is the port above the range: say so where it is read.
    line = Format(run.outside_range.size() == 1 ? IDS_DONE_OUTSIDE : IDS_DONE_OUTSIDE_MORE,
                  {Number(static_cast<int>(seconds)), Words(PortNames(run.outside_range)),
                   Number(kFirstPort), Number(kLastPort)});
  } else {
    line = Format(IDS_DONE_NOT_FOUND, {Number(static_cast<int>(seconds))});
  }
  // What a found device is worth when another program shares its scan.
  int sharing = 0;
  const std::wstring programs = ProgramsSharing(run, &sharing);
  if (sharing > 0) {
    line = Format(sharing == 1 ? IDS_DONE_SHARED_ONE : IDS_DONE_SHARED_MORE,
                  {Words(line), Words(programs)});
  }
  return line;
}

std::wstring LookupLine(const std::wstring& name, const report::LookupAnswer& answer,
                        bool no_device) {
  std::wstring line;
  if (answer.pattern_too_long) {
    line =
        Format(IDS_LOOKUP_TOO_LONG, {Words(name), Number(static_cast<int>(answer.pattern.size())),
                                     Number(static_cast<int>(kPatternBytes - 1))});
  } else if (answer.port > 0) {
    line = Format(IDS_LOOKUP_FOUND, {Words(name), Number(answer.port)});
  } else if (answer.not_kept_port > 0) {
    line = Format(IDS_LOOKUP_NOT_KEPT, {Words(name), Number(answer.not_kept_port)});
  } else if (no_device) {
    line = Format(IDS_LOOKUP_NO_DEVICE, {Words(name)});
  } else if (answer.case_only_port > 0) {
    line = Format(IDS_LOOKUP_CASE, {Words(name), Words(Widen(answer.case_only_text)),
                                    Number(answer.case_only_port)});
  } else {
    line = Format(IDS_LOOKUP_NONE, {Words(name), Words(Widen(answer.pattern))});
  }
  if (answer.only_port != 0) {
    line = Format(IDS_LOOKUP_ONE_PORT, {Words(line), Number(answer.only_port)});
  }
  return line;
}

std::wstring WarningText(const report::ProbeRun& run) {
  std::vector<std::wstring> paragraphs;
  int sharing = 0;
  const std::wstring programs = ProgramsSharing(run, &sharing);
  if (sharing > 0) {
    paragraphs.push_back(
        Format(sharing == 1 ? IDS_COPIES_WARNING_ONE : IDS_COPIES_WARNING, {Words(programs)}));
  }
  // A 32-bit Port Check on 64-bit Windows: what it could not see.
  const int unseen = run.copies.sixty_four_bit;
  if (unseen > 0) {
    paragraphs.push_back(Format(unseen == 1 ? IDS_WOW64_ONE : IDS_WOW64_MORE, {Number(unseen)}));
  }
  if (!run.outside_range.empty()) {
    const bool one = run.outside_range.size() == 1;
    const std::wstring ports = PortNames(run.outside_range);
    // With a device found, the ports above are only worth knowing of.
    if (run.Found()) {
      paragraphs.push_back(Format(one ? IDS_OUTSIDE_INFO_ONE : IDS_OUTSIDE_INFO_MORE,
                                  {Words(ports), Number(kLastPort)}));
    } else {
      paragraphs.push_back(Format(one ? IDS_OUTSIDE_ONE : IDS_OUTSIDE_MORE,
                                  {Words(ports), Number(kFirstPort), Number(kLastPort)}));
    }
  }
  // Each a paragraph of its own.
  std::wstring text;
  for (const std::wstring& paragraph : paragraphs) {
    text += (text.empty() ? L"" : L"\r\n\r\n") + paragraph;
  }
  return text;
}

std::wstring ArgumentsProblem(const CheckArguments& parsed) {
  switch (parsed.verdict) {
    case CheckVerdict::kAboveRange:
      return Format(IDS_ABOVE_RANGE,
                    {Number(parsed.above_range_port), Number(kLastPort), Number(kFirstPort)});
    case CheckVerdict::kSaveEmpty:
      return Text(IDS_SAVE_EMPTY);
    case CheckVerdict::kSaveDevice:
      return Format(IDS_SAVE_DEVICE, {Words(parsed.options.save_to)});
    default:
      return Format(IDS_BAD_ARGUMENT, {Words(parsed.bad_argument)}) + L"\n\n" +
             Format(IDS_USAGE, {Number(kFirstPort), Number(kLastPort)});
  }
}

}  // namespace check_words
