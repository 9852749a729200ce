// The probe's report as text for people and as JSON lines for programs.
#pragma once

#include <string>
#include <vector>

#include "tools/report/port_report.h"

namespace report {

// The bytes with control characters made visible: \r, \n, \t, \0, \xHH.
std::string Visible(const std::string& bytes);
// The bytes as the contents of a JSON string: each byte one character,
// control bytes and bytes above 0x7e as \u00HH escapes.
std::string JsonString(const std::string& bytes);

// A byte by its hex value, and by its name where it has a common one:
// "0x11 (XON)".
std::string ByteName(unsigned char byte);

const char* StatusName(PortStatus status);

// Text of a Windows error code, as the system words it.
std::string ErrorText(DWORD code);

// A port's account for support, in pieces: the engine's own words (ASCII,
// but for the system's error texts in the ANSI code page), and the bytes a
// device sent, exactly. The text report quotes those as Visible escapes; a
// face may show them as text.
struct DetailPiece {
  std::string text;
  bool device = false;
};
std::vector<DetailPiece> PortDetails(const PortReport& port);
std::string PortText(const PortReport& port);
std::string PortJson(const PortReport& port);

// The device list cut into its records, each ending in its "@@COMn\r"
// (the last one as far as the list goes).
std::vector<std::string> DeviceListRecords(const std::string& list);
std::string DeviceListText(const std::string& list);
std::string DeviceListJson(const std::string& list);

struct LookupAnswer {
  std::string name;
  int index = 0;
  int port = 0;
  std::string pattern;
  long match_offset = -1;   // in the device list; -1: no occurrence counted
  long marker_offset = -1;  // of the "@@COM" read; -1: none
  int only_port = 0;        // the list came from a probe of this port alone; 0: all
  // Without an answer: the text of the list that the pattern matches apart
  // from letter case, and the port it would give; empty and 0 when none.
  std::string case_only_text;
  int case_only_port = 0;
  // The pattern is longer than FindComDevice searches for (199
  // characters): it answers 0 without searching.
  bool pattern_too_long = false;
  // Without an answer: the port of a device that was found, and whose
  // answer holds the pattern, but that the full list did not keep; 0: none.
  int not_kept_port = 0;
};
std::string LookupText(const LookupAnswer& answer);
std::string LookupJson(const LookupAnswer& answer);

// One paragraph without line breaks; Wrapped lays it out for a console.
std::string OutsideRangeText(const std::vector<std::string>& ports);
// text's words in lines of at most width characters ending in '\n', each
// line after the first starting with indent.
std::string Wrapped(const std::string& text, std::size_t width, const std::string& indent);
// Why a port above COM9 asked for by number is not probed, and the fix.
std::string AboveRangeText(int number);
std::string OutsideRangeJson(const std::vector<std::string>& ports);

}  // namespace report
