#include "tools/report/probe_run.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "lookup/search.h"
#include "probe/device_list.h"
#include "probe/scan.h"
#include "probe/serial.h"
#include "probe/timer_resolution.h"
#include "tools/report/follow_up.h"

namespace report {

namespace {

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

// A part of the text report after an empty line.
std::string Paragraph(const std::string& text) {
  return text.empty() ? text : "\n" + text;
}

}  // namespace

bool ProbeRun::Found() const {
  // A device the list had no room for is one no program finds.
  return std::any_of(ports.begin(), ports.end(), [](const PortReport& port) {
    return port.status == PortStatus::kFound && !NotKept(port);
  });
}

ProbeRun ProbePorts(int first, int last, const ProbeObserver& observer) {
  ProbeRun run;
  run.first = first;
  run.last = last;
  run.full_range = first == kFirstPort && last == kLastPort;
  // The same steps as the library's scan: clear the list, then each port in
  // turn, with the trace recording what the probe does to it.
  DeviceListWriter list;
  ClearDeviceList(&list);
  // The library's scan polls at the timer resolution it asks for; so does
  // this one, or its timings would not be the library's.
  const TimerResolution timer = BeginFineTimer();
  for (int number = first; number <= last; ++number) {
    if (observer.port_starting != nullptr) observer.port_starting(observer.context, number);
    PortRecorder recorder(number);
    const std::size_t before = list.position;
    trace::SetReceiver(&PortRecorder::Receive, &recorder);
    ProbePort(number, &list);
    trace::SetReceiver(nullptr, nullptr);
    run.ports.push_back(recorder.Finish(std::string(DeviceList + before, list.position - before)));
    // What the dialogue could not tell, a step of the tool's own may.
    FollowUp(&run.ports.back());
    if (observer.port_done != nullptr) observer.port_done(observer.context, run.ports.back());
    if (number < last && observer.stop_requested != nullptr &&
        observer.stop_requested(observer.context)) {
      run.stopped = true;
      break;
    }
  }
  EndFineTimer(timer);
  run.device_list.assign(DeviceList, strnlen(DeviceList, kDeviceListBytes));
  if (run.full_range) run.outside_range = PortsOutsideRange();
  run.copies = FindLoadedCopies();
  return run;
}

namespace {

// The first text of the list equal to pattern apart from letter case, and
// the port the search would give for it there.
void FindApartFromCase(const std::string& list, LookupAnswer* answer) {
  const std::string& pattern = answer->pattern;
  if (pattern.empty() || pattern.size() > list.size()) return;
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  const auto at = std::search(list.begin(), list.end(), pattern.begin(), pattern.end(), same);
  if (at == list.end()) return;
  const std::size_t offset = static_cast<std::size_t>(at - list.begin());
  // The port as the search reads it: after the next marker.
  const char* marker =
      std::strstr(list.c_str() + offset + pattern.size(), search_detail::kPortMarker.data());
  if (marker == nullptr) return;
  const int port = search_detail::PortNumberAt(marker + search_detail::kPortMarker.size());
  if (port <= 0) return;
  answer->case_only_text = list.substr(offset, pattern.size());
  answer->case_only_port = port;
}

}  // namespace

LookupAnswer LookUp(const ProbeRun& run, const char* name, int index) {
  LookupAnswer answer;
  answer.name = name;
  answer.index = index;
  answer.only_port = run.full_range ? 0 : run.first;
  // The run's own list: the library's may have been changed since by
  // another probe.
  const char* list = run.device_list.c_str();
  SearchSteps steps;
  answer.port = SearchList(list, name, index, &steps);
  if (steps.pattern != nullptr) answer.pattern = steps.pattern;
  answer.pattern_too_long = answer.pattern.size() >= kPatternBytes;
  if (answer.pattern_too_long) return answer;
  if (steps.match != nullptr) answer.match_offset = static_cast<long>(steps.match - list);
  if (steps.marker != nullptr) answer.marker_offset = static_cast<long>(steps.marker - list);
  if (answer.port == 0 && index == 0) FindApartFromCase(run.device_list, &answer);
  // Not in the list, but in the answer of a device the list had no room for.
  if (answer.port == 0 && !answer.pattern.empty()) {
    for (const PortReport& port : run.ports) {
      if (!NotKept(port) || port.exchanges.empty()) continue;
      // Only what its record would have held: the answer as the library
      // reads it, up to a zero byte, less the OK and the two characters
      // after it.
      const std::string& reply = port.exchanges.back().reply;
      const std::string read = reply.substr(0, reply.find('\0'));
      const std::string identity = read.substr(0, read.size() < 4 ? 0 : read.size() - 4);
      if (identity.find(answer.pattern) == std::string::npos) continue;
      answer.not_kept_port = port.number;
      break;
    }
  }
  return answer;
}

namespace {

// Seconds of a duration in milliseconds, as "1.5" or "5".
std::string Seconds(DWORD ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) text += "." + std::to_string(ms % 1000 / 100);
  return text;
}

}  // namespace

std::string HeaderText(int first, int last) {
  const std::string range =
      first == last ? "COM" + std::to_string(first)
                    : "COM" + std::to_string(kFirstPort) + " to COM" + std::to_string(kLastPort);
  return "Probing " + range + " as Tavrin.dll does: " + Seconds(kOpenPauseMs) +
         " s per port, and up to " + Seconds(kPollIntervalMs * kMaxPolls) +
         " s more for each reply\nthat does not end in OK.\n\n";
}

std::string NotKeptText(const ProbeRun& run) {
  std::string out;
  for (const PortReport& port : run.ports) {
    if (!NotKept(port)) continue;
    out += port.name +
           ": a device was found, but not kept: the device list was full, so no program\n"
           "using Tavrin finds it there. It is not counted as found.\n";
  }
  return out;
}

std::string TailText(const ProbeRun& run, const LookupAnswer* lookup) {
  std::string out = Paragraph(DeviceListText(run.device_list));
  // Under "WARNING: ", as a console shows it.
  if (run.full_range)
    out += Paragraph(Wrapped(OutsideRangeText(run.outside_range), 88, "         "));
  out += Paragraph(NotKeptText(run));
  out += Paragraph(LoadedCopiesText(run.copies));
  if (lookup != nullptr) out += Paragraph(LookupText(*lookup));
  return out;
}

std::string TailJson(const ProbeRun& run, const LookupAnswer* lookup) {
  std::string out = DeviceListJson(run.device_list);
  if (run.full_range) out += OutsideRangeJson(run.outside_range);
  out += LoadedCopiesJson(run.copies);
  if (lookup != nullptr) out += LookupJson(*lookup);
  return out;
}

std::string ReportText(const ProbeRun& run, const LookupAnswer* lookup) {
  std::string out = HeaderText(run.first, run.last);
  for (const PortReport& port : run.ports) out += PortText(port);
  return out + TailText(run, lookup);
}

}  // namespace report
