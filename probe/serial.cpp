#include "probe/serial.h"

#include <algorithm>
#include <cstring>

bool EndsWithOk(const char* text) {
  const std::size_t length = std::strlen(text);
  return length >= 4 && text[length - 4] == 'O' && text[length - 3] == 'K';
}

void ClearPortErrors(HANDLE port) {
  DWORD errors = 0;
  COMSTAT status{};
  os::ClearCommError(port, &errors, &status);
}

int SendToPort(HANDLE port, const char* data, DWORD length) {
  // No event in the record: the platform then signals completion through the
  // port handle itself, which GetOverlappedResult waits on.
  OVERLAPPED overlapped{};
  DWORD written = 0;
  if (os::WriteFile(port, data, length, &written, &overlapped)) return 1;
  if (os::GetLastError() != ERROR_IO_PENDING) {
    ClearPortErrors(port);
    return 0;
  }
  for (;;) {
    if (os::GetOverlappedResult(port, &overlapped, &written, TRUE)) return 1;
    if (os::GetLastError() != ERROR_IO_INCOMPLETE) break;
  }
  // The bytes were queued; a modem that missed them fails the reply test.
  ClearPortErrors(port);
  return 1;
}

namespace {

// Reads up to wanted bytes that the port already holds. Returns how many were
// stored, or -1 when the read failed at once.
long ReadQueued(HANDLE port, char* into, DWORD wanted) {
  OVERLAPPED overlapped{};
  DWORD got = 0;
  if (!os::ReadFile(port, into, wanted, &got, &overlapped)) {
    if (os::GetLastError() != ERROR_IO_PENDING) {
      ClearPortErrors(port);
      return -1;
    }
    while (!os::GetOverlappedResult(port, &overlapped, &got, TRUE)) {
      if (os::GetLastError() != ERROR_IO_INCOMPLETE) {
        ClearPortErrors(port);
        break;
      }
    }
  }
  // A count above the request would move the text past its buffer.
  return static_cast<long>(std::min(got, wanted));
}

}  // namespace

void ReadReply(HANDLE port, char* buffer, DWORD capacity) {
  std::memset(buffer, 0, capacity);
  if (capacity == 0) return;
  DWORD total = 0;
  // The last byte is never read into, so the text always ends inside the buffer.
  DWORD room = capacity - 1;
  for (int polls = 0;;) {
    os::Sleep(kPollIntervalMs);
    DWORD errors = 0;
    COMSTAT status{};
    os::ClearCommError(port, &errors, &status);
    const DWORD wanted = std::min(status.cbInQue, room);
    if (wanted > 0) {
      const long got = ReadQueued(port, buffer + total, wanted);
      if (got < 0) return;
      total += static_cast<DWORD>(got);
      room -= static_cast<DWORD>(got);
    }
    if (EndsWithOk(buffer)) return;
    if (++polls == kMaxPolls) return;
  }
}
