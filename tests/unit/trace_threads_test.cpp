// The trace with two threads at once, as a stop makes it: one delivers a
// probe's calls to its receiver while another clears receivers and makes
// calls of its own, putting a port back. Built with ThreadSanitizer, which
// reports any access of the two that races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/trace.h"

namespace {

struct Count {
  std::atomic<int> calls{0};
};

// Calls that came with the receiver but not its context: what a receiver
// and a context read apart from each other give.
std::atomic<int> without_context{0};

void Counted(void* context, const trace::Event& /*event*/) {
  if (context == nullptr) {
    ++without_context;
    return;
  }
  ++static_cast<Count*>(context)->calls;
}

trace::Event AnEvent() {
  trace::Event event{};
  event.call = trace::Call::kSleep;
  event.name = "Sleep";
  return event;
}

TEST(TraceThreadsTest, ACallOfAnotherThreadNeverReachesAProbesReceiver) {
  constexpr int kCalls = 20000;
  Count probe;
  Count stopper;
  std::atomic<bool> probing{true};
  std::thread probe_thread([&] {
    trace::SetReceiver(&Counted, &probe);
    for (int i = 0; i < kCalls; ++i) trace::Deliver(AnEvent());
    trace::SetReceiver(nullptr, nullptr);
    probing = false;
  });
  std::thread stop_thread([&] {
    // The stop, again and again while the probe delivers, and at least
    // once however soon the probe is done: its own calls go to its own
    // receiver, none.
    do {
      trace::SetReceiver(nullptr, nullptr);
      trace::Deliver(AnEvent());
      trace::SetReceiver(&Counted, &stopper);
      trace::Deliver(AnEvent());
      trace::SetReceiver(nullptr, nullptr);
    } while (probing);
  });
  probe_thread.join();
  stop_thread.join();
  // Every call of the probe's, each with its context; none of the stop's.
  EXPECT_EQ(probe.calls.load(), kCalls);
  EXPECT_EQ(without_context.load(), 0);
  EXPECT_GT(stopper.calls.load(), 0);
}

}  // namespace
