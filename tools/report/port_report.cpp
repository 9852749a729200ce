/*
 * Rebuilds one port's report from the traced calls of its probe. Each event updates the state at
 * once: the open decides whether there is anything to report on, the first accepted settings calls
 * count as the probe's own and later ones as putting back, and each write starts an exchange that
 * the following reads fill. The order of events therefore carries the meaning. Finish then judges
 * a copy of what was gathered: replies, restoration, status and, for a failed dialogue, its cause.
 */
#include "tools/report/port_report.h"

#include <algorithm>
#include <cstring>

#include "probe/scan.h"
#include "probe/serial.h"
#include "tools/report/failure_cause.h"

namespace report {

namespace {

// T must match the parameter of the traced call, since nothing checks it; arguments count from 0,
// so 1 is the DCB of GetCommState.
template <typename T>
T* Pointer(const trace::Event& event, int argument) {
  return reinterpret_cast<T*>(event.arguments[argument]);
}

// Whether the two characters after a final OK begin or are a line end, as
// after a result code; "IF" after "OK" is the rest of a word.
bool IsOkEnding(const std::string& two) {
  for (char c : two) {
    if (c == '\r' || c == '\n') return true;
  }
  return false;
}

bool SameBytes(const void* a, const void* b, std::size_t size) {
  return std::memcmp(a, b, size) == 0;
}

}  // namespace

PortRecorder::PortRecorder(int number) {
  report_.number = number;
  report_.name = "COM" + std::to_string(number);
}

// The context must be the PortRecorder itself, alive until the receiver is cleared.
void PortRecorder::Receive(void* recorder, const trace::Event& event) {
  static_cast<PortRecorder*>(recorder)->OnEvent(event);
}

// Each call overwrites ms, so the last poll stands. The unsigned subtraction survives the tick
// counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
void PortRecorder::MarkActivity() {
  if (report_.exchanges.empty()) return;
  report_.exchanges.back().ms = os::GetTickCount() - exchange_start_ms_;
}

// A poll that stored nothing leaves bytes_ms alone, so it can be earlier than ms. Appending by
// count keeps zero bytes in the reply.
void PortRecorder::AddReadBytes(const char* bytes, DWORD count) {
  if (report_.exchanges.empty() || bytes == nullptr || count == 0) return;
  Exchange& exchange = report_.exchanges.back();
  exchange.reply.append(bytes, count);
  exchange.got_bytes = true;
  exchange.bytes_ms = os::GetTickCount() - exchange_start_ms_;
}

void PortRecorder::Refuse(const trace::Event& event, const char* call) {
  report_.status = PortStatus::kRefused;
  report_.error = event.last_error;
  report_.failed_call = call;
}

void PortRecorder::OnEvent(const trace::Event& event) {
  using trace::Call;
  const bool succeeded = event.result != 0;
  switch (event.call) {
    case Call::kCreateFileA:
      // A failed open returns INVALID_HANDLE_VALUE, which is not zero, so succeeded would be wrong
      // here.
      opened_ = reinterpret_cast<HANDLE>(event.result) != INVALID_HANDLE_VALUE;
      if (!opened_) {
        report_.status =
            event.last_error == ERROR_ACCESS_DENIED ? PortStatus::kBusy : PortStatus::kAbsent;
        report_.error = event.last_error;
      }
      break;
    case Call::kGetCommState:
      if (!succeeded) {
        Refuse(event, "GetCommState");
        break;
      }
      report_.have_found_at = true;
      report_.found_at = *Pointer<DCB>(event, 1);
      break;
    case Call::kSetCommState:
      // Until one call is accepted, each is taken as the probe's configuration; after that, each
      // is a restoration, and the last one decides.
      if (!configured_) {
        configured_ = succeeded;
        if (!succeeded) {
          Refuse(event, "SetCommState");
        }
      } else {
        line_restored_ =
            succeeded && SameBytes(Pointer<DCB>(event, 1), &report_.found_at, sizeof(DCB));
      }
      break;
    case Call::kGetCommTimeouts:
      if (succeeded) {
        found_timeouts_ = *Pointer<COMMTIMEOUTS>(event, 1);
      } else {
        Refuse(event, "GetCommTimeouts");
      }
      break;
    case Call::kSetCommTimeouts:
      if (!timeouts_set_) {
        timeouts_set_ = succeeded;
        if (!succeeded) {
          Refuse(event, "SetCommTimeouts");
        }
      } else {
        timeouts_restored_ = succeeded && SameBytes(Pointer<COMMTIMEOUTS>(event, 1),
                                                    &found_timeouts_, sizeof(COMMTIMEOUTS));
      }
      break;
    case Call::kWriteFile: {
      Exchange exchange;
      exchange.command.assign(Pointer<const char>(event, 1), event.arguments[2]);
      // An overlapped write that is still under way reports ERROR_IO_PENDING, which is no failure.
      if (!succeeded && event.last_error != ERROR_IO_PENDING) {
        exchange.sent = false;
        exchange.write_error = event.last_error;
      }
      report_.exchanges.push_back(exchange);
      exchange_start_ms_ = os::GetTickCount();
      break;
    }
    case Call::kReadFile: {
      const char* into = Pointer<const char>(event, 1);
      const DWORD wanted = static_cast<DWORD>(event.arguments[2]);
      if (succeeded) {
        // The library stores no more than it asked for, whatever the count.
        AddReadBytes(into, std::min(*Pointer<DWORD>(event, 3), wanted));
      } else if (event.last_error == ERROR_IO_PENDING) {
        // The bytes land in this buffer later, so it is kept until GetOverlappedResult tells how
        // many came.
        pending_read_ = into;
        pending_wanted_ = wanted;
      }
      MarkActivity();
      break;
    }
    case Call::kGetOverlappedResult:
      // ERROR_IO_INCOMPLETE leaves the read pending. Any other outcome ends it, even a failure,
      // and clearing the pointer keeps its bytes from being added twice.
      if (pending_read_ != nullptr && (succeeded || event.last_error != ERROR_IO_INCOMPLETE)) {
        AddReadBytes(pending_read_, std::min(*Pointer<DWORD>(event, 2), pending_wanted_));
        pending_read_ = nullptr;
      }
      MarkActivity();
      break;
    case Call::kClearCommError:
      // The error pointer may be null. ClearCommError resets the flags it returns, so they are
      // gathered with OR over the polls.
      if (succeeded && event.arguments[1] != 0 && !report_.exchanges.empty()) {
        report_.exchanges.back().line_errors |= *Pointer<DWORD>(event, 1);
      }
      MarkActivity();
      break;
    default:
      break;
  }
}

bool NotKept(const PortReport& port) {
  return port.status == PortStatus::kFound && port.record.empty();
}

PortReport PortRecorder::Finish(const std::string& record) {
  PortReport report = report_;
  if (!opened_) {
    report.restored = true;  // never opened: nothing to put back
    return report;
  }
  for (Exchange& exchange : report.exchanges) {
    // The library's test, on the text as the library sees it: up to the
    // first zero byte.
    exchange.ok = exchange.sent && EndsWithOk(exchange.reply.c_str());
    // The library reads one byte less than its buffer, for the zero.
    exchange.truncated = exchange.reply.size() >= kReplyBytes - 1;
  }
  if (!configured_) {
    report.restored = true;  // refused at once: nothing was changed
  } else {
    // Time-outs need putting back only if the probe's own were accepted.
    report.restored = line_restored_ && (!timeouts_set_ || timeouts_restored_);
  }
  // A refused port keeps its error and failed call, and gets no cause or record.
  if (report.status == PortStatus::kRefused) return report;
  // The count matters too: a dialogue that stopped after two good replies has failed, and all_of
  // alone would pass an empty list.
  const bool passed =
      report.exchanges.size() == 3 && std::all_of(report.exchanges.begin(), report.exchanges.end(),
                                                  [](const Exchange& e) { return e.ok; });
  report.status = passed ? PortStatus::kFound : PortStatus::kFailed;
  report.record = record;
  if (!passed) {
    const FailureFacts facts = FailureOf(report.exchanges);
    report.cause = facts.cause;
    report.refused_command = facts.refused_command;
    report.after_ok = facts.after_ok;
    report.after_ok_text = facts.after_ok_text;
    report.on_its_own = facts.on_its_own;
  } else {
    // The read stops at the first "OK" and two characters: when those two
    // are no line end, the "OK" was the identity's own ("OKIFAX ..."), and
    // the rest of it was never read.
    const std::string& reply = report.exchanges.back().reply;
    const std::string seen = reply.substr(0, reply.find('\0'));
    // A reply ending "OK\r\n" gives "\r\n" and false; one stopped at "OKIF" gives "IF" and true.
    report.cut_at_ok = seen.size() >= 4 && !IsOkEnding(seen.substr(seen.size() - 2));
  }
  return report;
}

}  // namespace report
