#include "platform/trace.h"

#include "platform/windows_api.h"

namespace {

// Each thread's own receiver: a trace follows the thread that asked for it,
// so that no other thread's calls (a window's, a stop's putting a port
// back) reach it, and the receiver and its context are always read as the
// pair they were set as, with nothing shared between threads to race on.
struct Binding {
  trace::Receiver receiver = nullptr;
  void* context = nullptr;
};

thread_local Binding binding;

}  // namespace

namespace trace {

void SetReceiver(Receiver new_receiver, void* context) {
  binding = {new_receiver, context};
}

void Deliver(const Event& event) {
  const Binding now = binding;
  if (now.receiver == nullptr) return;
  now.receiver(now.context, event);
  os::SetLastError(event.last_error);
}

}  // namespace trace
