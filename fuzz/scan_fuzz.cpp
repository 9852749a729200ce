// Feeds arbitrary device replies, arriving at arbitrary times, through whole
// scans on the test double, and checks what the scan leaves behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fake_windows/fake_windows.h"
#include "probe/device_list.h"
#include "probe/scan.h"

namespace {

constexpr const char* kCommands[] = {"AT\r", "AT&F2\r", "ATI92\r"};
constexpr int kMaxDevices = 3;
constexpr std::size_t kMaxReplyBytes = 1200;  // past the 1000-byte reply buffer

void Check(bool condition) {
  if (!condition) std::abort();
}

fake::Transfer AnyTransfer(FuzzedDataProvider& input) {
  fake::Transfer transfer;
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      transfer.kind = fake::Transfer::kFailAtOnce;
      break;
    case 1:
      transfer.kind = fake::Transfer::kPending;
      transfer.incomplete_waits = input.ConsumeIntegralInRange(0, 3);
      transfer.failed_with = input.ConsumeBool() ? ERROR_OPERATION_ABORTED : 0;
      break;
    default:
      break;
  }
  return transfer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fake::Reset();
  fake::SetCallLog(false);
  bool attached[fake::kPortCount + 1] = {};
  const int devices = input.ConsumeIntegralInRange(1, kMaxDevices);
  for (int d = 0; d < devices; ++d) {
    const int port = input.ConsumeIntegralInRange(1, fake::kPortCount);
    fake::Device device;
    device.echo = input.ConsumeBool();
    for (const char* command : kCommands) {
      fake::Reply& reply = device.replies[command];
      reply.delay_ms = input.ConsumeIntegralInRange<std::uint64_t>(0, 6000);
      reply.per_byte_ms = input.ConsumeIntegralInRange<std::uint64_t>(0, 12);
      reply.text = input.ConsumeRandomLengthString(kMaxReplyBytes);
    }
    fake::Attach(port, device);
    attached[port] = true;
    if (input.ConsumeBool())
      fake::ScriptWrite(port, input.ConsumeIntegralInRange(0, 2), AnyTransfer(input));
    if (input.ConsumeBool())
      fake::ScriptRead(port, input.ConsumeIntegralInRange(0, 4), AnyTransfer(input));
    if (input.ConsumeBool()) {
      fake::FailSettingsCall(port, static_cast<fake::SettingsCall>(input.ConsumeIntegralInRange(
                                       0, static_cast<int>(fake::SettingsCall::kSetCommTimeouts))));
    }
  }

  ScanComPorts(nullptr);

  // The list ends inside its buffer, with nothing but zeros after its text.
  const std::size_t length = strnlen(DeviceList, kDeviceListBytes);
  Check(length < kDeviceListBytes);
  for (std::size_t i = length; i < kDeviceListBytes; ++i) Check(DeviceList[i] == '\0');
  // A non-empty list ends in the marker of a port that has a device.
  if (length > 0) {
    Check(length >= 7);
    const char* tail = DeviceList + length - 7;
    Check(std::memcmp(tail, "@@COM", 5) == 0 && tail[6] == '\r');
    Check(tail[5] >= '1' && tail[5] <= '9' && attached[tail[5] - '0']);
  }
  // Every port is closed with the settings it was found in.
  const fake::LineState found = fake::InitialLineState();
  for (int port = 1; port <= fake::kPortCount; ++port) {
    Check(!fake::IsOpen(port));
    const fake::LineState now = fake::Line(port);
    Check(std::memcmp(&now.dcb, &found.dcb, sizeof found.dcb) == 0);
    Check(std::memcmp(&now.timeouts, &found.timeouts, sizeof found.timeouts) == 0);
  }
  Check(fake::MaxPortsOpenAtOnce() <= 1);
  return 0;
}
