// The lines that open a report for support: which tool wrote it, when, on
// what Windows, and how it was started.
#pragma once

#include <string>

namespace report {

struct SupportInfo {
  std::string tool;     // "Tavrin Port Check"
  std::string program;  // its file, "tavrin-check.exe"
  std::string version;  // TAVRIN_VERSION
  // Local time, and its offset from UTC in minutes (east positive).
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int utc_offset_minutes = 0;
  unsigned windows_major = 0, windows_minor = 0, windows_build = 0;
  int program_bits = 32;
  int windows_bits = 32;
  std::string command_line;
};

std::string SupportHeaderText(const SupportInfo& info);

}  // namespace report
