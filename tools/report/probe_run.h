// The report engine that both faces share, tavrin-probe on the console and
// the Tavrin Port Check window: the library's own scan over the traced
// seam, a PortReport per port, and every word the two faces show. It knows
// nothing of windows or threads; it reports each port to an observer, and
// each face decides how to show it.
#pragma once

#include <string>
#include <vector>

#include "probe/scan.h"
#include "tools/report/loaded_copies.h"
#include "tools/report/port_report.h"
#include "tools/report/render.h"

namespace report {

// What one probe of the ports found.
struct ProbeRun {
  int first = kFirstPort;
  int last = kLastPort;
  std::vector<PortReport> ports;  // in port order, as far as the probe went
  std::string device_list;        // the device list the probe left
  bool full_range = true;         // all of COM1 to COM9: ports above were looked up
  std::vector<std::string> outside_range;
  LoadedCopies copies;
  bool stopped = false;  // ended early at the observer's request

  bool Found() const;
};

// Told of each port as the probe goes; every member may be null.
struct ProbeObserver {
  void* context = nullptr;
  void (*port_starting)(void* context, int number) = nullptr;
  void (*port_done)(void* context, const PortReport& report) = nullptr;
  // Asked after each port: true ends the probe there, the port just done
  // being put back as found, as always.
  bool (*stop_requested)(void* context) = nullptr;
};

// Probes ports first to last exactly as the library's scan does (the same
// code, pauses, timer resolution and device list), then looks for ports
// above COM9 (a whole range only) and for programs that have a Tavrin.dll
// loaded.
ProbeRun ProbePorts(int first, int last, const ProbeObserver& observer);

// What FindComDevice(name, index) answers from the device list the last
// probe left, and where the name matched.
LookupAnswer LookUp(const ProbeRun& run, const char* name, int index);

// The text report, in the three parts that tavrin-probe writes as the
// probe goes, and whole.
std::string HeaderText(int first, int last);
std::string TailText(const ProbeRun& run, const LookupAnswer* lookup);
// The devices that were found but not kept, the list being full, as a
// paragraph of the tail; empty when there are none.
std::string NotKeptText(const ProbeRun& run);
std::string ReportText(const ProbeRun& run, const LookupAnswer* lookup);
// What follows the ports in the JSON lines, in the same order as the text.
std::string TailJson(const ProbeRun& run, const LookupAnswer* lookup);

}  // namespace report
