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

std::wstring Command(const report::Exchange& exchange) {
  return Widen(exchange.command.substr(0, exchange.command.find('\r')));
}

// At most this many characters of what a device sent, in the Device
// column and the advice.
constexpr std::size_t kMostShown = 60;

// What a found device says of itself, whole: the first line of its record
// that names it. Each place that shows it shortens it once, its own way.
std::wstring Identity(const report::PortReport& port) {
  const std::string identity = port.record.substr(0, port.record.rfind("@@COM"));
  const std::string line = FirstLine(
      identity.empty() && !port.exchanges.empty() ? port.exchanges.back().reply : identity,
      "ATI92");
  return line.empty() ? Text(IDS_EMPTY_IDENTITY) : Shown(line);
}

// A quotation, with the language's own marks.
std::wstring Quoted(const std::wstring& text) {
  return Format(IDS_QUOTED, {Words(text)});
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
    {report::FailureCause::kOkThenMore, IDS_LABEL_OK_THEN_MORE, IDS_ADVICE_OK_THEN_MORE},
    {report::FailureCause::kZeroByte, IDS_LABEL_ZERO_BYTE, IDS_ADVICE_ZERO_BYTE},
    {report::FailureCause::kAnswersLate, IDS_LABEL_ANSWERS_LATE, IDS_ADVICE_ANSWERS_LATE},
    {report::FailureCause::kLowerCaseOk, IDS_LABEL_LOWER_CASE_OK, IDS_ADVICE_LOWER_CASE_OK},
    {report::FailureCause::kOtherLineEnd, IDS_LABEL_OTHER_LINE_END, IDS_ADVICE_OTHER_LINE_END},
    {report::FailureCause::kMaybeInACall, IDS_LABEL_MAYBE_IN_A_CALL, IDS_ADVICE_MAYBE_IN_A_CALL},
};

// What came after an OK, and what to do about it, by its kind.
struct AfterOkWords {
  report::AfterOk after;
  UINT what;  // %1: the line, text or byte
  UINT fix;
};

constexpr AfterOkWords kAfterOkWords[] = {
    {report::AfterOk::kLineEnd, IDS_AFTER_OK_LINE_END, IDS_FIX_AFTER_OK_LINE_END},
    {report::AfterOk::kStatusLine, IDS_AFTER_OK_STATUS, IDS_FIX_AFTER_OK_STATUS},
    {report::AfterOk::kControlByte, IDS_AFTER_OK_CONTROL, IDS_FIX_AFTER_OK_CONTROL},
    {report::AfterOk::kText, IDS_AFTER_OK_TEXT, IDS_FIX_AFTER_OK_TEXT},
};

// What came after an OK, itself: the byte by its name, the text quoted.
std::wstring AfterOkText(const report::PortReport& port) {
  return port.after_ok == report::AfterOk::kControlByte && !port.after_ok_text.empty()
             ? Widen(report::ByteName(static_cast<unsigned char>(port.after_ok_text[0])))
             : Quoted(Shown(port.after_ok_text, kMostShown));
}

// The same in the fewest words, for the Device column.
std::wstring AfterOkShown(const report::PortReport& port) {
  switch (port.after_ok) {
    case report::AfterOk::kLineEnd:
      return Text(IDS_AFTER_OK_LINE_END);
    case report::AfterOk::kControlByte:
      return Format(IDS_AFTER_OK_CONTROL, {Words(AfterOkText(port))});
    default:
      return AfterOkText(port);
  }
}

// Seconds from milliseconds, as "6.5".
std::wstring SecondsOf(DWORD ms) {
  std::wstring text = std::to_wstring(ms / 1000);
  if (ms % 1000 >= 100) text += L"." + std::to_wstring(ms % 1000 / 100);
  return text;
}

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

UINT Plural(int count, UINT one, UINT few, UINT many) {
  if (count == 1) return one;
  const bool few_form =
      count % 10 >= 2 && count % 10 <= 4 && (count % 100 < 12 || count % 100 > 14);
  return few_form && Text(IDS_PLURAL_RULE) == L"one-few-many" ? few : many;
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
  if (port.status == report::PortStatus::kFound && port.cut_at_ok && !port.exchanges.empty()) {
    const std::string& reply = port.exchanges.back().reply;
    return Format(IDS_ADVICE_CUT_AT_OK,
                  {Words(Quoted(Shown(reply.substr(reply.size() - 4)))), Words(Identity(port))});
  }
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
                                     ? Quoted(Shown(last->reply, kMostShown, true))
                                     : Text(IDS_NOTHING);
      return Format(IDS_ADVICE_NO_OK, {Words(command), Words(reply)});
    }
    case report::FailureCause::kReplyTooLong:
    case report::FailureCause::kZeroByte:
    case report::FailureCause::kLowerCaseOk:
      return Format(ids.advice, {Words(command)});
    case report::FailureCause::kStoppedAnswering: {
      const std::size_t count = port.exchanges.size();
      const std::wstring answered =
          count >= 2 ? Command(port.exchanges[count - 2]) : std::wstring(L"AT");
      return Format(IDS_ADVICE_STOPPED_ANSWERING, {Words(answered), Words(command)});
    }
    case report::FailureCause::kOkThenMore:
      for (const AfterOkWords& words : kAfterOkWords) {
        if (words.after != port.after_ok) continue;
        const std::wstring shown = AfterOkText(port);
        return Format(
            IDS_ADVICE_OK_THEN_MORE,
            {Words(command), Words(Format(words.what, {Words(shown)})), Words(Text(words.fix))});
      }
      return Format(IDS_ADVICE_OK_THEN_MORE, {Words(command), Words(Text(IDS_AFTER_OK_LINE_END)),
                                              Words(Text(IDS_FIX_AFTER_OK_TEXT))});
    case report::FailureCause::kAnswersLate:
      return Format(IDS_ADVICE_ANSWERS_LATE, {Words(SecondsOf(port.late_ms))});
    case report::FailureCause::kWrongSpeed:
      return Text(port.on_its_own ? IDS_ADVICE_WRONG_SPEED_STREAM : IDS_ADVICE_WRONG_SPEED);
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
    words = EndShortened(Identity(port), kMostShown);
    if (port.record.empty()) words = Format(IDS_NOT_STORED, {Words(words)});
    if (port.cut_at_ok && !port.exchanges.empty()) {
      const std::string& reply = port.exchanges.back().reply;
      words = Format(IDS_CUT_AT_OK,
                     {Words(words), Words(Quoted(Shown(reply.substr(reply.size() - 4))))});
    }
  } else if (port.status == report::PortStatus::kFailed && !port.exchanges.empty()) {
    const report::Exchange& last = port.exchanges.back();
    const std::wstring command = Command(last);
    if (!last.sent) {
      words =
          Format(IDS_WRITE_FAILED, {Words(command), Number(static_cast<int>(last.write_error))});
    } else if (port.cause == report::FailureCause::kAnswersLate) {
      words = Format(IDS_LATE_LINE, {Words(command), Words(SecondsOf(port.late_ms))});
    } else if (!last.got_bytes) {
      words = Format(IDS_NO_REPLY, {Words(command)});
    } else if (port.cause == report::FailureCause::kEchoOnly) {
      words = Format(IDS_ECHO_LINE, {Words(command)});
    } else if (port.cause == report::FailureCause::kOtherLineEnd) {
      words = Format(IDS_LINE_OTHER_END, {Words(command)});
    } else if (port.cause == report::FailureCause::kOkThenMore) {
      words = Format(IDS_LINE_OK_THEN, {Words(command), Words(AfterOkShown(port))});
    } else if (port.cause == report::FailureCause::kZeroByte) {
      words = Format(IDS_LINE_ZERO_BYTE, {Words(command)});
    } else if (port.cause == report::FailureCause::kOkWithoutLineEnd) {
      words = Format(IDS_LINE_OK_NO_END, {Words(command)});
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
                                     : Shown(reply, kMostShown);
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
  pane += Text(IDS_DETAIL_HEADING) + L"\r\n";
  // The engine's words as the report has them; what the device sent as
  // text, which the report keeps as exact escapes for support.
  for (const report::DetailPiece& piece : report::PortDetails(port)) {
    pane += piece.device ? DetailBytes(piece.text) : WithCrLf(piece.text);
  }
  return pane;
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

// A port of the range where something is, though no device was found
// there: a device that answered and failed, one the list did not keep, or
// a port another program holds.
bool HoldsSomething(const report::PortReport& port) {
  return report::NotKept(port) || port.status == report::PortStatus::kBusy ||
         (port.status == report::PortStatus::kFailed &&
          port.cause != report::FailureCause::kSilent);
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
  const report::PortReport* holding = nullptr;
  int held = 0;
  for (const report::PortReport& port : run.ports) {
    if (HoldsSomething(port)) {
      if (holding == nullptr) holding = &port;
      ++held;
    }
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
    line = Format(found == 1 ? IDS_DONE_FOUND
                             : Plural(found - 1, IDS_DONE_FOUND_ONE_MORE, IDS_DONE_FOUND_FEW,
                                      IDS_DONE_FOUND_MORE),
                  inserts);
  } else if (holding != nullptr) {
    // Something is on a port of the range: that port, not one above it,
    // is where the answer lies.
    line = Format(held == 1 ? IDS_DONE_ANSWERED
                            : Plural(held - 1, IDS_DONE_ANSWERED_ONE_MORE, IDS_DONE_ANSWERED_FEW,
                                     IDS_DONE_ANSWERED_MORE),
                  {Number(static_cast<int>(seconds)), Number(holding->number),
                   Words(StatusLabel(*holding)), Number(held - 1)});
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
                        bool no_device, const std::vector<int>& every_port) {
  std::wstring line;
  if (answer.pattern_too_long) {
    line =
        Format(IDS_LOOKUP_TOO_LONG, {Words(name), Number(static_cast<int>(answer.pattern.size())),
                                     Number(static_cast<int>(kPatternBytes - 1))});
  } else if (answer.port > 0 && every_port.size() > 1) {
    std::wstring items;
    const std::wstring separator = Text(IDS_LIST_SEPARATOR);
    for (std::size_t index = 0; index < every_port.size(); ++index) {
      items += (items.empty() ? L"" : separator) +
               Format(IDS_LOOKUP_INDEX_ITEM,
                      {Number(static_cast<int>(index)), Number(every_port[index])});
    }
    line = Format(IDS_LOOKUP_FOUND_EVERY, {Words(name), Words(items)});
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
    paragraphs.push_back(
        Format(Plural(unseen, IDS_WOW64_ONE, IDS_WOW64_FEW, IDS_WOW64_MORE), {Number(unseen)}));
  }
  if (!run.outside_range.empty()) {
    const bool one = run.outside_range.size() == 1;
    const std::wstring ports = PortNames(run.outside_range);
    // With a device found, or something on a port of the range, the ports
    // above are only worth knowing of.
    if (run.Found() || std::any_of(run.ports.begin(), run.ports.end(), HoldsSomething)) {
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
