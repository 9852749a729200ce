// Tavrin Port Check's command line, every rule of it.
#include "tools/check/check_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line, without the program's name, and what parsing it must give. The range and
// save_to are compared only when the verdict is kRun, so the 1, 9 and L"" in the other rows are
// fillers, even where a --save path was given.
struct ArgumentsCase {
  std::vector<std::wstring> arguments;
  CheckVerdict verdict;
  int first;
  int last;
  std::wstring save_to;
  bool exit_when_done;
  // Compared in every row: the number asked for when the verdict is kAboveRange, else 0. After
  // --port 12 --help it must be 0 too, since the help request wins.
  int above_range_port;
};

// Takes its list by value because it puts the program's name in front, so that the arguments under
// test start at index 1 as in a real argv.
CheckArguments Parse(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"tavrin-check");
  std::vector<const wchar_t*> argv;
  // These pointers lead into the strings held by arguments, so the insert above has to come first:
  // changing the vector afterwards could leave them dangling. No null pointer ends argv, so the
  // parser may rely on the count only.
  for (const std::wstring& argument : arguments) argv.push_back(argument.c_str());
  return ParseCheckArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(CheckArgumentsTest, EveryRule) {
  using V = CheckVerdict;
  const ArgumentsCase cases[] = {
      {{}, V::kRun, 1, 9, L"", false, 0},
      {{L"--port", L"5"}, V::kRun, 5, 5, L"", false, 0},
      {{L"--save", L"C:\\r.txt", L"--exit"}, V::kRun, 1, 9, L"C:\\r.txt", true, 0},
      // --exit counts wherever it stands, also after a bad argument.
      {{L"--bogus", L"--exit"}, V::kBad, 1, 9, L"", true, 0},
      {{L"--exit", L"--port", L"12"}, V::kAboveRange, 1, 9, L"", true, 12},
      {{L"--port", L"12"}, V::kAboveRange, 1, 9, L"", false, 12},
      {{L"--port", L"0"}, V::kBad, 1, 9, L"", false, 0},
      {{L"--port", L"-3"}, V::kBad, 1, 9, L"", false, 0},
      {{L"--port", L"2x"}, V::kBad, 1, 9, L"", false, 0},
      {{L"--port", L"99999999999"}, V::kBad, 1, 9, L"", false, 0},
      {{L"--port"}, V::kBad, 1, 9, L"", false, 0},
      {{L"--save"}, V::kBad, 1, 9, L"", false, 0},
      {{L"--port", L"9"}, V::kRun, 9, 9, L"", false, 0},
      // No file to write, or a device for one: refused before any probe.
      {{L"--save", L"", L"--exit"}, V::kSaveEmpty, 1, 9, L"", true, 0},
      {{L"--save", L"COM2", L"--exit"}, V::kSaveDevice, 1, 9, L"", true, 0},
      {{L"--save", L"C:\\Reports\\nul.txt"}, V::kSaveDevice, 1, 9, L"", false, 0},
      {{L"--save", L"\\\\.\\COM12"}, V::kSaveDevice, 1, 9, L"", false, 0},
      {{L"--save", L"COM2:", L"--exit"}, V::kSaveDevice, 1, 9, L"", true, 0},
      {{L"--save", L"\\\\?\\GLOBALROOT\\Device\\Null"}, V::kSaveDevice, 1, 9, L"", false, 0},
      {{L"COM2"}, V::kBad, 1, 9, L"", false, 0},
      // Asked for, the usage is no error, wherever the request stands.
      {{L"--help"}, V::kHelp, 1, 9, L"", false, 0},
      {{L"-h"}, V::kHelp, 1, 9, L"", false, 0},
      {{L"/?"}, V::kHelp, 1, 9, L"", false, 0},
      {{L"--port", L"12", L"--help"}, V::kHelp, 1, 9, L"", false, 0},
  };
  for (const ArgumentsCase& c : cases) {
    std::wstring shown;
    for (const std::wstring& a : c.arguments) shown += a + L" ";
    // Cuts each wide character to a char, for the failure message only; the arguments in this
    // table are all ASCII.
    const std::string name(shown.begin(), shown.end());
    const CheckArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.verdict, c.verdict) << name;
    // Checked for refused lines too: --exit has to be reported whatever the verdict is.
    EXPECT_EQ(parsed.options.exit_when_done, c.exit_when_done) << name;
    EXPECT_EQ(parsed.above_range_port, c.above_range_port) << name;
    if (c.verdict == V::kRun) {
      EXPECT_EQ(parsed.options.first, c.first) << name;
      EXPECT_EQ(parsed.options.last, c.last) << name;
      EXPECT_EQ(parsed.options.save_to, c.save_to) << name;
    }
  }
}

// A bad value is named together with its option, joined by one space ("--port 0"), and an option
// that lacks its value is named alone. In --exit COM2 the valid --exit is passed over and only
// COM2 is named.
TEST(CheckArgumentsTest, WhatWasWrongIsNamed) {
  const struct {
    std::vector<std::wstring> arguments;
    std::wstring named;
  } cases[] = {
      {{L"--bogus"}, L"--bogus"},         {{L"--port", L"0"}, L"--port 0"},
      {{L"--port", L"2x"}, L"--port 2x"}, {{L"--port"}, L"--port"},
      {{L"--save"}, L"--save"},           {{L"--exit", L"COM2"}, L"COM2"},
  };
  for (const auto& c : cases) {
    const CheckArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.verdict, CheckVerdict::kBad);
    EXPECT_EQ(parsed.bad_argument, c.named);
  }
}

// What Windows opens as a device rather than a file.
TEST(CheckArgumentsTest, DeviceNamesAreToldFromFileNames) {
  // The last part of a path decides, up to its first dot or colon and without trailing spaces:
  // reports/COM4 .txt is a device, C:\COM2\report.txt is not. COM takes a single digit, so COM10
  // is a file name, yet \\.\COM12 is a device because of its prefix.
  const struct {
    const wchar_t* path;
    bool device;
  } cases[] = {
      {L"COM2", true},
      {L"com9", true},
      {L"LPT1", true},
      {L"COM0", true},
      {L"nul", true},
      {L"CON", true},
      {L"aux.log", true},
      {L"C:\\Reports\\PRN.txt", true},
      {L"D:COM3", true},
      {L"reports/COM4 .txt", true},
      {L"COM\u00B9", true},
      {L"\\\\.\\COM12", true},
      {L"\\\\.\\pipe\\report", true},
      {L"COM10", false},
      {L"COM", false},
      {L"report.txt", false},
      {L"C:\\COM2\\report.txt", false},
      {L"comfort.txt", false},
      {L"CONSOLE.log", false},
      {L"\\\\?\\C:\\Reports\\report.txt", false},
      {L"\\\\server\\share\\report.txt", false},
      // The console's own names.
      {L"CONIN$", true},
      {L"conout$.txt", true},
      // Windows cuts a device's name at a colon.
      {L"COM1:", true},
      {L"nul:", true},
      {L"C:\\r\\COM3:", true},
      {L"COM1:stream", true},
      {L"C:\\r\\report.txt:stream", false},
      // The object manager's namespaces, and verbatim paths that name no
      // file: a device, a volume, a disk.
      {L"\\??\\C:\\r.txt", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
      {L"\\\\?\\C:", true},
      {L"\\\\?\\PhysicalDrive0", true},
      {L"//?/C:", true},
      {L"\\\\?\\UNC\\server\\share\\r.txt", false},
      {L"\\\\?\\unc\\server\\share\\r.txt", false},
      // What GetFullPathNameW makes of COM1: and C:\x\NUL.txt.
      {L"\\\\.\\COM1", true},
      {L"\\\\.\\NUL", true},
  };
  for (const auto& c : cases) {
    const std::wstring path = c.path;
    // The narrowed path serves only as the failure message; a character outside ASCII, such as the
    // superscript digit in one row, may show up garbled there without affecting the check.
    EXPECT_EQ(NamesADevice(path), c.device) << std::string(path.begin(), path.end());
  }
}

}  // namespace
