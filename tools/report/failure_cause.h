// Why a port's dialogue failed, worked out once from what the device sent
// (the rules of FailureCause), for both faces to word their own way; and
// the lines a modem sends on its own, which never name a device.
#pragma once

#include <string>
#include <vector>

#include "tools/report/port_report.h"

namespace report {

struct FailureFacts {
  FailureCause cause = FailureCause::kNone;
  std::string refused_command;  // with kRefusedCommand: "AT&F2" or "ATI92"
  AfterOk after_ok = AfterOk::kNone;
  std::string after_ok_text;
  bool on_its_own = false;
};

// The cause of a failed dialogue, from its exchanges in order (the last
// one the one that failed). The facts of the exchanges are gathered once;
// the first rule of failure_cause.cpp's table that holds gives the cause.
FailureFacts FailureOf(const std::vector<Exchange>& exchanges);

// Whether a line of a reply is one that a modem sends on its own, which
// never names the device: RING and the results that end a call, and the
// status lines of GSM, 3G and LTE modules (+CMTI, ^RSSI, RDY ...), in any
// letter case and with spaces around it. failure_cause.cpp holds the table
// and the rule for status lines it does not list.
bool IsUnsolicitedResult(const std::string& line);

// Where the last "OK" result line of a reply starts, letter for letter as
// the library needs it: at the reply's start or after a line end (or a zero
// byte), and followed by a line end or nothing; npos when there is none.
std::size_t LastOkLine(const std::string& reply);

// The JSON and text name of a cause: "silent", "echo-only", ...; "" for none.
const char* CauseName(FailureCause cause);

}  // namespace report
