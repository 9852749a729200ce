#include "lifecycle/shared_state.h"

#if defined(_WIN32)
// The section must be initialised data for the loader to share it, hence the
// explicit zeros.
#define TAVRIN_SHARED_SECTION __attribute__((section(".NAMESEG"), shared))
#else
#define TAVRIN_SHARED_SECTION
#endif

SharedState Shared TAVRIN_SHARED_SECTION = {nullptr, 0};
