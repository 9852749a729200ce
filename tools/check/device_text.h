// What a device sent, as Port Check shows it, in one place: decoded as text
// (UTF-8 where its bytes are that, else the ANSI code page), stray control
// bytes and terminal escape sequences left out of it, described in words
// where it is mostly not text, and shortened once by whoever shows it; and
// which line of a reply names the device.
#pragma once

#include <string>

namespace check_words {

// The bytes decoded: UTF-8 where they are valid UTF-8, else the ANSI code
// page, as Widen does.
std::wstring DeviceText(const std::string& bytes);

// Whether more than half the bytes are control bytes other than the line
// ends and the tab: a reply at another speed, or a binary stream, rather
// than text with a stray byte in it.
bool MostlyNotText(const std::string& bytes);

// The bytes as the window shows them: mostly not text, "12 bytes that are
// not text"; else the text, without its stray control bytes and escape
// sequences (an XON, a colour), its line ends shown as \r and \n where
// line_ends is set, ended in "..." after at most chars characters.
inline constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);
std::wstring Shown(const std::string& bytes, std::size_t chars = kWholeText,
                   bool line_ends = false);

// "12 bytes that are not text", in the window's language.
std::wstring NotTextWords(std::size_t count);

// Text ended in "..." after at most chars characters.
std::wstring EndShortened(const std::wstring& text, std::size_t chars);

// Text cut in its middle to at most chars characters, its start and end
// kept: a model's name and its revision both say what it is.
std::wstring MiddleShortened(const std::wstring& text, std::size_t chars);

// The line of a reply that names what sent it: the first (or, for a
// device talking on its own and caught mid-line, the longest) line that is
// not empty, not the command's echo and not one a modem sends on its own,
// such as RING or a GSM module's status lines; one of those only when
// nothing else came. The line as it came, stray bytes and all.
std::string FirstLine(const std::string& bytes, const std::string& echo);
std::string LongestLine(const std::string& bytes, const std::string& echo);

// The bytes for the port's technical details: the text as text, its line
// ends named ("[CR LF]"), the bytes that are not text listed in hex after
// it; mostly not text, the count and the bytes in hex. The report for
// support keeps the exact bytes as escapes instead.
std::wstring DetailBytes(const std::string& bytes);

}  // namespace check_words
