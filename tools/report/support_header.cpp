#include "tools/report/support_header.h"

#include <cstdio>
#include <cstdlib>

namespace report {

std::string SupportHeaderText(const SupportInfo& info) {
  char when[64];
  const int offset = std::abs(info.utc_offset_minutes);
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d UTC%c%02d:%02d", info.year,
                info.month, info.day, info.hour, info.minute, info.second,
                info.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return info.tool + " " + info.version + " (" + info.program + "), a " +
         std::to_string(info.program_bits) + "-bit program\n" + "Date: " + when + "\n" +
         "Windows: " + std::to_string(info.windows_major) + "." +
         std::to_string(info.windows_minor) + " build " + std::to_string(info.windows_build) +
         ", " + std::to_string(info.windows_bits) + "-bit\n" +
         "Command line: " + info.command_line + "\n\n";
}

int UtcOffsetMinutes(long bias, long standard_bias, long daylight_bias, ZoneTime which) {
  switch (which) {
    case ZoneTime::kUnknown:
      return static_cast<int>(-bias);
    case ZoneTime::kStandard:
      return static_cast<int>(-(bias + standard_bias));
    case ZoneTime::kDaylight:
      return static_cast<int>(-(bias + daylight_bias));
    case ZoneTime::kInvalid:
      break;
  }
  return 0;
}

}  // namespace report
