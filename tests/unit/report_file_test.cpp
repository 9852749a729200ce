// Port Check's save, step by step over a file system in memory: a device is
// never opened, and a save that fails at any step leaves the file that was
// there byte for byte, and nothing of its own.
#include "tools/check/report_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_FILE_EXISTS and
// ERROR_UNEXP_NET_ERR, as Windows numbers them.
constexpr DWORD kDiskFull = 112;
constexpr DWORD kAccessDenied = 5;
constexpr DWORD kFileExists = 80;
constexpr DWORD kNetworkError = 59;

enum class Step { kNone, kFullPath, kCreate, kWrite, kFlush, kClose, kReplace };

// The file system: whole files by full path, and the one being written.
struct Disk {
  std::map<std::wstring, std::string> files;
  std::wstring open_path;
  std::string open_bytes;
  Step failing = Step::kNone;
  DWORD error = 0;
  std::vector<std::string> calls;
};
Disk disk;

std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

DWORD Fails(Step step) {
  return disk.failing == step ? disk.error : 0;
}

// As GetFullPathNameW: a relative path goes into C:\Work, and a reserved
// device name, wherever it stands, becomes \\.\NAME.
DWORD FullPath(const std::wstring& path, std::wstring* full) {
  disk.calls.push_back("full_path " + Narrow(path));
  if (DWORD error = Fails(Step::kFullPath)) return error;
  if (path == L"COM2:" || path == L"C:\\x\\NUL.txt") {
    *full = path == L"COM2:" ? L"\\\\.\\COM2" : L"\\\\.\\NUL";
    return 0;
  }
  // A rooted path whose first parts are "\\." once made whole.
  if (path == L"/\\.\\pipe\\report") {
    *full = L"\\\\.\\pipe\\report";
    return 0;
  }
  *full = path.size() > 1 && path[1] == L':' ? path : L"C:\\Work\\" + path;
  return 0;
}

DWORD CreateNew(const std::wstring& path, void** file) {
  disk.calls.push_back("create_new " + Narrow(path));
  if (disk.files.count(path) != 0) return kFileExists;
  if (DWORD error = Fails(Step::kCreate)) return error;
  disk.files[path] = "";
  disk.open_path = path;
  disk.open_bytes.clear();
  *file = &disk;
  return 0;
}

DWORD Write(void* /*file*/, const std::string& bytes) {
  disk.calls.push_back("write");
  // A failed write may have written part of it.
  disk.open_bytes += disk.failing == Step::kWrite ? bytes.substr(0, bytes.size() / 2) : bytes;
  return Fails(Step::kWrite);
}

DWORD Flush(void* /*file*/) {
  disk.calls.push_back("flush");
  return Fails(Step::kFlush);
}

DWORD Close(void* /*file*/) {
  disk.calls.push_back("close");
  disk.files[disk.open_path] = disk.open_bytes;
  // Closed, even when the close reports an error: the handle is gone.
  disk.open_path.clear();
  return Fails(Step::kClose);
}

DWORD Replace(const std::wstring& from, const std::wstring& to) {
  disk.calls.push_back("replace " + Narrow(from) + " " + Narrow(to));
  if (DWORD error = Fails(Step::kReplace)) return error;
  disk.files[to] = disk.files[from];
  disk.files.erase(from);
  return 0;
}

DWORD Remove(const std::wstring& path) {
  disk.calls.push_back("remove " + Narrow(path));
  // As DeleteFileW on a file still open without FILE_SHARE_DELETE.
  if (path == disk.open_path) return kAccessDenied;
  disk.files.erase(path);
  return 0;
}

constexpr ReportFileCalls kDiskCalls = {FullPath, CreateNew, Write, Flush, Close, Replace, Remove};

const std::wstring kTarget = L"C:\\Reports\\ports.txt";
const std::wstring kTemporary = L"C:\\Reports\\~tavrin0.tmp";

TEST(ReportFileTest, ANewReportIsWrittenBesideFlushedAndMovedIntoPlace) {
  disk = Disk{};
  EXPECT_EQ(SaveReportFile(kDiskCalls, kTarget, "report"), 0u);
  EXPECT_EQ(disk.files, (std::map<std::wstring, std::string>{{kTarget, "report"}}));
  const std::vector<std::string> expected = {
      "full_path C:\\Reports\\ports.txt",
      "create_new C:\\Reports\\~tavrin0.tmp",
      "write",
      "flush",
      "close",
      "replace C:\\Reports\\~tavrin0.tmp C:\\Reports\\ports.txt",
  };
  EXPECT_EQ(disk.calls, expected);
  // A relative path is saved where Windows puts it.
  disk = Disk{};
  EXPECT_EQ(SaveReportFile(kDiskCalls, L"ports.txt", "report"), 0u);
  EXPECT_EQ(disk.files.count(L"C:\\Work\\ports.txt"), 1u);
}

TEST(ReportFileTest, AFailedStepLeavesTheOldFileWholeAndNothingOfItsOwn) {
  const struct {
    const char* name;
    Step step;
    DWORD error;
  } cases[] = {
      {"the path cannot be made whole", Step::kFullPath, kAccessDenied},
      {"the new file cannot be made", Step::kCreate, kAccessDenied},
      {"the write stops half-way", Step::kWrite, kDiskFull},
      {"a delayed write fails", Step::kFlush, kNetworkError},
      {"the close fails", Step::kClose, kNetworkError},
      {"the move fails", Step::kReplace, kAccessDenied},
  };
  for (const auto& c : cases) {
    for (const bool existed : {true, false}) {
      disk = Disk{};
      if (existed) disk.files[kTarget] = "the old report, whole";
      disk.failing = c.step;
      disk.error = c.error;
      EXPECT_EQ(SaveReportFile(kDiskCalls, kTarget, "a new report"), c.error) << c.name;
      const std::map<std::wstring, std::string> before =
          existed ? std::map<std::wstring, std::string>{{kTarget, "the old report, whole"}}
                  : std::map<std::wstring, std::string>{};
      EXPECT_EQ(disk.files, before) << c.name << (existed ? ", over a file" : ", a new path");
    }
  }
}

// Nothing is opened, not even to look: opening a free serial port raises
// its DTR, which can hang up a call or reset a board.
TEST(ReportFileTest, ADeviceIsRefusedBeforeAnythingIsOpened) {
  const std::wstring devices[] = {
      L"COM2",
      L"nul:",
      L"COM2:",                            // which Windows makes \\.\COM2
      L"C:\\x\\NUL.txt",                   // \\.\NUL
      L"\\\\?\\GLOBALROOT\\Device\\Null",  // the object manager's own
      L"\\\\?\\C:",                        // a volume
      L"\\\\.\\COM12",
      L"/\\.\\pipe\\report",  // \\.\pipe\report once made whole
  };
  for (const std::wstring& path : devices) {
    disk = Disk{};
    EXPECT_EQ(SaveReportFile(kDiskCalls, path, "report"), kErrorNotAFile) << Narrow(path);
    for (const std::string& call : disk.calls) {
      EXPECT_EQ(call.rfind("full_path", 0), 0u) << Narrow(path) << ": " << call;
    }
    EXPECT_TRUE(disk.files.empty()) << Narrow(path);
  }
}

TEST(ReportFileTest, ANameLeftByAnEarlierSaveIsPassedOver) {
  disk = Disk{};
  disk.files[kTemporary] = "left by a save that was killed";
  EXPECT_EQ(SaveReportFile(kDiskCalls, kTarget, "report"), 0u);
  EXPECT_EQ(disk.files[kTarget], "report");
  EXPECT_EQ(disk.files[kTemporary], "left by a save that was killed");
  EXPECT_EQ(disk.files.size(), 2u);
}

// The new file's name has one length whatever the target's, in the
// target's folder: a name the folder takes leaves room for it.
TEST(ReportFileTest, TheNewFilesNameIsShortAndInTheTargetsFolder) {
  const std::wstring long_name(244, L'r');
  const struct {
    std::wstring target;
    int attempt;
    std::wstring temporary;
  } cases[] = {
      {L"C:\\Reports\\" + long_name + L".txt", 0, L"C:\\Reports\\~tavrin0.tmp"},
      {L"C:\\Reports\\ports.txt", 15, L"C:\\Reports\\~tavrinf.tmp"},
      {L"\\\\server\\share\\r.txt", 3, L"\\\\server\\share\\~tavrin3.tmp"},
      {L"C:/Reports/ports.txt", 1, L"C:/Reports/~tavrin1.tmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TemporaryNameFor(c.target, c.attempt), c.temporary);
  }
  disk = Disk{};
  EXPECT_EQ(SaveReportFile(kDiskCalls, L"C:\\Reports\\" + long_name + L".txt", "report"), 0u);
  EXPECT_EQ(disk.files.count(L"C:\\Reports\\" + long_name + L".txt"), 1u);
}

}  // namespace
