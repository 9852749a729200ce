// Tavrin Port Check's words, made from its own string tables (read from
// the .rc files by tests/check_host): every string in both languages with
// the same inserts, each status's label and advice, the values put in by
// number whatever their order, the lookup's hint on letter case, and the
// report's header for support.
#include "tools/check/check_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "string_table.h"
#include "tools/check/resource.h"
#include "tools/report/support_header.h"

namespace {

using check_words::Format;
using check_words::Number;
using check_words::Words;

// For failure messages: the words of these cases are ASCII.
std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

class CheckWordsTest : public ::testing::Test {
 protected:
  void TearDown() override { string_table::Use("en"); }
};

// The distinct inserts of a string: %2 and %2!s! are the same one.
std::set<std::wstring> Inserts(const std::wstring& text) {
  static const std::wregex insert(L"%[1-9][0-9]?(![a-z]+!)?");
  std::set<std::wstring> found;
  for (std::wsregex_iterator at(text.begin(), text.end(), insert), end; at != end; ++at) {
    std::wstring one = at->str();
    if (one.find(L'!') == std::wstring::npos) one += L"!s!";
    found.insert(one);
  }
  return found;
}

// Every language's table: each id of resource.h that the window uses is in
// it, each string has English's inserts, and the six mnemonics differ.
TEST_F(CheckWordsTest, EveryTableHasEveryStringWithTheSameInserts) {
  const auto english = string_table::Use("en");
  EXPECT_GT(english.size(), 60u);
  for (const char* language : {"de", "fr", "es", "it", "pt", "pl", "ru", "zh", "ja"}) {
    const auto table = string_table::Use(language);
    for (const auto& [id, text] : english) {
      ASSERT_EQ(table.count(id), 1u) << language << " lacks " << id;
      EXPECT_EQ(Inserts(table.at(id)), Inserts(text)) << language << " " << id;
      EXPECT_FALSE(table.at(id).empty()) << language << " " << id;
    }
    EXPECT_EQ(table.size(), english.size()) << language << " has strings English lacks";
    std::set<wchar_t> keys;
    for (UINT id : {IDS_NAME_LABEL, IDS_FIND, IDS_AGAIN, IDS_COPY, IDS_SAVE, IDS_CLOSE}) {
      const std::wstring& text = table.at(id);
      const std::size_t amp = text.find(L'&');
      ASSERT_NE(amp, std::wstring::npos) << language << " " << id;
      EXPECT_EQ(text.find(L'&', amp + 1), std::wstring::npos) << language << " " << id;
      EXPECT_TRUE(keys.insert(static_cast<wchar_t>(towlower(text[amp + 1]))).second)
          << language << " " << id;
    }
    const std::wstring rule = table.at(IDS_PLURAL_RULE);
    EXPECT_TRUE(rule == L"one-other" || rule == L"one-few-many") << language;
  }
  // The name box's mnemonic is N where the word for name starts with it.
  for (const char* language : {"en", "de"}) {
    const std::wstring& label = string_table::Use(language).at(IDS_NAME_LABEL);
    EXPECT_EQ(label.find(L"&n"), label.find(L'&')) << language;
  }
}

// Every string id of resource.h names one string: two ids of one number
// would show one text for both.
TEST_F(CheckWordsTest, EveryStringIdHasANumberOfItsOwn) {
  std::ifstream header(TAVRIN_SOURCE_DIR "/tools/check/resource.h");
  std::map<unsigned, std::string> names;
  for (std::string line; std::getline(header, line);) {
    char name[128];
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "#define %127s %u", name, &value) != 2) continue;
    if (std::string(name).rfind("IDS_", 0) != 0) continue;
    EXPECT_TRUE(names.emplace(value, name).second)
        << name << " has the number " << value << " of " << names[value];
  }
  EXPECT_GT(names.size(), 100u);
}

// Polish and Russian say 2 to 4 things with a form of their own, 5 and more
// (and 12 to 14) with another; English has one form for all but 1.
TEST_F(CheckWordsTest, CountsTakeTheFormTheirLanguageHas) {
  const struct {
    const char* language;
    int count;
    UINT form;
  } cases[] = {
      {"en", 1, IDS_NOT_TEXT_ONE},   {"en", 3, IDS_NOT_TEXT_MORE},  {"en", 5, IDS_NOT_TEXT_MORE},
      {"pl", 1, IDS_NOT_TEXT_ONE},   {"pl", 2, IDS_NOT_TEXT_FEW},   {"pl", 4, IDS_NOT_TEXT_FEW},
      {"pl", 5, IDS_NOT_TEXT_MORE},  {"pl", 12, IDS_NOT_TEXT_MORE}, {"pl", 22, IDS_NOT_TEXT_FEW},
      {"ru", 3, IDS_NOT_TEXT_FEW},   {"ru", 11, IDS_NOT_TEXT_MORE}, {"ru", 14, IDS_NOT_TEXT_MORE},
      {"ru", 104, IDS_NOT_TEXT_FEW}, {"de", 2, IDS_NOT_TEXT_MORE},
  };
  for (const auto& c : cases) {
    string_table::Use(c.language);
    EXPECT_EQ(check_words::Plural(c.count, IDS_NOT_TEXT_ONE, IDS_NOT_TEXT_FEW, IDS_NOT_TEXT_MORE),
              c.form)
        << c.language << " " << c.count;
  }
  // As the port's text says them, in Polish.
  string_table::Use("pl");
  EXPECT_NE(check_words::NotTextWords(3).find(L"bajty"), std::wstring::npos)
      << Narrow(check_words::NotTextWords(3));
  EXPECT_NE(check_words::NotTextWords(7).find(L"bajtów"), std::wstring::npos);
}

struct StatusCase {
  report::PortStatus status;
  const wchar_t* english_label;
  const wchar_t* german_label;
};

report::PortReport PortWith(report::PortStatus status,
                            report::FailureCause cause = report::FailureCause::kNone,
                            const std::string& refused = "") {
  report::PortReport port;
  port.number = 3;
  port.name = "COM3";
  port.status = status;
  port.cause = cause;
  port.refused_command = refused;
  port.restored = true;
  // A device found is kept in the list unless a test says otherwise.
  if (status == report::PortStatus::kFound) port.record = "\r\nACME56K\r\n\r\n@@COM3\r";
  return port;
}

TEST_F(CheckWordsTest, EachStatusHasALabelAndWhatToTry) {
  const StatusCase cases[] = {
      {report::PortStatus::kAbsent, L"no port", L"kein Anschluss"},
      {report::PortStatus::kBusy, L"in use", L"belegt"},
      {report::PortStatus::kRefused, L"not usable", L"nicht nutzbar"},
      {report::PortStatus::kFound, L"found", L"gefunden"},
  };
  std::set<std::wstring> advice;
  for (const StatusCase& c : cases) {
    const report::PortReport port = PortWith(c.status);
    string_table::Use("en");
    EXPECT_EQ(check_words::StatusLabel(port), c.english_label);
    const std::wstring english = check_words::StatusAdvice(port);
    string_table::Use("de");
    EXPECT_EQ(check_words::StatusLabel(port), c.german_label);
    const std::wstring german = check_words::StatusAdvice(port);
    if (c.status != report::PortStatus::kFound) {
      EXPECT_EQ(english.rfind(L"What to try: ", 0), 0u) << english;
      EXPECT_EQ(german.rfind(L"Was Sie tun können: ", 0), 0u) << german;
    }
    EXPECT_TRUE(advice.insert(english).second) << english;
    EXPECT_NE(english, german);
  }
  // The port's text: what to try first, the engine's account after it.
  report::PortReport busy;
  busy.number = 3;
  busy.name = "COM3";
  busy.status = report::PortStatus::kBusy;
  busy.error = 5;
  busy.restored = true;
  string_table::Use("en");
  const std::wstring pane = check_words::PortPane(busy);
  EXPECT_EQ(pane.rfind(L"What to try: another program has this port open.", 0), 0u) << pane;
  EXPECT_NE(pane.find(L"Technical details, for support:\r\nCOM3  busy\r\n      another program "
                      L"holds the port: error 5"),
            std::wstring::npos)
      << pane;
}

report::ProbeRun FoundOn(std::initializer_list<int> ports) {
  report::ProbeRun run;
  for (int number : ports) {
    report::PortReport port;
    port.number = number;
    port.name = "COM" + std::to_string(number);
    port.status = report::PortStatus::kFound;
    port.record = "\r\nACME V.92 ACME56K\r\n\r\n@@COM" + std::to_string(number) + "\r";
    port.restored = true;
    run.ports.push_back(port);
  }
  return run;
}

// A failed port's words fit what its device did, in both languages.
TEST_F(CheckWordsTest, EachCauseHasALabelAndAdviceThatFitWhatTheDeviceDid) {
  using report::FailureCause;
  const struct {
    FailureCause cause;
    std::string refused;
    const wchar_t* english_label;
    const wchar_t* german_label;
    const wchar_t* english_says;  // a piece of the advice
    const wchar_t* german_says;
  } cases[] = {
      {FailureCause::kSilent, "", L"no answer", L"keine Antwort", L"nothing answers on this port",
       L"antwortet nichts"},
      {FailureCause::kEchoOnly, "", L"echo only", L"nur Echo", L"a loop-back plug or a terminal",
       L"Rückkopplungsstecker"},
      {FailureCause::kNumericResults, "", L"numeric replies", L"Antwort in Ziffern",
       L"send ATV1, then AT&W", L"Senden Sie ATV1"},
      {FailureCause::kNotAModem, "", L"not a modem", L"kein Modem", L"a GPS receiver",
       L"GPS-Empfänger"},
      {FailureCause::kRefusedCommand, "ATI92", L"command refused", L"Befehl abgelehnt",
       L"does not answer the identification query ATI92 that Tavrin uses",
       L"beantwortet die Kennungsabfrage ATI92 nicht"},
      {FailureCause::kRefusedCommand, "AT&F2", L"command refused", L"Befehl abgelehnt",
       L"it refuses AT&F2, with which Tavrin resets it to its factory profile 2",
       L"es lehnt AT&F2 ab, womit Tavrin es auf sein Werksprofil 2 zurücksetzt"},
      {FailureCause::kNoOkEnding, "", L"no OK reply", L"kein OK",
       L"the device answered ATI92 with \"\\r\\nX\\r\\n\", but Tavrin waits for a reply that "
       L"ends in OK",
       L"Das Gerät hat auf ATI92 mit „\\r\\nX\\r\\n“ geantwortet"},
      // An OK came: probing again never helps, the line-end settings do.
      {FailureCause::kOkWithoutLineEnd, "", L"OK without line end", L"OK ohne Zeilenende",
       L"Probing again will not help; the modem's line-end settings will", L"ATS3=13S4=10"},
      {FailureCause::kReplyTooLong, "", L"answer too long", L"Antwort zu lang",
       L"answered ATI92, but its answer is longer than the 999 bytes Tavrin reads",
       L"länger als die 999 Bytes"},
      {FailureCause::kIncomingCall, "", L"call coming in", L"Anruf kommt",
       L"Wait until the line is quiet", L"Warten Sie, bis die Leitung still ist"},
      {FailureCause::kWrongSpeed, "", L"wrong speed", L"falsche Geschwindigkeit",
       L"another speed than the 38400 baud", L"38400 Baud"},
      {FailureCause::kStoppedAnswering, "", L"stopped answering", L"antwortet nicht mehr",
       L"the device answered AT&F2, then nothing at all came back to ATI92",
       L"Das Gerät hat auf AT&F2 geantwortet, dann kam auf ATI92 gar nichts mehr"},
      {FailureCause::kOkThenMore, "", L"more after OK", L"mehr nach OK",
       L"came after the OK, so its reply did not end in OK", L"aber nach dem OK kam"},
      {FailureCause::kZeroByte, "", L"zero byte", L"Null-Byte", L"a zero byte came before the OK",
       L"vor dem OK kam ein Null-Byte"},
      {FailureCause::kAnswersLate, "", L"answers too late", L"antwortet zu spät",
       L"nothing came back within the 5 s Tavrin waits", L"Erneutes Prüfen hilft nicht"},
      {FailureCause::kLowerCaseOk, "", L"ok in lower case", L"ok kleingeschrieben",
       L"Tavrin needs OK in capitals", L"OK in Großbuchstaben"},
      {FailureCause::kOtherLineEnd, "", L"other line end", L"anderes Zeilenende", L"send ATS3=13",
       L"ATS3=13"},
      {FailureCause::kMaybeInACall, "", L"in a call?", L"in Verbindung?",
       L"This may well be your modem, online in a call", L"Beenden Sie die Verbindung"},
  };
  std::set<std::wstring> labels;
  for (const auto& c : cases) {
    report::PortReport port = PortWith(report::PortStatus::kFailed, c.cause, c.refused);
    report::Exchange before;
    before.command = "AT&F2\r";
    before.reply = "\r\nOK\r\n";
    before.ok = before.got_bytes = true;
    port.exchanges.push_back(before);
    report::Exchange last;
    last.command = c.refused.empty() ? "ATI92\r" : c.refused + "\r";
    last.reply = "\r\nX\r\n";
    last.got_bytes = true;
    port.exchanges.push_back(last);
    string_table::Use("en");
    const std::wstring label = check_words::StatusLabel(port);
    EXPECT_EQ(label, c.english_label);
    labels.insert(label);
    const std::wstring english = check_words::StatusAdvice(port);
    EXPECT_NE(english.find(c.english_says), std::wstring::npos)
        << std::string(english.begin(), english.end());
    EXPECT_EQ(check_words::PortPane(port).rfind(english, 0), 0u);
    string_table::Use("de");
    EXPECT_EQ(check_words::StatusLabel(port), c.german_label);
    const std::wstring german = check_words::StatusAdvice(port);
    EXPECT_NE(german.find(c.german_says), std::wstring::npos);
  }
  EXPECT_EQ(labels.size(), 17u);
  // A modem that answered is never said to be silent or no modem.
  string_table::Use("en");
  for (FailureCause cause : {FailureCause::kRefusedCommand, FailureCause::kNumericResults}) {
    const std::wstring advice =
        check_words::StatusAdvice(PortWith(report::PortStatus::kFailed, cause, "ATI92"));
    EXPECT_EQ(advice.find(L"nothing answers"), std::wstring::npos);
    EXPECT_NE(advice.find(L"modem"), std::wstring::npos);
  }
  // Every label in the list, for its column: the four statuses, seventeen
  // causes and a device found but not kept.
  EXPECT_EQ(check_words::EveryStatusLabel().size(), 22u);
  // The echo and the silence may be a modem in quiet mode: the advice says
  // how to bring its answers back.
  for (FailureCause cause : {FailureCause::kEchoOnly, FailureCause::kSilent}) {
    const std::wstring advice =
        check_words::StatusAdvice(PortWith(report::PortStatus::kFailed, cause, ""));
    EXPECT_NE(advice.find(L"quiet mode (ATQ1)"), std::wstring::npos);
    EXPECT_NE(advice.find(L"ATQ0"), std::wstring::npos);
  }
}

// The Device column says what came back in words that fit it: an echo is
// no line break, and a stream caught mid-line shows a whole one.
TEST_F(CheckWordsTest, DeviceColumnShowsWhatCameBackAsItWas) {
  string_table::Use("en");
  report::PortReport loopback =
      PortWith(report::PortStatus::kFailed, report::FailureCause::kEchoOnly);
  report::Exchange echo;
  echo.command = "AT\r";
  echo.reply = "AT\r";
  echo.got_bytes = true;
  loopback.exchanges.push_back(echo);
  EXPECT_EQ(check_words::PortLine(loopback), L"only AT came back");
  report::PortReport gps = PortWith(report::PortStatus::kFailed, report::FailureCause::kNotAModem);
  report::Exchange stream = echo;
  stream.reply = ",W*6A\r\n$GPGGA,123519,4807.038,N\r\n$GP";
  gps.exchanges.push_back(stream);
  EXPECT_EQ(check_words::PortLine(gps), L"no OK after AT (replied $GPGGA,123519,4807.038,N)");
}

// A device's name is its identity: the echo and the result codes a modem
// sends on its own (a call's RING, NO CARRIER) are passed over, in the
// Device column and in the end line.
TEST_F(CheckWordsTest, ADevicesNameIsItsIdentityNotARing) {
  string_table::Use("en");
  const struct {
    const char* record;
    const wchar_t* device;
  } cases[] = {
      {"\r\nRING\r\n\r\nACME V.92 ACME56K\r\n\r\n@@COM7\r", L"ACME V.92 ACME56K"},
      {"ATI92\r\r\nRING\r\n\r\n+CRING: VOICE\r\n\r\nGSM MODULE X\r\n\r\n@@COM7\r", L"GSM MODULE X"},
      {"\r\nNO CARRIER\r\n\r\nZoom 3095\r\n\r\n@@COM7\r", L"Zoom 3095"},
      {"\r\nring\r\n\r\nLower Case Modem\r\n\r\n@@COM7\r", L"Lower Case Modem"},
      // Only a code: it is what there is.
      {"\r\nRING\r\n\r\n@@COM7\r", L"RING"},
      // A name that merely holds the word is a name.
      {"\r\nRINGMASTER 56K\r\n\r\n@@COM7\r", L"RINGMASTER 56K"},
      // The status lines of GSM, 3G and LTE modules, listed and not.
      {"\r\n+CLIP: \"5551234\",129\r\n\r\nGSM MODULE X\r\n\r\n@@COM7\r", L"GSM MODULE X"},
      {"ATI92\r\r\n^RSSI:17\r\n\r\nE173 HSPA\r\n\r\n@@COM7\r", L"E173 HSPA"},
      {"\r\n+CMTI: \"SM\",3\r\n\r\nGSM MODULE X\r\n\r\n@@COM7\r", L"GSM MODULE X"},
      {"\r\n+CREG: 1\r\n\r\n+CEREG: 5\r\nLTE CAT4\r\n\r\n@@COM7\r", L"LTE CAT4"},
      {"\r\nRDY\r\n\r\n+CPIN: READY\r\n\r\nSIM800L\r\n\r\n@@COM7\r", L"SIM800L"},
      {"\r\n^BOOT:1,0,0,4,1\r\n\r\n^MODE:5,4\r\n\r\nK3765\r\n\r\n@@COM7\r", L"K3765"},
      {"\r\n+QIND: \"FOTA\",\"START\"\r\n\r\nEC25\r\n\r\n@@COM7\r", L"EC25"},
      // Not in the table, of the same form: a status line all the same.
      {"\r\n+QGPSURC: \"ON\"\r\n\r\nBG96\r\n\r\n@@COM7\r", L"BG96"},
      // Only the form counts: "+" and a name without a colon is a name.
      {"\r\n+PLUS MODEM 1\r\n\r\n@@COM7\r", L"+PLUS MODEM 1"},
  };
  for (const auto& c : cases) {
    report::ProbeRun run = FoundOn({7});
    run.ports[0].record = c.record;
    EXPECT_EQ(check_words::PortLine(run.ports[0]), c.device) << c.record;
    EXPECT_NE(check_words::DoneLine(run, 14).find(std::wstring(L"Found ") + c.device + L" on COM7"),
              std::wstring::npos)
        << c.record;
  }
}

// Where the end line has no room, the identity gives way in its middle:
// its start and end stay, and so does the port after it.
TEST_F(CheckWordsTest, AnEndLineTooLongShortensTheIdentityNotThePort) {
  string_table::Use("en");
  report::ProbeRun run = FoundOn({2});
  run.ports[0].record =
      "\r\nACME V.92 Data/Fax/Voice External Modem ACME56K Rev.3 Serial\r\n\r\n@@COM2\r";
  EXPECT_EQ(check_words::DoneLine(run, 13),
            L"Done in 13 s. Found ACME V.92 Data/Fax/Voice External Modem ACME56K Rev.3 Serial "
            L"on COM2.");
  EXPECT_EQ(check_words::DoneLine(run, 13, 24),
            L"Done in 13 s. Found ACME V.92 D...v.3 Serial on COM2.");
  // No shorter than a few characters each side.
  EXPECT_NE(check_words::DoneLine(run, 13, 4).find(L"on COM2."), std::wstring::npos);
}

// A device found when the list was already full: a state of its own, which
// the end line does not count as found, and which a lookup names.
TEST_F(CheckWordsTest, AFoundDeviceTheListDidNotKeepIsNoFoundDevice) {
  report::ProbeRun run = FoundOn({1, 2});
  report::PortReport full = PortWith(report::PortStatus::kFound);
  full.record.clear();
  report::Exchange identity;
  identity.command = "ATI92\r";
  identity.reply = "\r\nPlainModem PM3\r\n\r\nOK\r\n";
  identity.ok = identity.got_bytes = true;
  full.exchanges.push_back(identity);
  run.ports.push_back(full);
  string_table::Use("en");
  EXPECT_EQ(check_words::StatusLabel(full), L"found, not kept");
  EXPECT_NE(check_words::StatusAdvice(full).find(L"your program cannot find it on this port"),
            std::wstring::npos);
  EXPECT_EQ(check_words::StatusAdvice(full).find(L"Tavrin finds this device"), std::wstring::npos);
  EXPECT_EQ(check_words::PortLine(full), L"PlainModem PM3 (not stored: the device list is full)");
  EXPECT_EQ(check_words::DoneLine(run, 14),
            L"Done in 14 s. Found ACME V.92 ACME56K on COM1, and one more device.");
  report::LookupAnswer answer;
  answer.pattern = "PM3";
  answer.not_kept_port = 3;
  EXPECT_EQ(check_words::LookupLine(L"*PM3", answer),
            L"FindComDevice(\"*PM3\", 0) answers 0: the device was found on COM3, but not kept: "
            L"the device list was full.");
  string_table::Use("de");
  EXPECT_EQ(check_words::StatusLabel(full), L"gefunden, nicht behalten");
  // Alone, it is no device found at all.
  report::ProbeRun alone;
  alone.ports.push_back(full);
  EXPECT_FALSE(alone.Found());
  string_table::Use("en");
  EXPECT_EQ(check_words::DoneLine(alone, 14).find(L"Found"), std::wstring::npos);
}

// What a device sent is shown as text: UTF-8 where the bytes are valid
// UTF-8, else the ANSI code page; never as byte codes.
TEST_F(CheckWordsTest, DeviceBytesAreShownAsText) {
  const struct {
    const char* bytes;
    std::wstring text;
  } cases[] = {
      {"Modem f\xc3\xbcr B\xc3\xbcro", L"Modem f\u00fcr B\u00fcro"},
      {"\xe2\x82\xac 99", L"\u20ac 99"},
      {"plain ASCII", L"plain ASCII"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_words::DeviceText(c.bytes), c.text) << c.bytes;
  // Four bytes: a character beyond the first plane, as Windows' UTF-16 or
  // the host's UTF-32 hold it.
  const std::wstring emoji = check_words::DeviceText("\xf0\x9f\x93\x9e");
  EXPECT_EQ(emoji.size(), sizeof(wchar_t) == 2 ? 2u : 1u);
  // Not UTF-8 (a Latin-1 byte, an overlong form, a surrogate, cut short):
  // the ANSI code page's, as Widen gives it.
  // "Cr\xe8me": a lead byte followed by a plain letter, not a continuation.
  for (const char* bytes : {"B\xfcro", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "Cr\xe8me 56K"}) {
    EXPECT_EQ(check_words::DeviceText(bytes), check_words::Widen(bytes)) << bytes;
  }
  // In the window, bytes that are no text are described.
  string_table::Use("en");
  report::PortReport port =
      PortWith(report::PortStatus::kFailed, report::FailureCause::kNoOkEnding);
  report::Exchange noise;
  noise.command = "AT\r";
  noise.reply = std::string("\x01\x02\x1b[0m\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e", 15);
  noise.got_bytes = true;
  port.exchanges.push_back(noise);
  EXPECT_EQ(check_words::PortLine(port), L"no OK after AT (replied 12 bytes that are not text)");
  EXPECT_EQ(check_words::StatusAdvice(port).find(L"\\x"), std::wstring::npos);
  port.exchanges[0].reply = "Modem f\xc3\xbcr B\xc3\xbcro\r\n";
  EXPECT_EQ(check_words::PortLine(port), L"no OK after AT (replied Modem f\u00fcr B\u00fcro)");
  // A modem at another speed: none of it is text, whatever letters a code
  // page would make of some bytes.
  port.cause = report::FailureCause::kWrongSpeed;
  port.exchanges[0].reply =
      "\xc9\xca\xc9\x99\xfe"
      "A\x80\x81\xf0\x9e";
  EXPECT_EQ(check_words::PortLine(port), L"no OK after AT (replied 10 bytes that are not text)");
  port.cause = report::FailureCause::kNoOkEnding;
  string_table::Use("de");
  port.exchanges[0].reply = "\x01";
  EXPECT_NE(check_words::StatusAdvice(port).find(L"1 Byte, das kein Text ist"), std::wstring::npos);
}

// The report is in English whatever the window's language: each port's
// label and advice as the window shows them, on a line of their own.
TEST_F(CheckWordsTest, ReportGivesEachPortsWordsInEnglish) {
  string_table::Use("de");
  const report::PortReport port =
      PortWith(report::PortStatus::kFailed, report::FailureCause::kRefusedCommand, "ATI92");
  EXPECT_EQ(check_words::ReportWords(port),
            "Port Check: COM3, command refused. A modem is here and works, but it does not answer "
            "the identification query ATI92 that Tavrin uses. Programs that use Tavrin cannot find "
            "it, and probing again will not change that. Send the report (Copy report or Save "
            "report) to the maker of your program.\n");
  // The window's own words stay German.
  EXPECT_EQ(check_words::StatusLabel(port), L"Befehl abgelehnt");
  EXPECT_EQ(check_words::ReportWords(PortWith(report::PortStatus::kFound))
                .rfind("Port Check: COM3, found. Tavrin finds this device here.", 0),
            0u);
}

// What a refused command line says, before any probe: the file a --save
// named as a device, the port above the range, the argument not
// understood with the usage after it.
TEST_F(CheckWordsTest, ARefusedCommandLineSaysWhatWasWrong) {
  CheckArguments device;
  device.verdict = CheckVerdict::kSaveDevice;
  device.options.save_to = L"COM2:";
  EXPECT_EQ(Narrow(check_words::ArgumentsProblem(device)),
            "COM2: is the name of a device, not of a file: the report was not saved. Give the "
            "name of a file, such as report.txt.");
  CheckArguments empty;
  empty.verdict = CheckVerdict::kSaveEmpty;
  EXPECT_EQ(Narrow(check_words::ArgumentsProblem(empty)),
            "--save needs the name of the file to write the report to.");
  CheckArguments high;
  high.verdict = CheckVerdict::kAboveRange;
  high.above_range_port = 12;
  EXPECT_EQ(Narrow(check_words::ArgumentsProblem(high)).rfind("COM12 is above COM9: ", 0), 0u);
  CheckArguments bad;
  bad.verdict = CheckVerdict::kBad;
  bad.bad_argument = L"--bogus";
  EXPECT_EQ(Narrow(check_words::ArgumentsProblem(bad))
                .rfind("This argument is not understood: --bogus\n\ntavrin-check [--port N]", 0),
            0u);
}

TEST_F(CheckWordsTest, InsertsGoWhereEachLanguagePutsThem) {
  struct Case {
    const char* language;
    report::ProbeRun run;
    const wchar_t* done;
  } cases[] = {
      {"en", FoundOn({2}), L"Done in 23 s. Found ACME V.92 ACME56K on COM2."},
      {"de", FoundOn({2}), L"Fertig nach 23 s. Gefunden: ACME V.92 ACME56K an COM2."},
      {"en", FoundOn({2, 5}),
       L"Done in 23 s. Found ACME V.92 ACME56K on COM2, and one more device."},
      {"de", FoundOn({4, 5, 6}),
       L"Fertig nach 23 s. Gefunden: ACME V.92 ACME56K an COM4 und 2 weitere Geräte."},
      {"en", FoundOn({}), L"Done in 23 s. No device was found: select a port to see why."},
  };
  for (const Case& c : cases) {
    string_table::Use(c.language);
    EXPECT_EQ(check_words::DoneLine(c.run, 23), c.done) << c.language;
  }
  // The range of ports is inserted after the port asked for in English,
  // first to last as the sentence reads.
  string_table::Use("en");
  const std::wstring above = Format(IDS_ABOVE_RANGE, {Number(12), Number(9), Number(1)});
  EXPECT_EQ(above.rfind(L"COM12 is above COM9: Tavrin.dll never probes it. Give the port a number "
                        L"from 1 to 9 in Device Manager",
                        0),
            0u)
      << above;
  string_table::Use("de");
  EXPECT_EQ(Format(IDS_PROBING_STATUS, {Number(4), Number(4), Number(9), Number(6)}),
            L"Prüfe COM4 (4 von 9), 6 s");
}

TEST_F(CheckWordsTest, LookupSaysWhatToAskFor) {
  report::LookupAnswer found;
  found.name = "*ACME56K";
  found.pattern = "ACME56K";
  found.port = 2;
  report::LookupAnswer apart;
  apart.name = "acme56k";
  apart.pattern = "acme56k";
  apart.case_only_text = "ACME56K";
  apart.case_only_port = 2;
  report::LookupAnswer none = apart;
  none.case_only_text.clear();
  none.case_only_port = 0;
  report::LookupAnswer one_port = none;
  one_port.only_port = 5;
  string_table::Use("en");
  EXPECT_EQ(check_words::LookupLine(L"*ACME56K", found),
            L"FindComDevice(\"*ACME56K\", 0) answers 2: your program finds this device on COM2.");
  EXPECT_EQ(check_words::LookupLine(L"acme56k", apart),
            L"FindComDevice(\"acme56k\", 0) answers 0: the name must match letter for letter, and "
            L"the list has \"ACME56K\" on COM2, which differs only in upper and lower case. Ask "
            L"for \"ACME56K\".");
  EXPECT_EQ(
      check_words::LookupLine(L"acme56k", none),
      L"FindComDevice(\"acme56k\", 0) answers 0: \"acme56k\" is not in the text of any device "
      L"found. Try a word that the Device column shows.");
  const std::wstring alone = check_words::LookupLine(L"acme56k", one_port);
  EXPECT_NE(alone.find(L"Only COM5 was probed"), std::wstring::npos) << alone;
  string_table::Use("de");
  EXPECT_EQ(check_words::LookupLine(L"acme56k", apart),
            L"FindComDevice(\"acme56k\", 0) antwortet 0: Der Name muss auch in Groß- und "
            L"Kleinschreibung genau passen, und die Liste enthält „ACME56K“ an COM2. Fragen Sie "
            L"nach „ACME56K“.");
  EXPECT_FALSE(check_words::Text(IDS_LOOKUP_EMPTY).empty());
}

TEST_F(CheckWordsTest, WarningNamesEachProgramOnceAndThePortsAboveTheRange) {
  report::ProbeRun run;
  run.copies.listed = true;
  run.copies.copies = {{"modem-app.exe", 77, "C:\\Apps\\Tavrin.dll"},
                       {"modem-app.exe", 77, "C:\\Apps\\old\\Tavrin.dll"},
                       {"fax.exe", 80, "C:\\Fax\\Tavrin.dll"}};
  run.outside_range = {"COM12"};
  string_table::Use("en");
  const std::wstring text = check_words::WarningText(run);
  EXPECT_EQ(text.rfind(L"Other programs have a Tavrin.dll loaded: modem-app.exe (process 77), "
                       L"fax.exe (process 80). A program started now",
                       0),
            0u)
      << Narrow(text);
  // Words an end user can act on; then the port above the range, with no
  // device found, as what to do.
  EXPECT_NE(text.find(L"tell your program's maker, with the report.\r\n\r\nCOM12 exists on this "
                      L"machine but is never probed: Tavrin looks only at COM1 to COM9. Give the "
                      L"port a free number"),
            std::wstring::npos)
      << Narrow(text);
  EXPECT_EQ(text.find(L"Init"), std::wstring::npos);
  // One program is "a program".
  run.copies.copies.resize(1);
  EXPECT_EQ(check_words::WarningText(run).rfind(
                L"Another program has a Tavrin.dll loaded: modem-app.exe (process 77). ", 0),
            0u);
  // With a device found, the port above is one line of information.
  run = FoundOn({2});
  run.outside_range = {"COM10", "COM12"};
  EXPECT_EQ(check_words::WarningText(run),
            L"COM10, COM12 also exist on this machine; Tavrin never probes ports above COM9.");
  EXPECT_EQ(check_words::WarningText(report::ProbeRun{}), L"");
}

// The end line, the one place a hurried user reads, says what matters.
TEST_F(CheckWordsTest, EndLineNamesWhatMattersMost) {
  string_table::Use("en");
  report::ProbeRun shared = FoundOn({2});
  shared.copies.copies = {{"e2e_client.exe", 12, "C:\\A\\Tavrin.dll"}};
  EXPECT_EQ(check_words::DoneLine(shared, 13),
            L"Done in 13 s. Found ACME V.92 ACME56K on COM2. e2e_client.exe (process 12) has a "
            L"Tavrin.dll loaded: close it before you start your program.");
  shared.copies.copies.push_back({"fax.exe", 14, "C:\\F\\Tavrin.dll"});
  EXPECT_NE(check_words::DoneLine(shared, 13)
                .find(L"e2e_client.exe (process 12), fax.exe (process 14) have a Tavrin.dll "
                      L"loaded: close them"),
            std::wstring::npos);
  // Nothing on COM1 to COM9, and the modem on COM12: the end line says so.
  report::ProbeRun outside;
  outside.outside_range = {"COM12"};
  EXPECT_EQ(check_words::DoneLine(outside, 14),
            L"Done in 14 s. No device on COM1 to COM9, but COM12 exists: give it a free number "
            L"from 1 to 9 in Device Manager, as the note above says.");
  outside.outside_range = {"COM10", "COM12"};
  EXPECT_NE(
      check_words::DoneLine(outside, 14).find(L"but COM10, COM12 exist: give your device's port"),
      std::wstring::npos);
  outside.outside_range = {"COM12"};
  string_table::Use("de");
  EXPECT_EQ(
      check_words::DoneLine(outside, 14)
          .rfind(L"Fertig nach 14 s. Kein Gerät an COM1 bis COM9, aber COM12 ist vorhanden", 0),
      0u);
  // A lookup with no device at all says that, not which column to read.
  string_table::Use("en");
  report::LookupAnswer none;
  none.pattern = "ACME56K";
  EXPECT_EQ(check_words::LookupLine(L"ACME56K", none, true),
            L"FindComDevice(\"ACME56K\", 0) answers 0: no device was found on any port, so no "
            L"name can match.");
}

// A 32-bit Port Check on 64-bit Windows never says no program has a
// Tavrin.dll: it says what it could not see, and which tool can.
// The end line names the port to look at: one of COM1 to COM9 where
// something answered outranks any port above the range.
TEST_F(CheckWordsTest, EndLineSendsTheUserToThePortThatHoldsSomething) {
  string_table::Use("en");
  const auto failed = [](int number, report::FailureCause cause) {
    report::PortReport port =
        PortWith(report::PortStatus::kFailed, cause,
                 cause == report::FailureCause::kRefusedCommand ? "ATI92" : "");
    port.number = number;
    port.name = "COM" + std::to_string(number);
    return port;
  };
  report::PortReport busy = PortWith(report::PortStatus::kBusy);
  busy.number = 6;
  const struct {
    const char* mix;
    std::vector<report::PortReport> ports;
    std::vector<std::string> above;
    const wchar_t* says;
    bool device_manager;  // the advice to renumber the port above
  } cases[] = {
      {"a refused modem and COM10",
       {failed(4, report::FailureCause::kRefusedCommand)},
       {"COM10"},
       L"Done in 23 s. No device was found; COM4: command refused. Select it to see why.",
       false},
      {"an echo and COM10",
       {failed(2, report::FailureCause::kEchoOnly)},
       {"COM10"},
       L"COM2: echo only",
       false},
      {"a port in use and COM10", {busy}, {"COM10"}, L"COM6: in use", false},
      {"two ports that answered",
       {failed(2, report::FailureCause::kNotAModem), failed(5, report::FailureCause::kWrongSpeed)},
       {},
       L"COM2: not a modem, and one more port holds something",
       false},
      {"silence alone and COM10",
       {failed(1, report::FailureCause::kSilent)},
       {"COM10"},
       L"No device on COM1 to COM9, but COM10 exists",
       true},
      {"nothing at all", {}, {}, L"No device was found: select a port to see why.", false},
  };
  for (const auto& c : cases) {
    report::ProbeRun run;
    run.ports = c.ports;
    run.outside_range = c.above;
    const std::wstring line = check_words::DoneLine(run, 23);
    EXPECT_NE(line.find(c.says), std::wstring::npos) << c.mix << ": " << Narrow(line);
    EXPECT_EQ(line.find(L"Device Manager") != std::wstring::npos, c.device_manager) << c.mix;
    // The note above the list asks for the renumbering only as the end
    // line does.
    if (!c.above.empty()) {
      const std::wstring warning = check_words::WarningText(run);
      EXPECT_EQ(warning.find(L"Device Manager") != std::wstring::npos, c.device_manager) << c.mix;
      EXPECT_NE(warning.find(L"COM10"), std::wstring::npos) << c.mix;
    }
  }
  // A found device outranks them all.
  report::ProbeRun found = FoundOn({7});
  found.ports.push_back(failed(4, report::FailureCause::kRefusedCommand));
  EXPECT_NE(check_words::DoneLine(found, 23).find(L"Found ACME V.92 ACME56K on COM7"),
            std::wstring::npos);
}

// An identity is shortened once, in its middle, where the end line has no
// room: its start and the port stay.
TEST_F(CheckWordsTest, AnIdentityOfAnyLengthIsShortenedOnceInTheEndLine) {
  string_table::Use("en");
  for (std::size_t length : {59u, 60u, 61u, 200u}) {
    std::string identity = "ACME V.92 Data/Fax/Voice External Modem ACME56K Serial";
    while (identity.size() < length) identity += static_cast<char>('a' + identity.size() % 26);
    identity.resize(length);
    report::ProbeRun run = FoundOn({2});
    run.ports[0].record = "\r\n" + identity + "\r\n\r\n@@COM2\r";
    const std::wstring line = check_words::DoneLine(run, 13);
    const std::wstring prefix = L"Done in 13 s. Found ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << length;
    const std::wstring port = L" on COM2.";
    ASSERT_EQ(line.substr(line.size() - port.size()), port) << Narrow(line);
    const std::wstring shown =
        line.substr(prefix.size(), line.size() - prefix.size() - port.size());
    EXPECT_EQ(shown.size(), std::min<std::size_t>(length, 60)) << Narrow(line);
    EXPECT_EQ(shown.rfind(L"ACME V.92 Data/Fax/Voice", 0), 0u) << Narrow(line);
    // One mark where it was cut, none where it was not.
    const std::size_t marks = shown.find(L"...") == std::wstring::npos ? 0 : 1;
    EXPECT_EQ(marks, length > 60 ? 1u : 0u) << Narrow(line);
    EXPECT_EQ(shown.find(L"...", shown.find(L"...") + 1), std::wstring::npos) << Narrow(line);
  }
}

// Text stays text: a stray control byte or a terminal's escape sequence is
// left out; only a reply that is mostly not text is described in words.
TEST_F(CheckWordsTest, StrayBytesDoNotHideTheText) {
  string_table::Use("en");
  const struct {
    const char* what;
    std::string record;
    const wchar_t* device;
  } found[] = {
      {"an XON in the identity", "\r\nACME\x11 56K\r\n\r\n@@COM2\r", L"ACME 56K"},
      {"a coloured identity", "\r\n\x1b[1;32mACME 56K\x1b[0m\r\n\r\n@@COM2\r", L"ACME 56K"},
      {"UTF-8 with a stray byte", "\r\nModem f\xc3\xbcr B\xc3\xbcro\x13\r\n\r\n@@COM2\r",
       L"Modem f\u00fcr B\u00fcro"},
  };
  for (const auto& c : found) {
    report::PortReport port = PortWith(report::PortStatus::kFound);
    port.record = c.record;
    EXPECT_EQ(check_words::PortLine(port), c.device) << c.what;
  }
  // A console whose prompt is coloured shows its prompt.
  report::PortReport console =
      PortWith(report::PortStatus::kFailed, report::FailureCause::kMaybeInACall);
  report::Exchange prompt;
  prompt.command = "AT\r";
  prompt.reply = "\x1b[1mcore-switch-07 login:\x1b[0m ";
  prompt.got_bytes = true;
  console.exchanges.push_back(prompt);
  EXPECT_EQ(check_words::PortLine(console), L"no OK after AT (replied core-switch-07 login: )");
  // An OK with an XON after it: the advice names the byte, not "1 byte
  // that is not text".
  report::PortReport xon = PortWith(report::PortStatus::kFailed, report::FailureCause::kOkThenMore);
  xon.after_ok = report::AfterOk::kControlByte;
  xon.after_ok_text = "\x11";
  report::Exchange at = prompt;
  at.reply = "AT\r\r\nOK\r\n\x11";
  xon.exchanges = {at};
  const std::wstring advice = check_words::StatusAdvice(xon);
  EXPECT_NE(advice.find(L"the control byte 0x11 (XON) came after the OK"), std::wstring::npos)
      << Narrow(advice);
  EXPECT_NE(advice.find(L"software flow control"), std::wstring::npos);
  EXPECT_EQ(advice.find(L"not text"), std::wstring::npos);
  // Each kind of what followed gets its own words and what to do.
  const struct {
    report::AfterOk after;
    std::string text;
    const wchar_t* says;
  } kinds[] = {
      {report::AfterOk::kStatusLine, "^RSSI:17", L"the status line \"^RSSI:17\", which the modem"},
      {report::AfterOk::kLineEnd, "", L"another line-end character came after the OK"},
      {report::AfterOk::kText, "xyz", L"the text \"xyz\" came after the OK"},
  };
  for (const auto& k : kinds) {
    xon.after_ok = k.after;
    xon.after_ok_text = k.text;
    EXPECT_NE(check_words::StatusAdvice(xon).find(k.says), std::wstring::npos)
        << Narrow(check_words::StatusAdvice(xon));
  }
  string_table::Use("de");
  xon.after_ok = report::AfterOk::kStatusLine;
  xon.after_ok_text = "^RSSI:17";
  EXPECT_NE(check_words::StatusAdvice(xon).find(L"die Statuszeile „^RSSI:17“"), std::wstring::npos);
}

// An OK that came is said to have come: the Device column names what kept
// it from counting.
TEST_F(CheckWordsTest, DeviceColumnSaysAnOkCame) {
  string_table::Use("en");
  const struct {
    report::FailureCause cause;
    report::AfterOk after;
    std::string text;
    std::string reply;
    const wchar_t* device;
  } cases[] = {
      {report::FailureCause::kOkThenMore, report::AfterOk::kStatusLine, "+CMTI: \"SM\",3",
       "\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n", L"OK to AT, then \"+CMTI: \"SM\",3\""},
      {report::FailureCause::kOkThenMore, report::AfterOk::kControlByte, "\x11", "\r\nOK\r\n\x11",
       L"OK to AT, then the control byte 0x11 (XON)"},
      {report::FailureCause::kOkThenMore, report::AfterOk::kLineEnd, "", "\r\r\nOK\r\r\n",
       L"OK to AT, then another line-end character"},
      {report::FailureCause::kZeroByte, report::AfterOk::kNone, "", std::string("\0\r\nOK\r\n", 7),
       L"OK to AT, after a zero byte"},
      {report::FailureCause::kOkWithoutLineEnd, report::AfterOk::kNone, "", "\r\nOK\r",
       L"OK to AT, without its line end"},
  };
  for (const auto& c : cases) {
    report::PortReport port = PortWith(report::PortStatus::kFailed, c.cause);
    port.after_ok = c.after;
    port.after_ok_text = c.text;
    report::Exchange at;
    at.command = "AT\r";
    at.reply = c.reply;
    at.got_bytes = true;
    port.exchanges = {at};
    EXPECT_EQ(check_words::PortLine(port), c.device);
    EXPECT_EQ(check_words::PortLine(port).find(L"no OK"), std::wstring::npos);
  }
}

// The technical details show what came back as text: UTF-8 decoded, line
// ends named, bytes that are not text in hex beside it, never as escapes.
TEST_F(CheckWordsTest, TechnicalDetailsShowTextAsText) {
  string_table::Use("en");
  EXPECT_EQ(check_words::DetailBytes("ATI92\r\r\nModem f\xc3\xbcr B\xc3\xbcro\r\n\r\nOK\r\n"),
            L"\"ATI92[CR CR LF]Modem f\u00fcr B\u00fcro[CR LF CR LF]OK[CR LF]\"");
  EXPECT_EQ(check_words::DetailBytes("\r\nOK\r\n\x11"),
            L"\"[CR LF]OK[CR LF]\", and bytes that are not text: 11");
  EXPECT_EQ(check_words::DetailBytes("\xa4\x01\x02\x03"), L"4 bytes, mostly not text: a4 01 02 03");
  report::PortReport port = PortWith(report::PortStatus::kFound);
  report::Exchange identity;
  identity.command = "ATI92\r";
  identity.reply = "ATI92\r\r\nModem f\xc3\xbcr B\xc3\xbcro\r\n\r\nOK\r\n";
  identity.ok = identity.got_bytes = true;
  port.exchanges = {identity};
  port.record = "ATI92\r\r\nModem f\xc3\xbcr B\xc3\xbcro\r\n\r\n@@COM3\r";
  const std::wstring pane = check_words::PortPane(port);
  EXPECT_NE(pane.find(L"received \"ATI92[CR CR LF]Modem f\u00fcr B\u00fcro"), std::wstring::npos)
      << Narrow(pane);
  EXPECT_EQ(pane.find(L"\\x"), std::wstring::npos);
  // The report for support keeps the exact bytes.
  EXPECT_NE(report::PortText(port).find("Modem f\\xc3\\xbcr"), std::string::npos);
}

// A found device whose answer was read only up to an "OK" of its own text
// says so, and what was read.
TEST_F(CheckWordsTest, AnIdentityCutAtItsOwnOkIsNamed) {
  string_table::Use("en");
  report::PortReport port = PortWith(report::PortStatus::kFound);
  report::Exchange identity;
  identity.command = "ATI92\r";
  identity.reply = "\r\nOKIF";
  identity.ok = identity.got_bytes = true;
  port.exchanges = {identity};
  port.record = "\r\n@@COM3\r";
  port.cut_at_ok = true;
  EXPECT_EQ(check_words::PortLine(port),
            L"a device with an empty identity (Tavrin stopped reading at \"OKIF\")");
  EXPECT_NE(check_words::StatusAdvice(port).find(L"the answer's own text holds \"OKIF\""),
            std::wstring::npos);
}

// Find names every port the name reaches, each with the index a program
// passes for it.
TEST_F(CheckWordsTest, FindNamesEveryIndex) {
  report::LookupAnswer answer;
  answer.pattern = "ACME56K";
  answer.port = 2;
  string_table::Use("en");
  EXPECT_EQ(check_words::LookupLine(L"*ACME56K", answer, false, {2, 6}),
            L"FindComDevice(\"*ACME56K\", i) finds a device for each index i: COM2 for 0, COM6 "
            L"for 1. Your program passes the index of the one it wants.");
  EXPECT_EQ(check_words::LookupLine(L"*ACME56K", answer, false, {2}),
            L"FindComDevice(\"*ACME56K\", 0) answers 2: your program finds this device on COM2.");
  string_table::Use("de");
  EXPECT_NE(check_words::LookupLine(L"*ACME56K", answer, false, {2, 6}).find(L"COM6 für 1"),
            std::wstring::npos);
}

// A device that answers after Tavrin stopped waiting: when it answered.
TEST_F(CheckWordsTest, ALateAnswerSaysWhenItCame) {
  string_table::Use("en");
  report::PortReport port =
      PortWith(report::PortStatus::kFailed, report::FailureCause::kAnswersLate);
  report::Exchange at;
  at.command = "AT\r";
  port.exchanges = {at};
  port.late_ms = 6540;
  EXPECT_EQ(check_words::PortLine(port),
            L"no answer to AT within 5 s; AT once more was answered after 6.5 s");
  EXPECT_NE(check_words::StatusAdvice(port).find(L"AT sent once more was answered after 6.5 s"),
            std::wstring::npos);
}

TEST_F(CheckWordsTest, A32BitPortCheckSaysWhatItCouldNotSee) {
  report::ProbeRun run;
  run.copies.listed = true;
  run.copies.wow64 = true;
  run.copies.not_looked_into = 3;
  run.copies.sixty_four_bit = 3;
  string_table::Use("en");
  EXPECT_EQ(check_words::WarningText(run),
            L"This 32-bit Port Check cannot look into 64-bit programs, and 3 were not looked into. "
            L"A 64-bit program's Tavrin.dll matters only to 64-bit programs; the 64-bit Port "
            L"Check, in the win64 zip, can look into them.");
  run.copies.sixty_four_bit = 1;
  EXPECT_NE(check_words::WarningText(run).find(L"and 1 was not looked into"), std::wstring::npos);
  run.copies.copies = {{"app32.exe", 22, "C:\\App\\Tavrin.dll"}};
  const std::wstring both = check_words::WarningText(run);
  EXPECT_EQ(both.rfind(L"Another program has a Tavrin.dll loaded: app32.exe (process 22).", 0), 0u);
  EXPECT_NE(both.find(L"\r\n\r\nThis 32-bit Port Check cannot look into 64-bit programs"),
            std::wstring::npos);
  string_table::Use("de");
  EXPECT_NE(check_words::WarningText(run).find(L"1 Programm wurde nicht untersucht"),
            std::wstring::npos);
}

TEST(SupportHeaderTest, OpensTheReportWithWhatSupportAsksFirst) {
  report::SupportInfo info;
  info.tool = "Tavrin Port Check";
  info.program = "tavrin-check.exe";
  info.version = "1.2.3";
  info.year = 2026, info.month = 12, info.day = 4;
  info.hour = 9, info.minute = 5, info.second = 7;
  info.windows_major = 10, info.windows_minor = 0, info.windows_build = 22631;
  info.program_bits = 32;
  info.windows_bits = 64;
  info.command_line = "\"C:\\Tools\\tavrin-check.exe\" --port 2";
  const struct {
    int offset;
    const char* shown;
  } offsets[] = {{60, "UTC+01:00"}, {-210, "UTC-03:30"}, {0, "UTC+00:00"}, {345, "UTC+05:45"}};
  for (const auto& o : offsets) {
    info.utc_offset_minutes = o.offset;
    EXPECT_EQ(report::SupportHeaderText(info),
              std::string("Tavrin Port Check 1.2.3 (tavrin-check.exe), a 32-bit program\n"
                          "Date: 2026-12-04 09:05:07 ") +
                  o.shown +
                  "\nWindows: 10.0 build 22631, 64-bit\n"
                  "Command line: \"C:\\Tools\\tavrin-check.exe\" --port 2\n\n");
  }
}

// GetTimeZoneInformation's biases count UTC minus local time; its answer
// (TIME_ZONE_ID_UNKNOWN 0, _STANDARD 1, _DAYLIGHT 2, _INVALID 0xFFFFFFFF)
// says which of them is in force.
TEST(SupportHeaderTest, UtcOffsetIsTheZonesBiasesTurnedRound) {
  const struct {
    const char* zone;
    long bias, standard, daylight;
    unsigned long answer;
    int offset;
  } cases[] = {
      {"Berlin in winter", -60, 0, -60, 1, 60},
      {"Berlin in summer", -60, 0, -60, 2, 120},
      {"New York in winter", 300, 0, -60, 1, -300},
      {"New York in summer", 300, 0, -60, 2, -240},
      {"Kolkata, no daylight time", -330, 0, 0, 0, 330},
      {"a standard bias of its own", -60, -30, -60, 1, 90},
      {"the call failed", -60, 0, -60, 0xFFFFFFFFul, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        report::UtcOffsetMinutes(c.bias, c.standard, c.daylight, report::ZoneTimeOf(c.answer)),
        c.offset)
        << c.zone;
  }
}

// Whatever the length of what goes in: a path of 5000 characters, a long
// pasted name.
TEST_F(CheckWordsTest, MessagesHoldInsertsOfAnyLength) {
  const std::wstring path = L"C:\\" + std::wstring(5000, L'p') + L".txt";
  for (const char* language : {"en", "de"}) {
    string_table::Use(language);
    const std::wstring saved =
        Format(IDS_SAVE_FAILED, {Words(path), Words(L"Access is denied. (5)")});
    EXPECT_NE(saved.find(path), std::wstring::npos) << language;
    EXPECT_NE(saved.find(L"Access is denied. (5)"), std::wstring::npos) << language;
    EXPECT_EQ(saved.find(L"%1"), std::wstring::npos) << language;
  }
}

TEST_F(CheckWordsTest, LookupOfANameOverTheLengthRuleSaysSo) {
  report::LookupAnswer answer;
  answer.pattern = std::string(250, 'A');
  answer.name = "*" + answer.pattern;
  answer.pattern_too_long = true;
  const std::wstring name = L"*" + std::wstring(250, L'A');
  string_table::Use("en");
  EXPECT_EQ(check_words::LookupLine(name, answer),
            L"FindComDevice(\"" + name +
                L"\", 0) answers 0 without searching: the name is 250 characters long without its "
                L"prefix, and FindComDevice answers 0 for any name of more than 199 characters.");
  string_table::Use("de");
  const std::wstring german = check_words::LookupLine(name, answer);
  EXPECT_NE(german.find(L"250 Zeichen lang"), std::wstring::npos) << german;
  EXPECT_NE(german.find(L"mehr als 199 Zeichen"), std::wstring::npos) << german;
}

// A port whose settings could not be put back says so in its text, with
// what to do, whatever its status; two ports above the range are spoken of
// as more than one.
TEST_F(CheckWordsTest, PortNotPutBackAndPortsAboveTheRangeAreSaidAsTheyAre) {
  string_table::Use("en");
  report::PortReport port = FoundOn({4}).ports[0];
  port.restored = false;
  const std::wstring pane = check_words::PortPane(port);
  EXPECT_NE(pane.find(L"\r\n\r\nWarning: this port's settings could not be put back as they "
                      L"were found. Unplug the device"),
            std::wstring::npos)
      << pane;
  EXPECT_NE(check_words::PortLine(port).find(L"its settings could NOT be put back"),
            std::wstring::npos);
  port.restored = true;
  EXPECT_EQ(check_words::PortPane(port).find(L"Warning"), std::wstring::npos);

  report::ProbeRun run;
  run.outside_range = {"COM10", "COM12"};
  EXPECT_EQ(check_words::WarningText(run).rfind(L"COM10, COM12 exist on this machine but are "
                                                L"never probed",
                                                0),
            0u)
      << check_words::WarningText(run);
  run.outside_range = {"COM12"};
  EXPECT_EQ(check_words::WarningText(run).rfind(L"COM12 exists on this machine but is never", 0),
            0u);
}

}  // namespace
