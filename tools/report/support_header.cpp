/*
 * Turns a filled SupportInfo into the opening of a report, as one JSON line or as text closed by a
 * blank line. Both forms take the time, offset and Windows version from the same helpers, so they
 * agree. ZoneTimeOf and UtcOffsetMinutes serve the step before: they reduce
 * GetTimeZoneInformation's answer and biases to the signed minutes that UtcOffset formats.
 */
#include "tools/report/support_header.h"

#include <cstdio>
#include <cstdlib>

#include "tools/report/render.h"

namespace report {

namespace {

// "2026-12-04 09:05:07" and "+01:00".
std::string LocalTime(const SupportInfo& info) {
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", info.year, info.month, info.day,
                info.hour, info.minute, info.second);
  return when;
}

std::string UtcOffset(const SupportInfo& info) {
  char offset_text[16];
  // The sign is printed apart, so hours and minutes come from the magnitude: -210 gives '-', 3 and
  // 30, thus "-03:30".
  const int offset = std::abs(info.utc_offset_minutes);
  std::snprintf(offset_text, sizeof offset_text, "%c%02d:%02d",
                info.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return offset_text;
}

std::string WindowsVersion(const SupportInfo& info) {
  return std::to_string(info.windows_major) + "." + std::to_string(info.windows_minor) + " build " +
         std::to_string(info.windows_build);
}

}  // namespace

// No quotes are added around the string values here: valid JSON depends on JsonString supplying
// them.
std::string SupportHeaderJson(const SupportInfo& info) {
  return "{\"tool\": " + JsonString(info.tool) + ", \"version\": " + JsonString(info.version) +
         ", \"program\": " + JsonString(info.program) +
         ", \"program_bits\": " + std::to_string(info.program_bits) +
         ", \"date\": " + JsonString(LocalTime(info)) +
         ", \"utc_offset\": " + JsonString(UtcOffset(info)) +
         ", \"windows\": " + JsonString(WindowsVersion(info)) +
         ", \"windows_bits\": " + std::to_string(info.windows_bits) +
         ", \"command_line\": " + JsonString(info.command_line) + "}\n";
}

std::string SupportHeaderText(const SupportInfo& info) {
  const std::string when = LocalTime(info) + " UTC" + UtcOffset(info);
  return info.tool + " " + info.version + " (" + info.program + "), a " +
         std::to_string(info.program_bits) + "-bit program\n" + "Date: " + when + "\n" +
         "Windows: " + WindowsVersion(info) + ", " + std::to_string(info.windows_bits) + "-bit\n" +
         "Command line: " + info.command_line + "\n\n";
}

ZoneTime ZoneTimeOf(unsigned long answer) {
  switch (answer) {
    case 0:
      return ZoneTime::kUnknown;
    case 1:
      return ZoneTime::kStandard;
    case 2:
      return ZoneTime::kDaylight;
    default:
      return ZoneTime::kInvalid;
  }
}

int UtcOffsetMinutes(long bias, long standard_bias, long daylight_bias, ZoneTime which) {
  switch (which) {
    case ZoneTime::kUnknown:
      return static_cast<int>(-bias);
    case ZoneTime::kStandard:
      return static_cast<int>(-(bias + standard_bias));
    case ZoneTime::kDaylight:
      // With bias -60 and daylight_bias -60 this is 120, which UtcOffset prints as "+02:00".
      return static_cast<int>(-(bias + daylight_bias));
    case ZoneTime::kInvalid:
      break;
  }
  // Only kInvalid gets here, so after a failed call the report shows "+00:00", the same as for
  // real UTC.
  return 0;
}

}  // namespace report
