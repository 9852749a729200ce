// The port scan: probes COM1 to COM9 with a short AT dialogue and rewrites the
// device list with a record for every device that passes it.
#pragma once

#include "platform/windows_api.h"

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 9;
// A just-opened port is left alone this long before the first command:
// opening it raises DTR, and a modem may need the time to be ready.
inline constexpr DWORD kOpenPauseMs = 1500;
inline constexpr DWORD kReplyBytes = 1000;
inline constexpr DWORD kBaudRate = 38400;
inline constexpr DWORD kWriteTimeoutPerByteMs = 1;
inline constexpr DWORD kWriteTimeoutConstantMs = 100;

// Runs one whole scan, at least kLastPort * kOpenPauseMs long, holding the
// device-list lock throughout. The parameter is ignored; returns 0, always,
// so it can serve as a thread start routine.
DWORD WINAPI ScanComPorts(LPVOID parameter);
