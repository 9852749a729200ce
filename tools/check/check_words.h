// Every word Tavrin Port Check shows in its window, made from its string
// table (resource.h, strings_*.rc) with FormatMessage's numbered inserts, in
// the language Windows chooses for the user. The report engine's own text
// (commands, bytes, settings, the copied report) stays as the engine words
// it, for support.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tools/check/check_arguments.h"
#include "tools/check/device_text.h"
#include "tools/report/probe_run.h"

namespace check_words {

// The string of that id, empty when the table lacks it.
std::wstring Text(UINT id);
// The string of that id with its %1, %2!d! ... filled from inserts in
// order: each a number (Number) or a string (Words) as the string says.
std::wstring Format(UINT id, std::initializer_list<DWORD_PTR> inserts);
// Which of three strings says a count of count things in the window's
// language: one for 1; few for 2 to 4 (not 12 to 14) where the table's
// IDS_PLURAL_RULE is "one-few-many", as Polish and Russian have it; many
// for the rest. Numbers ending in 1 above 20 take many: the one strings
// carry no number.
UINT Plural(int count, UINT one, UINT few, UINT many);
inline DWORD_PTR Number(int value) {
  return static_cast<DWORD_PTR>(static_cast<unsigned>(value));
}
inline DWORD_PTR Words(const std::wstring& text) {
  return reinterpret_cast<DWORD_PTR>(text.c_str());
}

// The report engine's text, in the ANSI code page as the engine and the
// library have it.
std::wstring Widen(const std::string& text);
// The same, with its lines ended in CR LF as Windows' text controls, the
// clipboard and Notepad want them.
std::wstring WithCrLf(const std::string& text);

// The plain-words label of a port's status, for the list: a failed port's
// says what its device did.
std::wstring StatusLabel(const report::PortReport& port);
// What the device did and what to try, for the port's text.
std::wstring StatusAdvice(const report::PortReport& port);
// For the report, whose language is English whatever the window's: the
// label and advice the window shows for the port, on a line of its own
// that starts "Port Check: COMn, ".
std::string ReportWords(const report::PortReport& port);
// Every label the list can show, for its column to fit the widest.
std::vector<std::wstring> EveryStatusLabel();
// The Device column: the identity of a device found, else what the
// dialogue got; empty when the port never talked.
std::wstring PortLine(const report::PortReport& port);
// The port's text: what to try, then the engine's technical account.
std::wstring PortPane(const report::PortReport& port);

// The status line at the end of a probe that took seconds: what was found
// or, with nothing found, a port above the range that exists; and the
// programs that share the scan.
// The found device's identity takes at most identity_chars characters,
// shortened in its middle, so that a face can make the line fit its place
// without cutting off the port.
inline constexpr std::size_t kIdentityChars = 60;
std::wstring DoneLine(const report::ProbeRun& run, unsigned seconds,
                      std::size_t identity_chars = kIdentityChars);
// The lookup's answer in words; name as the user typed it. no_device: the
// probe found no device at all.
// every_port: the port FindComDevice answers for index 0, 1, ... as far
// as it answers one; with more than one, the line names each index.
std::wstring LookupLine(const std::wstring& name, const report::LookupAnswer& answer,
                        bool no_device = false, const std::vector<int>& every_port = {});
// Above the list, a paragraph each: programs sharing the scan, the 64-bit
// programs a 32-bit Port Check could not see into, ports above the range
// (one line of information when a device was found); empty when none
// applies.
std::wstring WarningText(const report::ProbeRun& run);

// What was wrong with a command line that is neither run nor help, for
// stderr and the message box; such a command line exits 2.
std::wstring ArgumentsProblem(const CheckArguments& parsed);

}  // namespace check_words
