// The tools' own step after a dialogue that failed in a way the library's
// dialogue alone cannot explain, which Tavrin.dll never takes: a port that
// stayed silent gets AT once more and longer to answer; one that only
// echoed AT gets AT ended in a line feed, as a modem whose S3 was changed
// needs it. The port is opened, configured and put back exactly as for
// the dialogue.
#pragma once

#include "tools/report/port_report.h"

namespace report {

// How long the tools listen for a late answer: twice the library's read,
// which waits 5 s.
inline constexpr int kLateReads = 2;

// Takes the step that fits the port's cause, if one does, and sets what it
// found: the exchange, and the cause it shows (kAnswersLate,
// kOtherLineEnd) where the step got an answer. A port that could not be
// put back after it counts as not put back.
void FollowUp(PortReport* port);

}  // namespace report
