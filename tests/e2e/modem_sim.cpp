// modem_sim: serial devices on Linux pseudo-terminals, for running the real
// DLL under Wine.
//
//   modem_sim --ports FILE --log FILE [--max-seconds N] PORT=KIND[,OPTION...]...
//
// KIND is one of
//   modem:IDENTITY    answers OK to "AT" and "AT&F2", IDENTITY then OK to "ATI92"
//   error:IDENTITY    answers OK to "AT", ERROR to "AT&F2", like a modem to "ATI92"
//   silent            never answers
//   lower:IDENTITY    a modem that answers "ok" in lower case
//   long              a modem whose identification is 1200 bytes long
//   noid:IDENTITY     a modem without the identification query: ERROR to "ATI92"
//   numeric:IDENTITY  a modem set to numeric result codes (ATV0): "0\r" for OK
//   loopback          a loop-back plug: every byte sent comes back, nothing else
//   nmea              a GPS receiver: NMEA sentences four times a second, whatever is sent
//   okcr:IDENTITY     a modem whose OK ends in a carriage return alone ("OK\r")
//   bareok:IDENTITY   a modem whose OK has no line end at all
//   huge:IDENTITY     a modem whose identification is 3000 bytes long, IDENTITY first
//   ringbefore:ID     a modem that sends RING before each answer: a call coming in
//   ringafter:ID      a modem that sends RING right after its answer to ATI92
//   wrongspeed        a modem at another speed: mostly bytes above 0x7F, a few letters
//   vanish:IDENTITY   a modem that answers AT, then nothing more: unplugged
//   quiet             a modem in quiet mode (ATQ1): no result codes (with echo, only its echo)
//   statusbefore:ID   a GSM modem that sends ^RSSI:17 just before its answer to "ATI92"
//   statusafter:ID    a GSM modem that sends +CMTI: "SM",3 right after each OK
//   extraend:ID       a modem whose OK ends in a third line-end character ("OK\r\r\n")
//   xonafter:ID       a modem that sends an XON byte after each OK
//   zerobefore:ID     a modem that sends a zero byte before each OK
//   xonid:ID          a modem whose identity holds an XON byte before its text
//   colourid:ID       a modem whose identity comes in an ANSI colour
//   incall            a modem online in a call: the far end echoes and asks for a login
//   console           a console whose login prompt is in bold
//   late:ID           a modem that answers each command 6.5 s late: waking slowly
//   s3lf:ID           a modem whose S3 is 10: a command ends in a line feed, so do answers
//   okfirst:ID        a modem whose identity begins with OK ("OKIFAX ..."), sent slowly
//   gps4800           a GPS receiver at 4800 baud as 38400 reads it: garbled bytes, on its own
// OPTION is "echo" (every command is sent back first), "delay=MS" (before
// each reply) or "gap=MS" (between the bytes of a reply: a trickle).
//
// Once every pty is ready, FILE gets a line "PORT PATH" per port. The log
// has a line per event, times in milliseconds since start:
//   rx PORT FIRST_MS END_MS COMMAND SETTINGS   a command, with the line settings then
//   tx PORT END_MS                             the last byte of a reply was written
//   partial PORT BYTES                         at exit, bytes received after the last command
//   final PORT SETTINGS                        at exit, after the client closed the port
// SETTINGS are what the pty shows: "baud=N stop=1|2 crtscts=0|1". Linux keeps
// a pty at 8 data bits and no parity whatever is asked, so those are not shown.
//
// Each pty starts at 9600 baud, 2 stop bits and no flow control: different
// from the probe's settings in everything a pty can show.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Output {
  char byte;
  long long due_ms;
  bool ends_reply;
};

struct SimPort {
  int number = 0;
  std::string kind;
  std::string identity;
  bool echo = false;
  long long delay_ms = 0;
  long long gap_ms = 0;
  int master = -1;
  int slave = -1;  // held open so the pty and its settings outlive each client
  std::string path;
  std::string command;
  long long command_first_ms = 0;
  std::deque<Output> pending;
  long long next_sentence_ms = 0;  // nmea, gps4800: when it next talks on its own
};

volatile sig_atomic_t stop_requested = 0;
const auto start_time = std::chrono::steady_clock::now();
FILE* log_file = nullptr;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_time)
      .count();
}

// What --help prints: every kind of device, one line each, and the options.
constexpr const char* kUsage =
    "usage: modem_sim --ports FILE --log FILE [--max-seconds N] PORT=KIND[,OPTION...]...\n"
    "  Serves each PORT (1 to 99) on a pseudo-terminal; FILE gets a line \"PORT PATH\" each.\n"
    "kinds:\n"
    "  modem:IDENTITY  a modem: OK to AT and AT&F2, then IDENTITY and OK to ATI92\n"
    "  error[:ID]      OK to AT, ERROR to AT&F2: a modem without factory profile 2\n"
    "  silent          never answers: a port with nothing attached\n"
    "  lower:IDENTITY  a modem that answers \"ok\" in lower case\n"
    "  long            a modem whose identification is 1200 bytes long\n"
    "  noid:IDENTITY   a modem without ATI92: OK to AT and AT&F2, ERROR to ATI92\n"
    "  numeric:ID      a modem set to numeric result codes (ATV0): 0 for OK, 4 for ERROR\n"
    "  loopback        a loop-back plug: every command comes back, and nothing else\n"
    "  nmea            a GPS receiver: NMEA sentences four times a second, whatever is sent\n"
    "  okcr:IDENTITY   a modem whose OK ends in a carriage return alone\n"
    "  bareok:IDENTITY a modem whose OK has no line end at all\n"
    "  huge:IDENTITY   a modem whose identification is 3000 bytes long, IDENTITY first\n"
    "  ringbefore:ID   a modem that sends RING before each answer: a call coming in\n"
    "  ringafter:ID    a modem that sends RING right after its answer to ATI92\n"
    "  wrongspeed      a modem at another speed: mostly bytes above 0x7F, a few letters\n"
    "  vanish:ID       a modem that answers AT, then nothing more: unplugged\n"
    "  quiet           a modem in quiet mode (ATQ1): no result codes; with echo, only its echo\n"
    "  statusbefore:ID a GSM modem that sends ^RSSI:17 just before its answer to ATI92\n"
    "  statusafter:ID  a GSM modem that sends +CMTI: \"SM\",3 right after each OK\n"
    "  extraend:ID     a modem whose OK ends in a third line-end character (OK CR CR LF)\n"
    "  xonafter:ID     a modem that sends an XON byte after each OK\n"
    "  zerobefore:ID   a modem that sends a zero byte before each OK\n"
    "  xonid:ID        a modem whose identity holds an XON byte before its text\n"
    "  colourid:ID     a modem whose identity comes in an ANSI colour\n"
    "  incall          a modem online in a call: the far end echoes and asks for a login\n"
    "  console         a console whose login prompt is in bold\n"
    "  late:ID         a modem that answers each command 6.5 s late: waking slowly\n"
    "  s3lf:ID         a modem whose S3 is 10: commands end in a line feed, answers too\n"
    "  okfirst:ID      a modem whose identity begins with OK (OKIFAX ...), sent slowly\n"
    "  gps4800         a GPS receiver at 4800 baud as 38400 reads it: garbled bytes, on its own\n"
    "options:\n"
    "  echo            every command is sent back before its reply\n"
    "  delay=MS        wait MS milliseconds before each reply\n"
    "  gap=MS          MS milliseconds between the bytes of a reply: a trickle\n";

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "modem_sim: %s\n", message.c_str());
  std::exit(2);
}

long SpeedOf(speed_t speed) {
  switch (speed) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return -static_cast<long>(speed);
  }
}

std::string Settings(const SimPort& port) {
  termios t{};
  // On a pty master, the termios calls act on the slave side's settings.
  if (tcgetattr(port.master, &t) != 0) return "unreadable";
  char text[96];
  std::snprintf(text, sizeof text, "baud=%ld stop=%d crtscts=%d", SpeedOf(cfgetospeed(&t)),
                (t.c_cflag & CSTOPB) ? 2 : 1, (t.c_cflag & CRTSCTS) ? 1 : 0);
  return text;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7f || c == ' ' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "\\x" : out;
}

void Log(const std::string& line) {
  std::fprintf(log_file, "%s\n", line.c_str());
  std::fflush(log_file);
}

SimPort ParseDevice(const std::string& description) {
  SimPort port;
  const std::size_t equals = description.find('=');
  if (equals == std::string::npos) Die("bad device " + description);
  port.number = std::atoi(description.substr(0, equals).c_str());
  // Above 9 too: a port the library must never open, mapped by the prefix.
  if (port.number < 1 || port.number > 99) Die("port must be 1 to 99: " + description);
  std::vector<std::string> parts;
  std::string rest = description.substr(equals + 1);
  for (std::size_t comma; (comma = rest.find(',')) != std::string::npos;) {
    parts.push_back(rest.substr(0, comma));
    rest = rest.substr(comma + 1);
  }
  parts.push_back(rest);
  const std::size_t colon = parts[0].find(':');
  port.kind = parts[0].substr(0, colon);
  if (colon != std::string::npos) port.identity = parts[0].substr(colon + 1);
  static const char* const kKinds[] = {
      "modem",       "error",     "silent",     "lower",      "long",    "noid",
      "numeric",     "loopback",  "nmea",       "okcr",       "bareok",  "huge",
      "ringbefore",  "ringafter", "wrongspeed", "vanish",     "quiet",   "statusbefore",
      "statusafter", "extraend",  "xonafter",   "zerobefore", "xonid",   "colourid",
      "incall",      "console",   "late",       "s3lf",       "okfirst", "gps4800"};
  if (std::find(std::begin(kKinds), std::end(kKinds), port.kind) == std::end(kKinds)) {
    Die("unknown kind " + port.kind + " (--help lists them)");
  }
  // A loop-back plug sends back each command, and that is all.
  if (port.kind == "loopback" || port.kind == "incall" || port.kind == "s3lf") port.echo = true;
  // Waking from power saving takes longer than the library's 5 s read.
  if (port.kind == "late") port.delay_ms = 6500;
  // A trickle slow enough that the library's read ends at the identity's
  // own "OK" and the two letters after it.
  if (port.kind == "okfirst") port.gap_ms = 20;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "echo") {
      port.echo = true;
    } else if (parts[i].rfind("delay=", 0) == 0) {
      port.delay_ms = std::atoll(parts[i].c_str() + 6);
    } else if (parts[i].rfind("gap=", 0) == 0) {
      port.gap_ms = std::atoll(parts[i].c_str() + 4);
    } else {
      Die("unknown option " + parts[i]);
    }
  }
  return port;
}

void OpenPty(SimPort* port) {
  port->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (port->master < 0 || grantpt(port->master) != 0 || unlockpt(port->master) != 0) {
    Die("cannot create a pty");
  }
  port->path = ptsname(port->master);
  port->slave = open(port->path.c_str(), O_RDWR | O_NOCTTY);
  if (port->slave < 0) Die("cannot open " + port->path);
  termios t{};
  tcgetattr(port->slave, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  t.c_cflag |= CSTOPB;
  t.c_cflag &= ~CRTSCTS;
  if (tcsetattr(port->slave, TCSANOW, &t) != 0) Die("cannot set up " + port->path);
  fcntl(port->master, F_SETFL, fcntl(port->master, F_GETFL) | O_NONBLOCK);
}

// What a modem at another speed makes of "\r\nOK\r\n": framing errors,
// bytes above 0x7F, a letter now and then.
const char* const kWrongSpeedReply =
    "\xc9\xca\xc9\x99\xfe"
    "A\x80\x81\xf0\x9e";

std::string ReplyTo(const SimPort& port, const std::string& command) {
  if (port.kind == "silent" || port.kind == "loopback" || port.kind == "nmea" ||
      port.kind == "quiet" || port.kind == "gps4800") {
    return "";
  }
  if (port.kind == "incall") return "\r\nlogin: ";
  if (port.kind == "console") return "\r\n\x1b[1mcore-switch-07 login:\x1b[0m ";
  if (port.kind == "s3lf") {
    // S3 and S4 are both a line feed: V.250 frames a result in S3 S4.
    if (command == "AT" || command == "AT&F2") return "\n\nOK\n\n";
    if (command == "ATI92") return "\n\n" + port.identity + "\n\n\n\nOK\n\n";
    return "\n\nERROR\n\n";
  }
  if (port.kind == "wrongspeed") return kWrongSpeedReply;
  if (port.kind == "vanish" && command != "AT") return "";
  // Numeric result codes end in a carriage return alone (ATV0).
  const bool numeric = port.kind == "numeric";
  std::string ok = numeric ? "0\r" : port.kind == "lower" ? "\r\nok\r\n" : "\r\nOK\r\n";
  if (port.kind == "okcr") ok = "\r\nOK\r";
  if (port.kind == "bareok") ok = "\r\nOK";
  if (port.kind == "extraend") ok = "\r\r\nOK\r\r\n";
  if (port.kind == "statusafter") ok += "\r\n+CMTI: \"SM\",3\r\n";
  if (port.kind == "xonafter") ok += "\x11";
  if (port.kind == "zerobefore") ok = std::string(1, '\0') + ok;
  const std::string error = numeric ? "4\r" : "\r\nERROR\r\n";
  std::string ring = port.kind == "ringbefore" ? "\r\nRING\r\n" : "";
  if (command == "AT") return ring + ok;
  if (command == "AT&F2") return ring + (port.kind == "error" ? error : ok);
  if (command == "ATI92") {
    if (port.kind == "noid") return error;
    std::string identity = port.kind == "long" ? std::string(1200, 'L') : port.identity;
    if (port.kind == "huge") identity += std::string(3000, 'L');
    if (port.kind == "xonid") identity = "\x11" + identity;
    if (port.kind == "colourid") identity = "\x1b[1;32m" + identity + "\x1b[0m";
    if (port.kind == "statusbefore") ring = "\r\n^RSSI:17\r\n";
    const std::string after = port.kind == "ringafter" ? "\r\nRING\r\n" : "";
    return ring + "\r\n" + identity + "\r\n" + ok + after;
  }
  return error;
}

// What a GPS receiver sends on its own, a pair of sentences at a time.
constexpr long long kSentenceIntervalMs = 250;
// 4800 baud sends a character every 2 ms; a GPS receiver's sentences fill
// about a quarter of each second.
constexpr long long kGarbleIntervalMs = 12;
constexpr std::size_t kMostUnread = 64;
const char* const kSentences =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

void Queue(SimPort* port, const std::string& text, long long first_ms, long long gap_ms,
           bool is_reply) {
  long long due = first_ms;
  if (!port->pending.empty()) due = std::max(due, port->pending.back().due_ms);
  for (std::size_t i = 0; i < text.size(); ++i) {
    port->pending.push_back({text[i], due, is_reply && i + 1 == text.size()});
    due += gap_ms;
  }
}

void Receive(SimPort* port) {
  char buffer[256];
  for (;;) {
    const ssize_t got = read(port->master, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      if (port->command.empty()) port->command_first_ms = NowMs();
      // S3, the character that ends a command: a line feed where it was
      // changed to one, and the carriage return before it is then just a
      // character of a command line that never ended.
      const char end = port->kind == "s3lf" ? '\n' : '\r';
      if (buffer[i] != end) {
        port->command += buffer[i];
        if (port->echo && port->kind == "s3lf")
          Queue(port, std::string(1, buffer[i]), NowMs(), 0, false);
        continue;
      }
      if (port->kind == "s3lf") {
        // A fresh command line starts after the last unended one.
        const std::size_t cr = port->command.rfind('\r');
        if (cr != std::string::npos) port->command.erase(0, cr + 1);
      }
      const long long now = NowMs();
      Log("rx " + std::to_string(port->number) + " " + std::to_string(port->command_first_ms) +
          " " + std::to_string(now) + " " + Printable(port->command) + " " + Settings(*port));
      if (port->echo)
        Queue(port, port->kind == "s3lf" ? "\n" : port->command + "\r", now, 0, false);
      Queue(port, ReplyTo(*port, port->command), now + port->delay_ms, port->gap_ms, true);
      port->command.clear();
    }
  }
}

void Send(SimPort* port) {
  const long long now = NowMs();
  while (!port->pending.empty() && port->pending.front().due_ms <= now) {
    const Output out = port->pending.front();
    if (write(port->master, &out.byte, 1) != 1) return;  // full: try again next round
    port->pending.pop_front();
    if (out.ends_reply) Log("tx " + std::to_string(port->number) + " " + std::to_string(NowMs()));
  }
}

void RequestStop(int) {
  stop_requested = 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ports_file;
  std::string log_path;
  long long max_ms = 600000;
  std::vector<SimPort> ports;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--ports" && i + 1 < argc) {
      ports_file = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else if (arg == "--max-seconds" && i + 1 < argc) {
      max_ms = std::atoll(argv[++i]) * 1000;
    } else if (arg.rfind("--", 0) == 0) {
      Die("unknown option " + arg + " (--help lists them)");
    } else {
      ports.push_back(ParseDevice(arg));
    }
  }
  if (ports_file.empty() || log_path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  log_file = std::fopen(log_path.c_str(), "w");
  if (log_file == nullptr) Die("cannot write " + log_path);
  signal(SIGTERM, RequestStop);
  signal(SIGINT, RequestStop);

  std::string listing;
  for (SimPort& port : ports) {
    OpenPty(&port);
    listing += std::to_string(port.number) + " " + port.path + "\n";
  }
  const std::string temporary = ports_file + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) Die("cannot write " + temporary);
  std::fputs(listing.c_str(), out);
  std::fclose(out);
  std::rename(temporary.c_str(), ports_file.c_str());  // appears whole or not at all

  std::vector<pollfd> watched(ports.size());
  while (!stop_requested && NowMs() < max_ms) {
    int timeout_ms = 50;
    for (std::size_t i = 0; i < ports.size(); ++i) {
      watched[i] = {ports[i].master, POLLIN, 0};
      if (!ports[i].pending.empty()) {
        const long long wait = ports[i].pending.front().due_ms - NowMs();
        timeout_ms = static_cast<int>(std::max(0LL, std::min<long long>(timeout_ms, wait)));
      }
    }
    poll(watched.data(), watched.size(), timeout_ms);
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (watched[i].revents & POLLIN) Receive(&ports[i]);
      SimPort& port = ports[i];
      // Bytes no client asked for; they are not a reply to anything.
      if (port.kind == "nmea" && NowMs() >= port.next_sentence_ms) {
        Queue(&port, kSentences, NowMs(), 0, false);
        port.next_sentence_ms = NowMs() + kSentenceIntervalMs;
      }
      // NMEA at 4800 baud read at 38400: each character becomes a byte
      // or so of garble, with framing errors a pty cannot show.
      if (port.kind == "gps4800") {
        // As many bytes as came due since the last round: the loop may
        // sleep longer than one byte's time.
        static const char kGarble[] = {'\x80', '\xf8', '\xe0', '\xfe', '\xc0', '\xf0'};
        if (port.next_sentence_ms < NowMs() - 1000) port.next_sentence_ms = NowMs();
        for (; port.next_sentence_ms <= NowMs(); port.next_sentence_ms += kGarbleIntervalMs) {
          // Nobody reading: a real line loses them.
          if (port.pending.size() >= kMostUnread) continue;
          Queue(&port, std::string(1, kGarble[port.next_sentence_ms % sizeof kGarble]), NowMs(), 0,
                false);
        }
      }
      Send(&port);
    }
  }
  for (const SimPort& port : ports)
    Log("final " + std::to_string(port.number) + " " + Settings(port));
  return 0;
}
