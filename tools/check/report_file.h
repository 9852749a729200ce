// Saving Port Check's report: to a file and never to a device, and never
// leaving a file half-written. The steps are apart from the Windows calls
// that make them, so that the host tests can fail any one of them.
#pragma once

#include <string>

#include "platform/windows_types.h"

// What a save answers for a path that names a device, not a file: an error
// code of the program's own (bit 29, which Windows leaves to applications).
inline constexpr DWORD kErrorNotAFile = 0x20000001;

// The file calls a save makes, each answering 0 or the error. Windows' own
// are in check_output.cpp.
struct ReportFileCalls {
  // GetFullPathNameW: the path made whole, as Windows will open it
  // ("COM1:" becomes "\\.\COM1").
  DWORD (*full_path)(const std::wstring& path, std::wstring* full);
  // Creates a file that does not exist yet (CREATE_NEW): never opens an
  // existing file, nor a device.
  DWORD (*create_new)(const std::wstring& path, void** file);
  // Writes all of bytes; a short write is ERROR_DISK_FULL.
  DWORD (*write)(void* file, const std::string& bytes);
  // FlushFileBuffers: a delayed write that failed (a USB stick, a share)
  // is told here.
  DWORD (*flush)(void* file);
  DWORD (*close)(void* file);
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH: a
  // file takes the place of another at once, whole.
  DWORD (*replace)(const std::wstring& from, const std::wstring& to);
  DWORD (*remove)(const std::wstring& path);
};

// The path made whole, into full: 0, kErrorNotAFile when the path as given
// or made whole names a device, else GetFullPathNameW's error. Opens
// nothing, so a command line's --save is refused before any probe.
DWORD WholeSavePath(const ReportFileCalls& calls, const std::wstring& path, std::wstring* full);

// Writes bytes to path: made whole and refused as a device before anything
// is opened (kErrorNotAFile), then written to a new file beside it, flushed,
// and moved into its place. 0, else the error of the step that failed; on
// any failure a file already at path is left byte for byte, and the new one
// is removed.
DWORD SaveReportFile(const ReportFileCalls& calls, const std::wstring& path,
                     const std::string& bytes);

// The new file's name beside target, in its folder, with attempt (0 to 15)
// counting the names already taken: "~tavrin0.tmp", the same length for
// every target, so that any name the folder takes leaves room for it, and
// no device's name ("~tavrin0" is none).
std::wstring TemporaryNameFor(const std::wstring& target, int attempt);
