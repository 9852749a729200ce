/*
 * Holds the one process-wide receiver and its context, and passes each finished event to it
 * synchronously, on the thread that made the call.
 */
#include "platform/trace.h"

#include "platform/windows_api.h"

namespace {

trace::Receiver receiver = nullptr;
void* receiver_context = nullptr;

}  // namespace

namespace trace {

void SetReceiver(Receiver new_receiver, void* context) {
  receiver = new_receiver;
  receiver_context = context;
}

void Deliver(const Event& event) {
  // With no receiver nothing has run that could disturb the last-error value, so there is nothing
  // to put back.
  if (receiver == nullptr) return;
  receiver(receiver_context, event);
  // SetLastError is on the untraced list, so this call does not come back into Deliver.
  os::SetLastError(event.last_error);
}

}  // namespace trace
