// What happened to one port during a probe, rebuilt from the trace of the
// library's own calls: how the open went, the settings found, each command
// with the bytes that came back, the record stored and whether the port was
// put back as found.
#pragma once

#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/windows_api.h"

namespace report {

enum class PortStatus { kAbsent, kBusy, kRefused, kFailed, kFound };

// Why a dialogue failed, from what the device sent: a fact for each face
// to word its own way. Each failed port has one; the others kNone.
enum class FailureCause {
  kNone,
  kSilent,            // nothing came back to AT
  kEchoOnly,          // only the commands came back, and nothing else
  kNumericResults,    // numeric result codes ("0\r", "4\r"), as after ATV0
  kNotAModem,         // bytes that hold no AT result code: NMEA sentences, a stream
  kRefusedCommand,    // OK to an earlier command, a refusal (ERROR...) to this one
  kNoOkEnding,        // anything else: no reply ending in OK within the read's time
  kOkWithoutLineEnd,  // an OK result code, but not the two characters the library needs after it
  kReplyTooLong,      // the read filled its buffer before any OK ending came
  kIncomingCall,      // RING or +CRING: a call was coming in
  kWrongSpeed,        // mostly bytes that are no text: a modem at another speed
  kStoppedAnswering,  // an earlier command got a reply, then nothing at all came
  kOkThenMore,        // an OK result line, then more bytes: the reply did not end in OK
  kZeroByte,          // a zero byte before the OK: the library reads no further than it
  kAnswersLate,       // silent to the library, but an answer came when the tools waited longer
  kLowerCaseOk,       // "ok" in lower case: the library needs "OK"
  kOtherLineEnd,      // echo only, but an AT ended in a line feed got OK: S3 was changed
  kMaybeInACall,      // readable lines or its own echo, no result code: a modem online?
};

// What came after an OK result line, with kOkThenMore.
enum class AfterOk {
  kNone,
  kLineEnd,      // another line-end character: "OK\r\r\n"
  kStatusLine,   // a line a modem sends on its own: "^RSSI:17", "+CMTI: ..."
  kControlByte,  // a byte that is no text: XON, a zero
  kText,         // other text
};

struct Exchange {
  std::string command;
  std::string reply;      // every byte the reads stored, zero bytes included
  bool sent = true;       // false: the write failed at once
  DWORD write_error = 0;  // its error, when it failed
  bool ok = false;        // the library's OK test on the reply as it sees it
  DWORD ms = 0;           // from the command to the read's last poll
  bool got_bytes = false;
  DWORD bytes_ms = 0;  // from the command to the poll that stored the last bytes
  // The read filled the reply buffer: whatever came after was never read.
  bool truncated = false;
  // ClearCommError's line errors while the reply came: CE_FRAME and the
  // like, which a line at another speed than the device's gives.
  DWORD line_errors = 0;
};

struct PortReport;
// A device that answered the whole dialogue, but whose record did not fit
// in the device list: the probe found it, and no program can.
bool NotKept(const PortReport& port);

struct PortReport {
  int number = 0;  // of the port: 1 for COM1
  std::string name;
  PortStatus status = PortStatus::kAbsent;
  DWORD error = 0;                    // absent, busy, refused: the failing call's
  const char* failed_call = nullptr;  // refused: which settings call failed
  bool have_found_at = false;
  DCB found_at{};
  std::vector<Exchange> exchanges;
  std::string record;  // as stored in the device list; empty: none
  bool restored = false;
  // Why the dialogue failed (kFailed only; failure_cause.h), and the
  // command a modem refused.
  FailureCause cause = FailureCause::kNone;
  std::string refused_command;
  // kOkThenMore: what followed the OK; the status line or text itself, or
  // the control byte.
  AfterOk after_ok = AfterOk::kNone;
  std::string after_ok_text;
  // kWrongSpeed: the bytes kept coming until the read ended, as from a
  // device that sends on its own (a GPS receiver at 4800 baud), not only
  // in answer to a command.
  bool on_its_own = false;
  // kAnswersLate: when the answer to the tools' own AT came, from the
  // command.
  DWORD late_ms = 0;
  // A found device whose identity read stopped at an "OK" of its own text
  // ("OKIFAX ..."): the library took what came before for the whole answer.
  bool cut_at_ok = false;
  // The tools' own step after a failed dialogue (follow_up.h): AT once more
  // with more time, or AT ended in a line feed; empty command: none taken.
  Exchange follow_up;
};

// Receives the trace of one port's probe and rebuilds its report.
class PortRecorder {
 public:
  explicit PortRecorder(int number);
  static void Receive(void* recorder, const trace::Event& event);
  // Ends the report once the probe has returned; record is what the probe
  // appended to the device list (empty: nothing).
  PortReport Finish(const std::string& record);

 private:
  void OnEvent(const trace::Event& event);
  void Refuse(const trace::Event& event, const char* call);
  void AddReadBytes(const char* bytes, DWORD count);
  void MarkActivity();

  PortReport report_;
  bool opened_ = false;
  bool configured_ = false;    // the probe's line settings were accepted
  bool timeouts_set_ = false;  // the probe's time-outs were accepted
  COMMTIMEOUTS found_timeouts_{};
  bool line_restored_ = false;
  bool timeouts_restored_ = false;
  // A read left pending: where its bytes go and how many were asked for.
  const char* pending_read_ = nullptr;
  DWORD pending_wanted_ = 0;
  DWORD exchange_start_ms_ = 0;
};

}  // namespace report
