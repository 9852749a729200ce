// The port a scan of this process is probing right now, with what it found
// there, so that a process that ends mid-scan can still put the port back.
//
// At process exit Windows kills every other thread wherever it stands, the
// scan thread too, and then sends the library its detach notification: the
// scan's own restore never runs, and the next program on the port would get
// the probe's line settings. The detach puts them back from here.
#pragma once

#include "platform/windows_api.h"

struct ProbedPortState {
  // Null while no port is open. Set last and cleared first, behind compiler
  // barriers, so that whenever it is set the rest of the record belongs to
  // this port: the exit path never writes one port's settings onto another.
  HANDLE port;
  HANDLE lock;  // the port's lock, or null
  // Set before the call that changes the port, so that a scan killed inside
  // that call still has its port put back; the calls are opaque to the
  // compiler, so each store is in memory before the call runs.
  bool line_changed;
  bool timeouts_changed;
  DCB found_line;
  COMMTIMEOUTS found_timeouts;
};

// One scan at a time runs in a process (the device-list lock), so one record.
extern ProbedPortState ProbedPort;

// Starts the record of a port just opened: nothing changed on it yet.
void RecordProbedPort(HANDLE port, HANDLE lock);

// Clears the whole record, before the port is closed.
void ForgetProbedPort();

// At process exit: writes back what the scan changed on the port it was
// probing, closes the port and gives up its lock. Only ever called once
// every other thread is gone, so nothing else touches the port meanwhile.
void PutBackProbedPortAtExit();
