#include "tools/probe/probe_tool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lookup/search.h"
#include "probe/device_list.h"
#include "probe/scan.h"
#include "probe/timer_resolution.h"
#include "tools/probe/loaded_copies.h"
#include "tools/probe/port_report.h"
#include "tools/probe/render.h"

namespace probe_tool {

namespace {

struct Options {
  int only_port = 0;  // 0: all of them
  bool json = false;
  const char* name = nullptr;
  int index = 0;
  std::string problem;  // said before the usage, when there is more to say
};

void Usage(std::FILE* err) {
  std::fputs(
      "usage: tavrin-probe [--port N] [--json] [NAME [INDEX]]\n"
      "  Probes COM1 to COM9 exactly as Tavrin.dll does and shows, for each port,\n"
      "  why a device is or is not found: the open, the settings found, every\n"
      "  command with the reply as received, the record stored, the restore.\n"
      "  --port N  probe only COMN (1 to 9)\n"
      "  --json    one JSON object per line on stdout, nothing else\n"
      "  NAME [INDEX]  also show what FindComDevice(NAME, INDEX) would answer;\n"
      "                INDEX counts occurrences in the device list, from 0\n"
      "exit status: 0 a device was found (with NAME: the lookup answered a port),\n"
      "             1 otherwise, 2 bad arguments\n",
      err);
}

bool ParseInt(const char* text, long low, long high, int* value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || parsed < low || parsed > high) {
    return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

bool Parse(int argc, char** argv, Options* options) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--json") == 0) {
      options->json = true;
    } else if (std::strcmp(argument, "--port") == 0) {
      if (i + 1 >= argc || !ParseInt(argv[++i], kFirstPort, INT_MAX, &options->only_port)) {
        return false;
      }
      if (options->only_port > kLastPort) {
        options->problem = "COM" + std::to_string(options->only_port) +
                           " is above COM9: Tavrin.dll never probes it. Give the port a number "
                           "from 1 to 9 in Device Manager (the port's Properties, Port Settings, "
                           "Advanced, COM Port Number).";
        return false;
      }
    } else if (std::strncmp(argument, "--", 2) == 0 || std::strcmp(argument, "-h") == 0) {
      return false;
    } else if (positional == 0) {
      options->name = argument;
      ++positional;
    } else if (positional == 1 && ParseInt(argument, 0, INT_MAX, &options->index)) {
      // Not negative: the library answers a negative index with the first
      // device whatever the name, never what a user of this tool means.
      ++positional;
    } else {
      return false;
    }
  }
  return true;
}

void Write(std::FILE* out, const std::string& text) {
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

// A part of the text report after an empty line.
void WriteParagraph(std::FILE* out, const std::string& text) {
  if (text.empty()) return;
  std::fputc('\n', out);
  Write(out, text);
}

// Ports named COM10 and above that exist on the machine. They are only
// named, never opened.
std::vector<std::string> PortsOutsideRange() {
  std::vector<char> names(64 * 1024);
  DWORD length = 0;
  // The list of every device name can be long; the call says when the
  // buffer is too small.
  while ((length = os::QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()))) ==
             0 &&
         os::GetLastError() == ERROR_INSUFFICIENT_BUFFER && names.size() < 16 * 1024 * 1024) {
    names.resize(names.size() * 4);
  }
  std::vector<int> numbers;
  for (std::size_t at = 0; at < length && names[at] != '\0';) {
    const std::string name(&names[at]);
    at += name.size() + 1;
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) continue;
    if (name.find_first_not_of("0123456789", 3) != std::string::npos) continue;
    if (name.size() > 10) continue;  // no real port number is that long
    const int number = std::atoi(name.c_str() + 3);
    if (number > kLastPort) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string> ports;
  for (int number : numbers) ports.push_back("COM" + std::to_string(number));
  return ports;
}

}  // namespace

int RunProbe(int argc, char** argv, std::FILE* out, std::FILE* err) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    if (!options.problem.empty()) std::fprintf(err, "tavrin-probe: %s\n", options.problem.c_str());
    Usage(err);
    return kExitUsage;
  }

  // The same steps as the library's scan: clear the list, then each port in
  // turn, with the trace recording what the probe does to it.
  DeviceListWriter list;
  ClearDeviceList(&list);
  bool found = false;
  const int first = options.only_port ? options.only_port : kFirstPort;
  const int last = options.only_port ? options.only_port : kLastPort;
  if (!options.json) {
    Write(out, std::string("Probing ") +
                   (first == last ? "COM" + std::to_string(first) : "COM1 to COM9") +
                   " as Tavrin.dll does: 1.5 s per port, and up to 5 s more for each reply\n"
                   "that does not end in OK.\n\n");
  }
  // The library's scan polls at the timer resolution it asks for; so does
  // this one, or its timings would not be the library's.
  const TimerResolution timer = BeginFineTimer();
  for (int number = first; number <= last; ++number) {
    PortRecorder recorder(number);
    const std::size_t before = list.position;
    trace::SetReceiver(&PortRecorder::Receive, &recorder);
    ProbePort(number, &list);
    trace::SetReceiver(nullptr, nullptr);
    const PortReport report =
        recorder.Finish(std::string(DeviceList + before, list.position - before));
    found = found || report.status == PortStatus::kFound;
    Write(out, options.json ? PortJson(report) : PortText(report));
  }
  EndFineTimer(timer);

  const std::string device_list(DeviceList, strnlen(DeviceList, kDeviceListBytes));
  if (options.json) {
    Write(out, DeviceListJson(device_list));
  } else {
    WriteParagraph(out, DeviceListText(device_list));
  }

  if (!options.only_port) {
    const std::vector<std::string> outside = PortsOutsideRange();
    if (options.json) {
      Write(out, OutsideRangeJson(outside));
    } else {
      WriteParagraph(out, OutsideRangeText(outside));
    }
  }

  const LoadedCopies copies = FindLoadedCopies();
  if (options.json) {
    Write(out, LoadedCopiesJson(copies));
  } else {
    WriteParagraph(out, LoadedCopiesText(copies));
  }

  if (options.name == nullptr) return found ? kExitFound : kExitNotFound;
  LookupAnswer answer;
  answer.name = options.name;
  answer.index = options.index;
  answer.only_port = options.only_port;
  SearchSteps steps;
  answer.port = SearchDeviceList(options.name, options.index, &steps);
  if (steps.pattern != nullptr) answer.pattern = steps.pattern;
  if (steps.match != nullptr) answer.match_offset = static_cast<long>(steps.match - DeviceList);
  if (steps.marker != nullptr) answer.marker_offset = static_cast<long>(steps.marker - DeviceList);
  if (options.json) {
    Write(out, LookupJson(answer));
  } else {
    WriteParagraph(out, LookupText(answer));
  }
  return answer.port > 0 ? kExitFound : kExitNotFound;
}

}  // namespace probe_tool
