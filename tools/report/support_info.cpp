// The facts a report opens with, from Windows itself: built into the
// Windows tools alone (the host tests give the header its facts).
#include <windows.h>

#include "platform/windows_api.h"
#include "tavrin_build.h"
#include "tools/report/support_header.h"

namespace report {

namespace {

using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

SupportInfo GatherSupportInfo(const char* tool, const char* program) {
  SupportInfo info;
  info.tool = tool;
  info.program = program;
  info.version = TAVRIN_VERSION_BUILD;
  SYSTEMTIME now;
  GetLocalTime(&now);
  info.year = now.wYear, info.month = now.wMonth, info.day = now.wDay;
  info.hour = now.wHour, info.minute = now.wMinute, info.second = now.wSecond;
  TIME_ZONE_INFORMATION zone = {};
  const DWORD which = GetTimeZoneInformation(&zone);
  info.utc_offset_minutes =
      UtcOffsetMinutes(zone.Bias, zone.StandardBias, zone.DaylightBias, ZoneTimeOf(which));
  // GetVersionEx answers what the program's manifest claims to know;
  // RtlGetVersion the version that runs.
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  const auto rtl_get_version = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (rtl_get_version != nullptr && rtl_get_version(&version) == 0) {
    info.windows_major = version.dwMajorVersion;
    info.windows_minor = version.dwMinorVersion;
    info.windows_build = version.dwBuildNumber;
  }
  info.program_bits = sizeof(void*) * 8;
  BOOL wow64 = FALSE;
  info.windows_bits =
      info.program_bits == 64 || (os::IsWow64Process(GetCurrentProcess(), &wow64) && wow64) ? 64
                                                                                            : 32;
  info.command_line = GetCommandLineA();
  return info;
}

}  // namespace report
