// The port scan: probes COM1 to COM9 with a short AT dialogue and rewrites the
// device list with a record for every device that passes it.
#pragma once

#include "platform/windows_api.h"

struct DeviceListWriter;

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 9;
// A just-opened port is left alone this long before the first command:
// opening it raises DTR, and a modem may need the time to be ready.
inline constexpr DWORD kOpenPauseMs = 1500;
// After a lock whose holder died mid-probe, a busy port is tried again
// every 100 ms for up to 2 s. The dead program's port stays open only until
// its exit notifications have run, or Windows has closed its handles as the
// process went: milliseconds, unless another library's exit notification
// stalls. 2 s covers such a stall, and costs a port that is really in use
// elsewhere no more than once, right after a holder died.
inline constexpr DWORD kBusyAfterDeathRetryMs = 2000;
inline constexpr DWORD kBusyRetryIntervalMs = 100;
inline constexpr DWORD kReplyBytes = 1000;
inline constexpr DWORD kBaudRate = 38400;
inline constexpr DWORD kWriteTimeoutPerByteMs = 1;
inline constexpr DWORD kWriteTimeoutConstantMs = 100;

// Probes one port: takes its lock, opens it, pauses, discards what the port
// had received, configures it, holds
// the dialogue, appends a record for a device that passes it, restores the
// port, closes it and gives the lock up. A scan is this for each port in
// turn.
void ProbePort(int number, DeviceListWriter* list);

// What is done with a port once it is open, paused, configured and purged:
// ProbePort's dialogue; a diagnostic tool's own step after it. name is the
// port's, "COM1".
using PortTalk = void (*)(HANDLE port, const char* name, void* context);
// ProbePort's steps around any talk: the lock, the open, the pause, the
// settings and time-outs (talk runs only once both are in force), the
// purge, then the restore, the close and the lock given up. A stop of the
// process mid-talk puts the port back as for the dialogue.
void TalkToPort(int number, PortTalk talk, void* context);

// Runs one whole scan, at least kLastPort * kOpenPauseMs long, holding the
// device-list lock and a 1 ms timer resolution throughout. The parameter is ignored; returns 0,
// always, so it can serve as a thread start routine.
DWORD WINAPI ScanComPorts(LPVOID parameter);
