/*
 * tavrin-find NAME [INDEX] [--init]
 *
 * Asks Tavrin.dll on which COM port the device NAME is attached and prints
 * it as COMn (exit 0), or says that no device matched, and why that may be
 * (exit 1). --help, -h and /? print the usage (exit 0); bad arguments are
 * named on stderr, with the usage (exit 2); an answer that could not be
 * written to stdout gives exit 4. Uses nothing but the public header and
 * the import library, as any program of a user's would.
 */
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
/* After windows.h, which it needs. */
#include <tlhelp32.h>

#include "tavrin.h"
#include "tools/exit_status.h"

static const DWORD kProgressIntervalMs = 1000;
/* No scan of the library ends sooner: nine ports, a 1.5 s pause each. The
   time is measured from main, which starts a little after the load that
   started the scan (some 40 ms under Wine), on a clock that moves in steps
   of 15.6 ms on Windows: an answer within this bound came without a scan,
   one after it after a whole scan, with a wide margin each way. */
static const DWORD kShortestScanMs = 13500;
static const DWORD kTimerMarginMs = 1000;

struct Query {
  const char* name;
  int index;
  int run_init;
  int init_result;
  DWORD init_done_ms; /* GetTickCount when Init returned */
  int port;
};

static DWORD WINAPI RunQuery(LPVOID parameter) {
  struct Query* query = (struct Query*)parameter;
  if (query->run_init) {
    query->init_result = Init();
    query->init_done_ms = GetTickCount();
  }
  query->port = FindComDevice(query->name, query->index);
  return 0;
}

/* The file name, in any letter case: Windows' file names ignore it. */
static int IsTavrinDll(const char* module) {
  const char* expected = "tavrin.dll";
  for (; *module != '\0' && *expected != '\0'; ++module, ++expected) {
    if (tolower((unsigned char)*module) != *expected) return 0;
  }
  return *module == '\0' && *expected == '\0';
}

/* Names, on stderr, the other running programs that have a Tavrin.dll
   loaded: a program started while one of them runs shares that program's
   scan, and has none of its own. */
static void NameProgramsWithTavrin(void) {
  const DWORD own = GetCurrentProcessId();
  PROCESSENTRY32 process;
  HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  int named = 0;
  BOOL more;
  if (processes == INVALID_HANDLE_VALUE) return;
  process.dwSize = sizeof process;
  for (more = Process32First(processes, &process); more;
       more = Process32Next(processes, &process)) {
    HANDLE modules;
    MODULEENTRY32 module;
    BOOL more_modules;
    if (process.th32ProcessID == 0 || process.th32ProcessID == own) continue;
    modules =
        CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process.th32ProcessID);
    if (modules == INVALID_HANDLE_VALUE) continue;
    module.dwSize = sizeof module;
    for (more_modules = Module32First(modules, &module); more_modules;
         more_modules = Module32Next(modules, &module)) {
      if (!IsTavrinDll(module.szModule)) continue;
      if (!named) fputs("  Running programs that have a Tavrin.dll loaded:\n", stderr);
      fprintf(stderr, "    %s (process %lu): %s\n", process.szExeFile,
              (unsigned long)process.th32ProcessID, module.szExePath);
      named = 1;
    }
    CloseHandle(modules);
  }
  CloseHandle(processes);
  if (named) {
    fputs(
        "  A program that loads the same file while one of these runs shares its\n"
        "  scan. Close these programs and start yours again, or ask its maker to\n"
        "  call Init.\n",
        stderr);
  }
}

static void PrintUsage(FILE* to) {
  fputs(
      "usage: tavrin-find NAME [INDEX] [--init]\n"
      "  Prints the COM port that FindComDevice(NAME, INDEX) answers: the port of\n"
      "  the INDEX-th (default 0, the first) occurrence of NAME in the text of all\n"
      "  the devices found (also accepted: *NAME, PREFIX\\NAME). INDEX counts\n"
      "  occurrences, not devices, and must not be negative.\n"
      "  --init  scan the ports again in this process before asking\n"
      "exit status: 0 found, 1 no device matched, 2 bad arguments,\n"
      "             4 the answer could not be written to stdout\n",
      to);
}

/* Says what was wrong with the arguments, then how they go. */
static int Usage(const char* problem, const char* argument) {
  fprintf(stderr, "tavrin-find: %s%s%s%s\n", problem, argument ? " \"" : "",
          argument ? argument : "", argument ? "\"" : "");
  PrintUsage(stderr);
  return kExitUsage;
}

/* The status, unless the answer could not all be written: a script reading
   "COM5" from a full disk must not take the answer as given. stderr carries
   only progress and explanations; a parent that gave the tool none (one
   that captures stdout alone) still gets the answer and its status. */
static int Finish(int status) {
  if (fflush(stdout) != 0 || ferror(stdout)) return kExitOutputFailed;
  return status;
}

static int ParseIndex(const char* text, int* index) {
  char* end = NULL;
  long value;
  errno = 0;
  value = strtol(text, &end, 10);
  /* The library answers a negative index with the first device whatever the
     name: never what a user of this tool means. */
  if (end == text || *end != '\0' || errno == ERANGE || value < 0 || value > INT_MAX) {
    return 0;
  }
  *index = (int)value;
  return 1;
}

/* Runs the query on a thread of its own so that the user hears, while the
   library's scan takes its 13.5 s or more, that something is going on: a
   counter on a console, one line each at the start and end of the wait when
   stderr goes to a file or pipe. */
static void RunWithProgress(struct Query* query) {
  DWORD started = GetTickCount();
  DWORD console_mode;
  const int on_console = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &console_mode);
  int waited = 0;
  HANDLE worker = CreateThread(NULL, 0, RunQuery, query, 0, NULL);
  if (worker == NULL) {
    RunQuery(query);
    return;
  }
  while (WaitForSingleObject(worker, kProgressIntervalMs) == WAIT_TIMEOUT) {
    const unsigned long seconds = (GetTickCount() - started) / 1000;
    if (on_console) {
      fprintf(stderr, "\rwaiting for the port scan: %lu s", seconds);
    } else if (!waited) {
      fputs("waiting for the port scan to finish\n", stderr);
    }
    fflush(stderr);
    waited = 1;
  }
  if (waited && on_console) fputc('\n', stderr);
  if (waited && !on_console) {
    fprintf(stderr, "the scan finished after %lu s\n",
            (unsigned long)((GetTickCount() - started) / 1000));
  }
  CloseHandle(worker);
}

int main(int argc, char** argv) {
  /* The DLL was loaded, and its scan started, just before main. */
  const DWORD loaded_ms = GetTickCount();
  struct Query query = {NULL, 0, 0, 0, 0, 0};
  int positional = 0;
  int i;
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0 ||
        strcmp(argv[i], "/?") == 0) {
      PrintUsage(stdout);
      return Finish(kExitFound);
    }
    if (strcmp(argv[i], "--init") == 0) {
      query.run_init = 1;
    } else if (strncmp(argv[i], "--", 2) == 0) {
      return Finish(Usage("no such option:", argv[i]));
    } else if (positional == 0) {
      query.name = argv[i];
      ++positional;
    } else if (positional == 1) {
      if (!ParseIndex(argv[i], &query.index)) {
        return Finish(Usage("INDEX must be a whole number from 0 to 2147483647, not", argv[i]));
      }
      ++positional;
    } else {
      return Finish(Usage("one argument too many:", argv[i]));
    }
  }
  if (query.name == NULL) return Finish(Usage("no NAME given", NULL));
  if (query.name[0] == '\0') return Finish(Usage("NAME is empty", NULL));

  RunWithProgress(&query);
  if (query.port == 0) {
    fprintf(stderr, "no device matched \"%s\" at index %d\n", query.name, query.index);
    if (!query.run_init && GetTickCount() - loaded_ms < kShortestScanMs - kTimerMarginMs) {
      /* Answered before any scan could have ended: the load started none. */
      fputs(
          "  This answer came at once: this process has no scan of its own, because\n"
          "  another program had this Tavrin.dll file loaded when this one loaded it.\n"
          "  Try again with --init, which scans in this process.\n",
          stderr);
      NameProgramsWithTavrin();
    } else if (query.run_init && query.init_result == 1 &&
               query.init_done_ms - loaded_ms < kShortestScanMs - kTimerMarginMs) {
      /* Init did nothing, and no load-time scan ran before it either. */
      fputs(
          "  Init answered 1: another program had already called Init of this\n"
          "  Tavrin.dll file, so this process has no device list of its own, and\n"
          "  --init cannot change that while that file stays loaded anywhere.\n",
          stderr);
      NameProgramsWithTavrin();
    }
    fputs("  tavrin-probe shows, port by port, why a device is or is not found.\n", stderr);
    return Finish(kExitNotFound);
  }
  printf("COM%d\n", query.port);
  return Finish(kExitFound);
}
