// Why a port's dialogue failed, worked out once from what the device sent
// (the rules of FailureCause), for both faces to word their own way.
#pragma once

#include <string>
#include <vector>

#include "tools/report/port_report.h"

namespace report {

struct FailureFacts {
  FailureCause cause = FailureCause::kNone;
  std::string refused_command;  // with kRefusedCommand: "AT&F2" or "ATI92"
};

// The cause of a failed dialogue, from its exchanges in order (the last
// one the one that failed).
FailureFacts FailureOf(const std::vector<Exchange>& exchanges);

// Whether a line of a reply is a result code that a modem sends on its own
// (RING, +CRING, +CLIP, NO CARRIER, BUSY, NO ANSWER, NO DIALTONE), which
// never names the device, in any letter case and with spaces around it.
bool IsUnsolicitedResult(const std::string& line);

// The JSON and text name of a cause: "silent", "echo-only", ...; "" for none.
const char* CauseName(FailureCause cause);

}  // namespace report
