/*
 * The exit statuses of the three tools, tavrin-find, tavrin-probe and
 * Tavrin Port Check (with --exit), which scripts and support tools test.
 * Plain C: tavrin-find is a C program.
 */
#ifndef TAVRIN_TOOLS_EXIT_STATUS_H
#define TAVRIN_TOOLS_EXIT_STATUS_H

enum ToolExitStatus {
  /* A device was found; with a name, the lookup answered a port. */
  kExitFound = 0,
  /* No device was found, or the name matched none. */
  kExitNotFound = 1,
  /* Bad arguments; for Port Check also a report that could not be saved. */
  kExitUsage = 2,
  kExitSaveFailed = 2,
  /* Port Check could not make its window. */
  kExitNoWindow = 3,
  /* What the tool had to say could not all be written to stdout (a full
     disk, a closed pipe): its answer did not reach the caller. A failed
     write to stderr alone changes no status: the answer itself arrived. */
  kExitOutputFailed = 4
};

/* A probe stopped where it stood by Ctrl+C, Ctrl+Break, a closed console,
   logoff or shutdown, its port put back: the status Windows gives a console
   program ended by Ctrl+C (STATUS_CONTROL_C_EXIT), which no enumerator can
   hold. */
#define TAVRIN_EXIT_STOPPED 0xC000013Au

#endif
