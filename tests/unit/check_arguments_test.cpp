// Tavrin Port Check's command line, every rule of it.
#include "tools/check/check_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ArgumentsCase {
  std::vector<std::wstring> arguments;
  CheckVerdict verdict;
  int first;
  int last;
  std::wstring save_to;
  bool exit_when_done;
  int above_range_port;
};

CheckArguments Parse(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"tavrin-check");
  std::vector<const wchar_t*> argv;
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
    const std::string name(shown.begin(), shown.end());
    const CheckArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.verdict, c.verdict) << name;
    EXPECT_EQ(parsed.options.exit_when_done, c.exit_when_done) << name;
    EXPECT_EQ(parsed.above_range_port, c.above_range_port) << name;
    if (c.verdict == V::kRun) {
      EXPECT_EQ(parsed.options.first, c.first) << name;
      EXPECT_EQ(parsed.options.last, c.last) << name;
      EXPECT_EQ(parsed.options.save_to, c.save_to) << name;
    }
  }
}

}  // namespace
