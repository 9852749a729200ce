#include "tools/probe/probe_tool.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "probe/scan.h"
#include "tools/report/probe_run.h"

namespace probe_tool {

// The console face of the report engine, which makes all the words.
using namespace report;

namespace {

struct Options {
  int only_port = 0;  // 0: all of them
  bool json = false;
  const char* name = nullptr;
  int index = 0;
  std::string problem;  // said before the usage, when there is more to say
  bool help = false;    // --help, -h or /?: the usage, and nothing else
};

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: tavrin-probe [--port N] [--json] [NAME [INDEX]]\n"
               "  Probes COM%d to COM%d exactly as Tavrin.dll does and shows, for each port,\n"
               "  why a device is or is not found: the open, the settings found, every\n"
               "  command with the reply as received, the record stored, the restore.\n"
               "  --port N  probe only COMn, n from %d to %d\n"
               "  --json    one JSON object per line on stdout, nothing else\n"
               "  NAME [INDEX]  also show what FindComDevice(NAME, INDEX) would answer;\n"
               "                INDEX counts occurrences in the device list, from 0\n"
               "exit status: 0 a device was found (with NAME: the lookup answered a port),\n"
               "             1 otherwise, 2 bad arguments, 4 the report could not be written\n",
               kFirstPort, kLastPort, kFirstPort, kLastPort);
}

bool ParseInt(const char* text, long low, long high, int* value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || parsed < low || parsed > high) {
    return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

// Returns false, with what was wrong, for arguments the tool does not take.
bool Parse(int argc, char** argv, Options* options) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
        std::strcmp(argument, "/?") == 0) {
      options->help = true;
      return true;
    }
    if (std::strcmp(argument, "--json") == 0) {
      options->json = true;
    } else if (std::strcmp(argument, "--port") == 0) {
      if (i + 1 >= argc) {
        options->problem = "--port needs a port number";
        return false;
      }
      if (!ParseInt(argv[++i], kFirstPort, INT_MAX, &options->only_port)) {
        options->problem = "--port takes a port number from " + std::to_string(kFirstPort) +
                           " to " + std::to_string(kLastPort) + ", not \"" + argv[i] + "\"";
        return false;
      }
      if (options->only_port > kLastPort) {
        options->problem = AboveRangeText(options->only_port);
        return false;
      }
    } else if (std::strncmp(argument, "--", 2) == 0) {
      options->problem = std::string("no such option: \"") + argument + "\"";
      return false;
    } else if (positional == 0) {
      options->name = argument;
      ++positional;
    } else if (positional == 1) {
      // Not negative: the library answers a negative index with the first
      // device whatever the name, never what a user of this tool means.
      if (!ParseInt(argument, 0, INT_MAX, &options->index)) {
        options->problem =
            std::string("INDEX must be a whole number from 0 to 2147483647, not \"") + argument +
            "\"";
        return false;
      }
      ++positional;
    } else {
      options->problem = std::string("one argument too many: \"") + argument + "\"";
      return false;
    }
  }
  return true;
}

// Writes each port's report as soon as the port is done, and remembers
// whether everything reached its file.
struct Printer {
  std::FILE* out;
  bool json;
  bool failed = false;

  void Write(const std::string& text) {
    if (std::fputs(text.c_str(), out) == EOF || std::fflush(out) != 0) failed = true;
  }
};

void PrintPort(void* context, const PortReport& report) {
  Printer* printer = static_cast<Printer*>(context);
  printer->Write(printer->json ? PortJson(report) : PortText(report));
}

// The status, unless some of the report could not be written to stdout (a
// full disk, a closed pipe): then the caller did not get it. stderr carries
// only what was wrong with the arguments, so a parent that gave the tool no
// stderr still gets the report and its status.
int Finish(int status, const Printer& printer) {
  if (printer.failed || std::fflush(printer.out) != 0 || std::ferror(printer.out)) {
    return kExitOutputFailed;
  }
  return status;
}

}  // namespace

int RunProbe(int argc, char** argv, std::FILE* out, std::FILE* err,
             const report::SupportInfo* about) {
  Options options;
  Printer printer{out, options.json};
  if (!Parse(argc, argv, &options)) {
    std::fprintf(err, "tavrin-probe: %s\n", options.problem.c_str());
    Usage(err);
    return Finish(kExitUsage, printer);
  }
  if (options.help) {
    Usage(out);
    return Finish(kExitFound, printer);
  }
  printer.json = options.json;

  const int first = options.only_port ? options.only_port : kFirstPort;
  const int last = options.only_port ? options.only_port : kLastPort;
  if (about != nullptr) {
    printer.Write(options.json ? SupportHeaderJson(*about) : SupportHeaderText(*about));
  }
  if (!options.json) printer.Write(HeaderText(first, last));
  ProbeObserver observer;
  observer.context = &printer;
  observer.port_done = PrintPort;
  const ProbeRun run = ProbePorts(first, last, observer);

  LookupAnswer answer;
  if (options.name != nullptr) answer = LookUp(run, options.name, options.index);
  const LookupAnswer* lookup = options.name != nullptr ? &answer : nullptr;
  printer.Write(options.json ? TailJson(run, lookup) : TailText(run, lookup));
  if (lookup == nullptr) return Finish(run.Found() ? kExitFound : kExitNotFound, printer);
  return Finish(answer.port > 0 ? kExitFound : kExitNotFound, printer);
}

}  // namespace probe_tool
