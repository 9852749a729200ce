// Arbitrary names and indexes against arbitrary device lists, checked against
// a plain reading of the lookup rules written with std::string.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake_windows/fake_windows.h"
#include "lifecycle/shared_state.h"
#include "probe/device_list.h"
#include "tavrin.h"

namespace {

int Expected(const std::string& list, const std::string& name, int index) {
  if (list.empty()) return 0;
  const std::size_t backslash = name.find('\\');
  std::string pattern = name;
  // A backslash takes precedence, so "*A\*B" searches for "*B", its second asterisk kept.
  if (backslash != std::string::npos) {
    pattern = name.substr(backslash + 1);
  } else if (!name.empty() && name[0] == '*') {
    pattern = name.substr(1);
  }
  // 199 characters and the terminating zero just fill the search's 200-byte pattern buffer.
  if (pattern.empty() || pattern.size() > 199) return 0;
  std::size_t position = 0;
  // The wide counter can pass an index of INT_MAX; a negative index skips the loop, so the first
  // marker in the list answers.
  for (long long count = 0; count <= index; ++count) {
    const std::size_t found = list.find(pattern, position);
    if (found == std::string::npos) return 0;
    position = found + pattern.size();
  }
  const std::size_t marker = list.find("@@COM", position);
  if (marker == std::string::npos) return 0;
  const long value = std::strtol(list.c_str() + marker + 5, nullptr, 10);
  // Clamps as the library does where long is wider than int: "@@COM99999999999" gives INT_MAX.
  return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int index =
      input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 8) : input.ConsumeIntegral<int>();
  const std::string name = input.ConsumeRandomLengthString(400);
  std::string list = input.ConsumeRemainingBytesAsString();
  list.resize(std::min(list.size(), kDeviceListBytes - 1));

  std::memset(DeviceList, 0, sizeof DeviceList);
  std::memcpy(DeviceList, list.data(), list.size());
  // With no scan thread of this process, the lookup answers 0 before searching unless this flag is
  // set.
  Shared.InitDone = 1;

  const int port = FindComDevice(name.c_str(), index);
  // Both inputs may hold zero bytes; c_str() cuts the model's copies where the library's C strings
  // end.
  if (port != Expected(std::string(list.c_str()), std::string(name.c_str()), index)) std::abort();
  return 0;
}
