// The lines that open a report for support: which tool wrote it, when, on
// what Windows, and how it was started.
#pragma once

#include <string>

namespace report {

struct SupportInfo {
  std::string tool;     // "Tavrin Port Check"
  std::string program;  // its file, "tavrin-check.exe"
  std::string version;  // with the build: "0.2.0 (abc1234)"
  // Local time, and its offset from UTC in minutes (east positive).
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int utc_offset_minutes = 0;
  unsigned windows_major = 0, windows_minor = 0, windows_build = 0;
  int program_bits = 32;
  int windows_bits = 32;
  std::string command_line;
};

std::string SupportHeaderText(const SupportInfo& info);
// The same facts as the first JSON line of a report.
std::string SupportHeaderJson(const SupportInfo& info);

// Gathers them from Windows (the Windows tools only): this tool, this
// build, now, and the command line.
SupportInfo GatherSupportInfo(const char* tool, const char* program);

// Which of the zone's biases is in force, as GetTimeZoneInformation answers:
// none known (no daylight saving time: the bias alone), standard time,
// daylight saving time, or the call failed.
enum class ZoneTime { kUnknown, kStandard, kDaylight, kInvalid };
// Which bias GetTimeZoneInformation's answer puts in force:
// TIME_ZONE_ID_UNKNOWN (0), _STANDARD (1), _DAYLIGHT (2), and anything else
// (TIME_ZONE_ID_INVALID) a failed call.
ZoneTime ZoneTimeOf(unsigned long answer);
// The local time's offset from UTC in minutes, east positive, from the
// zone's biases, which count UTC minus local time; 0 when the call failed.
int UtcOffsetMinutes(long bias, long standard_bias, long daylight_bias, ZoneTime which);

}  // namespace report
