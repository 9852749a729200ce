// Blocking transfers over a port opened for overlapped I/O, and the test that
// tells a complete positive modem reply.
#pragma once

#include "platform/windows_api.h"

// The read polls the input queue instead of relying on the port's read
// time-outs, so it can stop the moment a reply is complete.
inline constexpr DWORD kPollIntervalMs = 5;
inline constexpr int kMaxPolls = 1000;

// True when the text is at least four characters long and its fourth-last
// and third-last characters are "OK": a modem ends a positive result with
// "OK" and a two-character line ending.
bool EndsWithOk(const char* text);

// Sends length bytes. Returns 1 when the write was started (even if its
// completion later reports an error), 0 when it failed at once.
int SendToPort(HANDLE port, const char* data, DWORD length);

// Reads a reply into buffer until it passes EndsWithOk or kMaxPolls polls are
// spent. The buffer is always left a zero-terminated text of at most
// capacity - 1 characters.
void ReadReply(HANDLE port, char* buffer, DWORD capacity);

// Clears the port's error state so that the next transfer is not refused.
void ClearPortErrors(HANDLE port);
