#include "tools/report/follow_up.h"

#include <cstring>
#include <string>

#include "platform/trace.h"
#include "probe/scan.h"
#include "probe/serial.h"
#include "tools/report/failure_cause.h"

namespace report {

namespace {

struct Step {
  const char* command;
  int reads;  // of the library's, each up to 5 s, until one ends in OK
};

void TakeStep(HANDLE port, const char* /*name*/, void* context) {
  const Step& step = *static_cast<const Step*>(context);
  if (!SendToPort(port, step.command, static_cast<DWORD>(std::strlen(step.command)))) return;
  char reply[kReplyBytes];
  for (int read = 0; read < step.reads; ++read) {
    // The recorder keeps every byte each read stores, and when.
    ReadReply(port, reply, kReplyBytes);
    if (EndsWithOk(reply)) return;
  }
}

// The step, traced into an exchange of its own.
PortReport Take(int number, const Step& step) {
  PortRecorder recorder(number);
  trace::SetReceiver(&PortRecorder::Receive, &recorder);
  TalkToPort(number, &TakeStep, const_cast<Step*>(&step));
  trace::SetReceiver(nullptr, nullptr);
  return recorder.Finish(std::string());
}

}  // namespace

void FollowUp(PortReport* port) {
  if (port->status != PortStatus::kFailed || port->exchanges.size() != 1) return;
  Step step{};
  if (port->cause == FailureCause::kSilent) {
    step = {"AT\r", kLateReads};
  } else if (port->cause == FailureCause::kEchoOnly) {
    step = {"AT\n", 1};
  } else {
    return;
  }
  const PortReport taken = Take(port->number, step);
  port->restored = port->restored && taken.restored;
  // Opened and configured as before, or the port has changed since: either
  // way the step says nothing of the device.
  if (taken.exchanges.empty()) return;
  port->follow_up = taken.exchanges.front();
  const Exchange& answer = port->follow_up;
  if (port->cause == FailureCause::kSilent && answer.got_bytes) {
    port->cause = FailureCause::kAnswersLate;
    port->late_ms = answer.bytes_ms;
  } else if (port->cause == FailureCause::kEchoOnly &&
             LastOkLine(answer.reply) != std::string::npos) {
    port->cause = FailureCause::kOtherLineEnd;
  }
}

}  // namespace report
