/*
 * tavrin-find NAME [INDEX] [--init]
 *
 * Asks Tavrin.dll on which COM port the device NAME is attached and prints
 * it as COMn (exit 0), or says that no device matched (exit 1). Bad
 * arguments print the usage (exit 2). Uses nothing but the public header and
 * the import library, as any program of a user's would.
 */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavrin.h"

enum { kExitFound = 0, kExitNoMatch = 1, kExitUsage = 2 };
static const DWORD kProgressIntervalMs = 1000;

struct Query {
  const char* name;
  int index;
  int run_init;
  int port;
};

static DWORD WINAPI RunQuery(LPVOID parameter) {
  struct Query* query = (struct Query*)parameter;
  if (query->run_init) Init();
  query->port = FindComDevice(query->name, query->index);
  return 0;
}

static int Usage(void) {
  fputs(
      "usage: tavrin-find NAME [INDEX] [--init]\n"
      "  Prints the COM port of the INDEX-th (default 0, the first) device whose\n"
      "  identification contains NAME (also accepted: *NAME, PREFIX\\NAME).\n"
      "  --init  scan the ports again in this process before asking\n"
      "exit status: 0 found, 1 no device matched, 2 bad arguments\n",
      stderr);
  return kExitUsage;
}

static int ParseIndex(const char* text, int* index) {
  char* end = NULL;
  long value;
  errno = 0;
  value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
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
    fprintf(stderr, "the scan finished after %lu s\n", (GetTickCount() - started) / 1000);
  }
  CloseHandle(worker);
}

int main(int argc, char** argv) {
  struct Query query = {NULL, 0, 0, 0};
  int positional = 0;
  int i;
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--init") == 0) {
      query.run_init = 1;
    } else if (strncmp(argv[i], "--", 2) == 0 || strcmp(argv[i], "-h") == 0) {
      return Usage(); /* --help, and any option this tool does not have */
    } else if (positional == 0) {
      query.name = argv[i];
      ++positional;
    } else if (positional == 1 && ParseIndex(argv[i], &query.index)) {
      ++positional;
    } else {
      return Usage();
    }
  }
  if (query.name == NULL) return Usage();

  RunWithProgress(&query);
  if (query.port == 0) {
    fprintf(stderr, "no device matched %s\n", query.name);
    return kExitNoMatch;
  }
  printf("COM%d\n", query.port);
  return kExitFound;
}
