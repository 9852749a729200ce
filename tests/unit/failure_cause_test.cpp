// Why a dialogue failed, from the bytes the device sent: each cause, its
// edges, and what decides between two that look alike.
#include "tools/report/failure_cause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using report::FailureCause;

struct CauseCase {
  const char* device;
  // The replies, in order, to AT, AT&F2 and ATI92, as far as the dialogue
  // went; the last one is the one that failed.
  std::vector<std::string> replies;
  FailureCause cause;
  std::string refused;
};

std::vector<report::Exchange> Dialogue(const std::vector<std::string>& replies) {
  static const char* const kCommands[] = {"AT\r", "AT&F2\r", "ATI92\r"};
  std::vector<report::Exchange> exchanges;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    report::Exchange exchange;
    exchange.command = kCommands[i];
    exchange.reply = replies[i];
    exchange.got_bytes = !replies[i].empty();
    exchange.ok = i + 1 < replies.size();
    // As the recorder marks it: the library reads 999 bytes at most.
    exchange.truncated = replies[i].size() >= 999;
    exchanges.push_back(exchange);
  }
  return exchanges;
}

TEST(FailureCauseTest, EachReplyGetsTheCauseThatFitsWhatTheDeviceDid) {
  const std::string ok = "\r\nOK\r\n";
  const CauseCase cases[] = {
      {"nothing at all", {""}, FailureCause::kSilent, ""},
      {"a loop-back plug", {"AT\r"}, FailureCause::kEchoOnly, ""},
      {"a terminal echoing with line feeds", {"AT\r\nAT\r\n"}, FailureCause::kEchoOnly, ""},
      {"part of an echo", {"A"}, FailureCause::kEchoOnly, ""},
      {"numeric OK", {"0\r"}, FailureCause::kNumericResults, ""},
      {"numeric OK after its echo", {"AT\r0\r"}, FailureCause::kNumericResults, ""},
      {"numeric ERROR to ATI92 after word answers",
       {ok, ok, "4\r"},
       FailureCause::kNumericResults,
       ""},
      {"GPS sentences",
       {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n$GPRMC,1235"},
       FailureCause::kNotAModem,
       ""},
      // Mostly bytes that are no text: a modem at another speed.
      {"a modem at another speed, no text at all",
       {"\xc9\xca\xc9\x99\xfe\x80"},
       FailureCause::kWrongSpeed,
       ""},
      {"a modem at another speed, a few printable bytes",
       {"\xc9"
        "A\xca\x99\xfe"
        "B\x80\x81"},
       FailureCause::kWrongSpeed,
       ""},
      {"a binary stream", {"\x01\x7f\x80\xffZZ"}, FailureCause::kWrongSpeed, ""},
      // Lines of numbers with line feeds: a sensor's readings, not ATV0.
      {"a sensor streaming numbers", {"23\r\n24\r\n23\r\n"}, FailureCause::kNotAModem, ""},
      // Two lines, as many as numeric codes can be: the line feeds alone
      // tell them from ATV0's codes.
      {"two lines of numbers", {"23\r\n24\r\n"}, FailureCause::kNotAModem, ""},
      {"no ATI92", {ok, ok, "\r\nERROR\r\n"}, FailureCause::kRefusedCommand, "ATI92"},
      {"no factory profile 2", {ok, "\r\nERROR\r\n"}, FailureCause::kRefusedCommand, "AT&F2"},
      {"an echo, then ERROR",
       {"AT\r" + ok, "AT&F2\r\r\nERROR\r\n"},
       FailureCause::kRefusedCommand,
       "AT&F2"},
      {"an extended error",
       {ok, ok, "\r\n+CME ERROR: 4\r\n"},
       FailureCause::kRefusedCommand,
       "ATI92"},
      // A stray byte in a line of text is no other speed.
      {"one odd byte before ERROR",
       {ok, ok, "\xff\r\nERROR\r\n"},
       FailureCause::kRefusedCommand,
       "ATI92"},
      // Neither refused nor answered: the catch-all.
      {"OK, then garbage", {"\r\nOK\r\nxyz"}, FailureCause::kOkThenMore, ""},
      {"ERROR to AT itself", {"\r\nERROR\r\n"}, FailureCause::kNoOkEnding, ""},
      {"line breaks only", {"\r\n\r\n"}, FailureCause::kNoOkEnding, ""},
      {"OK to AT, then nothing", {ok, ""}, FailureCause::kStoppedAnswering, ""},
      {"OK to AT and AT&F2, then nothing", {ok, ok, ""}, FailureCause::kStoppedAnswering, ""},
      // An OK that came without the two characters the library needs.
      {"OK with a carriage return alone", {"\r\nOK\r"}, FailureCause::kOkWithoutLineEnd, ""},
      {"a bare OK", {"OK"}, FailureCause::kOkWithoutLineEnd, ""},
      {"a bare OK after its echo", {"AT\rOK"}, FailureCause::kOkWithoutLineEnd, ""},
      {"an identity, then OK with a carriage return alone",
       {ok, ok, "\r\nACME56K\r\n\r\nOK\r"},
       FailureCause::kOkWithoutLineEnd,
       ""},
      // A device talking on its own fills the read too: it is no modem.
      {"a GPS receiver filling the read",
       {std::string(999 - 1, 'G').replace(0, 7, "$GPGGA,") + "\n"},
       FailureCause::kNotAModem,
       ""},
      // The read filled its 999 bytes before the OK.
      {"an identity of 3000 bytes",
       {ok, ok, "\r\n" + std::string(997, 'X')},
       FailureCause::kReplyTooLong,
       ""},
      // A call coming in.
      {"RING right after the OK",
       {ok, ok, "\r\nACME56K\r\n\r\nOK\r\n\r\nRING\r\n"},
       FailureCause::kIncomingCall,
       ""},
      {"+CRING in place of an answer", {"\r\n+CRING: VOICE\r\n"}, FailureCause::kIncomingCall, ""},
      // A call's result refuses no command.
      {"NO CARRIER", {ok, "\r\nNO CARRIER\r\n"}, FailureCause::kNoOkEnding, ""},
      {"BUSY", {ok, ok, "\r\nBUSY\r\n"}, FailureCause::kNoOkEnding, ""},
      {"a lone NO CARRIER to AT", {"\r\nNO CARRIER\r\n"}, FailureCause::kNoOkEnding, ""},
      // A status line is a modem's: no other kind of device sends one.
      {"a status line alone to AT", {"\r\n^BOOT:1234\r\n"}, FailureCause::kNoOkEnding, ""},
      // A result code in the wrong case is no other kind of device.
      {"ok in lower case", {"\r\nok\r\n"}, FailureCause::kLowerCaseOk, ""},
      {"Ok after an identity", {ok, ok, "\r\nACME\r\n\r\nOk\r\n"}, FailureCause::kLowerCaseOk, ""},
      // The library reads up to the first zero byte: an OK after one was
      // never seen.
      {"a zero byte before the OK", {std::string("\0\r\nOK\r\n", 7)}, FailureCause::kZeroByte, ""},
      {"a zero byte within the identity",
       {ok, ok, std::string("\r\nACME\0 56K\r\n\r\nOK\r\n", 20)},
       FailureCause::kZeroByte,
       ""},
      // The far end of a call, or a console, talks in lines a person reads.
      {"a modem online, its far end echoing and asking for a login",
       {"AT\r\r\nlogin: "},
       FailureCause::kMaybeInACall,
       ""},
      {"a console whose prompt is coloured",
       {"\x1b[1mcore-switch-07 login:\x1b[0m "},
       FailureCause::kMaybeInACall,
       ""},
      {"an identity without OK", {ok, ok, "\r\nACME56K\r\n"}, FailureCause::kNoOkEnding, ""},
      // Result codes run from 0 to two digits; three digits are no code.
      {"a two-digit numeric code", {"12\r"}, FailureCause::kNumericResults, ""},
      {"three digits", {"123\r"}, FailureCause::kNotAModem, ""},
      // Echo alone after a real answer is a modem, not a loop-back plug:
      // every exchange counts, not the last one alone.
      {"OK to AT, then only the echo of AT&F2",
       {"AT\r" + ok, "AT&F2\r"},
       FailureCause::kNoOkEnding,
       ""},
  };
  for (const CauseCase& c : cases) {
    const report::FailureFacts facts = report::FailureOf(Dialogue(c.replies));
    EXPECT_EQ(facts.cause, c.cause) << c.device;
    EXPECT_EQ(facts.refused_command, c.refused) << c.device;
  }
  // A command that could not be sent has no reply to judge.
  std::vector<report::Exchange> unsent = Dialogue({""});
  unsent[0].sent = false;
  EXPECT_EQ(report::FailureOf(unsent).cause, FailureCause::kNoOkEnding);
  EXPECT_EQ(report::FailureOf({}).cause, FailureCause::kNone);
}

// The line's own errors tell another speed where the bytes alone would not:
// a few garbled characters that happen to be printable.
TEST(FailureCauseTest, FramingAndParityErrorsTellAnotherSpeed) {
  const struct {
    const char* what;
    std::vector<std::string> replies;
    DWORD errors;
    FailureCause cause;
  } cases[] = {
      {"printable garble, no line errors", {"~x}~\r\n"}, 0, FailureCause::kNotAModem},
      {"printable garble, framing errors", {"~x}~\r\n"}, 0x0008, FailureCause::kWrongSpeed},
      {"printable garble, parity errors", {"~x}~\r\n"}, 0x0004, FailureCause::kWrongSpeed},
      {"printable garble, a break", {"~x}~\r\n"}, 0x0010, FailureCause::kWrongSpeed},
      // A result code came through whole: the speed is right.
      {"ERROR with a framing error",
       {"\r\nOK\r\n", "\r\nERROR\r\n"},
       0x0008,
       FailureCause::kRefusedCommand},
      // An overrun (CE_OVERRUN) says nothing of the speed.
      {"printable garble, an overrun", {"~x}~\r\n"}, 0x0002, FailureCause::kNotAModem},
  };
  for (const auto& c : cases) {
    std::vector<report::Exchange> exchanges = Dialogue(c.replies);
    exchanges.back().line_errors = c.errors;
    EXPECT_EQ(report::FailureOf(exchanges).cause, c.cause) << c.what;
  }
}

// An OK came, then more: the words name what followed it, as a GSM module,
// a third line-end character or a flow-control byte send it.
TEST(FailureCauseTest, WhatCameAfterAnOkIsNamed) {
  const std::string ok = "\r\nOK\r\n";
  const struct {
    const char* what;
    std::vector<std::string> replies;
    report::AfterOk after;
    std::string text;
  } cases[] = {
      {"a signal report after the OK",
       {ok + "\r\n^RSSI:17\r\n"},
       report::AfterOk::kStatusLine,
       "^RSSI:17"},
      {"a new message after the identity's OK",
       {ok, ok, "\r\nGSM MODULE X\r\n" + ok + "\r\n+CMTI: \"SM\",3\r\n"},
       report::AfterOk::kStatusLine,
       "+CMTI: \"SM\",3"},
      {"a maker's status line the table does not list",
       {ok + "\r\n+QGPSURC: \"ON\"\r\n"},
       report::AfterOk::kStatusLine,
       "+QGPSURC: \"ON\""},
      {"a third line-end character", {"\r\r\nOK\r\r\n"}, report::AfterOk::kLineEnd, ""},
      {"an XON after the OK", {ok + "\x11"}, report::AfterOk::kControlByte, "\x11"},
      {"text after the OK", {"\r\nOK\r\nxyz"}, report::AfterOk::kText, "xyz"},
  };
  for (const auto& c : cases) {
    const report::FailureFacts facts = report::FailureOf(Dialogue(c.replies));
    EXPECT_EQ(facts.cause, FailureCause::kOkThenMore) << c.what;
    EXPECT_EQ(facts.after_ok, c.after) << c.what;
    EXPECT_EQ(facts.after_ok_text, c.text) << c.what;
  }
  // A RING after the OK is a call coming in, said as such.
  const report::FailureFacts ring = report::FailureOf(Dialogue({ok + "\r\nRING\r\n"}));
  EXPECT_EQ(ring.cause, FailureCause::kIncomingCall);
  EXPECT_EQ(ring.after_ok, report::AfterOk::kNone);
}

// Garbled bytes that keep coming until the read gives up are sent on the
// device's own, as a GPS receiver at 4800 baud sends them; a modem at
// another speed garbles its one answer.
TEST(FailureCauseTest, AStreamAtAnotherSpeedIsToldFromAModemAtAnotherSpeed) {
  std::string garble;
  for (int i = 0; i < 399; ++i) garble += static_cast<char>(i % 2 == 0 ? 0x80 : 0xf8);
  std::vector<report::Exchange> stream = Dialogue({garble});
  stream[0].line_errors = 0x0008;
  stream[0].bytes_ms = 4990;
  stream[0].ms = 5000;
  report::FailureFacts facts = report::FailureOf(stream);
  EXPECT_EQ(facts.cause, FailureCause::kWrongSpeed);
  EXPECT_TRUE(facts.on_its_own);
  // The same bytes, all at once at the start: one garbled answer.
  stream[0].bytes_ms = 20;
  facts = report::FailureOf(stream);
  EXPECT_EQ(facts.cause, FailureCause::kWrongSpeed);
  EXPECT_FALSE(facts.on_its_own);
  // A few bytes that went on coming are no stream.
  std::vector<report::Exchange> few = Dialogue({"\xc9\xca\xc9\x99\xfe\x80"});
  few[0].bytes_ms = 4990;
  few[0].ms = 5000;
  EXPECT_FALSE(report::FailureOf(few).on_its_own);
}

TEST(FailureCauseTest, NamesAreTheJsonValues) {
  EXPECT_STREQ(report::CauseName(FailureCause::kSilent), "silent");
  EXPECT_STREQ(report::CauseName(FailureCause::kEchoOnly), "echo-only");
  EXPECT_STREQ(report::CauseName(FailureCause::kNumericResults), "numeric-results");
  EXPECT_STREQ(report::CauseName(FailureCause::kNotAModem), "not-a-modem");
  EXPECT_STREQ(report::CauseName(FailureCause::kRefusedCommand), "refused-command");
  EXPECT_STREQ(report::CauseName(FailureCause::kNoOkEnding), "no-ok-ending");
  EXPECT_STREQ(report::CauseName(FailureCause::kOkWithoutLineEnd), "ok-without-line-end");
  EXPECT_STREQ(report::CauseName(FailureCause::kReplyTooLong), "reply-too-long");
  EXPECT_STREQ(report::CauseName(FailureCause::kIncomingCall), "incoming-call");
  EXPECT_STREQ(report::CauseName(FailureCause::kWrongSpeed), "wrong-speed");
  EXPECT_STREQ(report::CauseName(FailureCause::kStoppedAnswering), "stopped-answering");
  EXPECT_STREQ(report::CauseName(FailureCause::kOkThenMore), "ok-then-more");
  EXPECT_STREQ(report::CauseName(FailureCause::kZeroByte), "zero-byte");
  EXPECT_STREQ(report::CauseName(FailureCause::kAnswersLate), "answers-late");
  EXPECT_STREQ(report::CauseName(FailureCause::kLowerCaseOk), "lower-case-ok");
  EXPECT_STREQ(report::CauseName(FailureCause::kOtherLineEnd), "other-line-end");
  EXPECT_STREQ(report::CauseName(FailureCause::kMaybeInACall), "maybe-in-a-call");
}

}  // namespace
