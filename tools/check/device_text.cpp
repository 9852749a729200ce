#include "tools/check/device_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/check/check_words.h"
#include "tools/check/resource.h"
#include "tools/report/failure_cause.h"

namespace check_words {

namespace {

// Bytes that are no text in any code page: controls other than the line
// breaks and the tab, and DEL.
bool IsNotText(unsigned char c) {
  return (c < ' ' && c != '\r' && c != '\n' && c != '\t') || c == 0x7f;
}

std::size_t NotTextCount(const std::string& bytes) {
  return static_cast<std::size_t>(std::count_if(
      bytes.begin(), bytes.end(), [](char c) { return IsNotText(static_cast<unsigned char>(c)); }));
}

// The length of the terminal escape sequence at bytes[at] (ESC, then "["
// with its parameters and final byte, or one more byte), 0 where none
// starts there.
std::size_t EscapeAt(const std::string& bytes, std::size_t at) {
  if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) return 0;
  if (bytes[at + 1] != '[') return 2;
  std::size_t end = at + 2;
  // Parameters and intermediates, then one final byte from @ to ~.
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3f) ++end;
  return end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7e ? end + 1 - at : 0;
}

// The bytes split into the text and what is not text in it: escape
// sequences whole, and each other control byte.
void SplitText(const std::string& bytes, std::string* text, std::string* not_text) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t escape = EscapeAt(bytes, at);
    if (escape > 0) {
      not_text->append(bytes, at, escape);
      at += escape;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[at]);
    (IsNotText(byte) ? *not_text : *text) += bytes[at];
    ++at;
  }
}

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

std::string Hex(const std::string& bytes, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(bytes[i]));
    // Appended piece by piece: GCC 12 misreads "" + std::string as an
    // overlapping copy (-Wrestrict).
    if (!out.empty()) out += ' ';
    out += two;
  }
  return bytes.size() > most ? out + " ..." : out;
}

// The lines of text that say something: not empty, not the echo of the
// command, and neither a line the modem sent on its own nor one of stray
// bytes alone; those only when nothing else came.
std::vector<std::string> SayingLines(const std::string& bytes, const std::string& echo) {
  std::vector<std::string> lines;
  std::vector<std::string> unsolicited;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    std::string text, not_text;
    SplitText(line, &text, &not_text);
    // A line of stray bytes alone still says something, what they are,
    // but only when no line of text came.
    const bool stray_only = text.find_first_not_of(' ') == std::string::npos;
    if (!line.empty() && text != echo) {
      (stray_only || report::IsUnsolicitedResult(text) ? unsolicited : lines).push_back(line);
    }
    start = end + 1;
  }
  return lines.empty() ? unsolicited : lines;
}

}  // namespace

std::wstring DeviceText(const std::string& bytes) {
  std::wstring decoded;
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8At(bytes, at, &code);
    if (length == 0) return Widen(bytes);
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
  return beyond_ascii ? decoded : Widen(bytes);
}

std::wstring NotTextWords(std::size_t count) {
  const int number = static_cast<int>(count);
  return Format(Plural(number, IDS_NOT_TEXT_ONE, IDS_NOT_TEXT_FEW, IDS_NOT_TEXT_MORE),
                {Number(number)});
}

bool MostlyNotText(const std::string& bytes) {
  return NotTextCount(bytes) * 2 > bytes.size();
}

std::wstring Shown(const std::string& bytes, std::size_t chars, bool line_ends) {
  if (MostlyNotText(bytes)) return NotTextWords(NotTextCount(bytes));
  std::string text, not_text;
  SplitText(bytes, &text, &not_text);
  std::wstring shown;
  for (wchar_t c : DeviceText(text)) {
    if (line_ends && (c == L'\r' || c == L'\n' || c == L'\t')) {
      shown += c == L'\r' ? L"\\r" : c == L'\n' ? L"\\n" : L"\\t";
    } else {
      shown += c;
    }
  }
  return EndShortened(shown, chars);
}

std::wstring EndShortened(const std::wstring& text, std::size_t chars) {
  return text.size() <= chars ? text : text.substr(0, chars) + L"...";
}

std::wstring MiddleShortened(const std::wstring& text, std::size_t chars) {
  constexpr std::size_t kMark = 3;  // "..."
  if (text.size() <= chars || chars <= kMark + 2) return text;
  const std::size_t kept = chars - kMark;
  const std::size_t head = (kept + 1) / 2;
  return text.substr(0, head) + L"..." + text.substr(text.size() - (kept - head));
}

std::string FirstLine(const std::string& bytes, const std::string& echo) {
  const std::vector<std::string> lines = SayingLines(bytes, echo);
  return lines.empty() ? std::string() : lines.front();
}

std::string LongestLine(const std::string& bytes, const std::string& echo) {
  const std::vector<std::string> lines = SayingLines(bytes, echo);
  const auto longest = std::max_element(
      lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  return longest == lines.end() ? std::string() : *longest;
}

std::wstring DetailBytes(const std::string& bytes) {
  // At most this many bytes in hex: enough to tell what they are.
  constexpr std::size_t kHexShown = 32;
  if (MostlyNotText(bytes)) {
    return Widen(std::to_string(bytes.size()) +
                 " bytes, mostly not text: " + Hex(bytes, kHexShown));
  }
  std::string text, not_text;
  SplitText(bytes, &text, &not_text);
  std::wstring shown = L"\"";
  std::wstring ends;
  const std::wstring decoded = DeviceText(text);
  for (std::size_t i = 0; i <= decoded.size(); ++i) {
    const wchar_t c = i < decoded.size() ? decoded[i] : L'\0';
    if (c == L'\r' || c == L'\n') {
      ends += (ends.empty() ? L"" : L" ") + std::wstring(c == L'\r' ? L"CR" : L"LF");
      continue;
    }
    if (!ends.empty()) shown += L"[" + ends + L"]";
    ends.clear();
    if (i < decoded.size()) shown += c;
  }
  shown += L"\"";
  if (!not_text.empty())
    shown += Widen(", and bytes that are not text: " + Hex(not_text, kHexShown));
  return shown;
}

}  // namespace check_words
