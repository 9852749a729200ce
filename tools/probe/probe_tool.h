// tavrin-probe: runs the library's own scan over the traced platform seam
// and reports, port by port, why a device is or is not found.
#pragma once

#include <cstdio>

#include "tools/exit_status.h"

namespace probe_tool {

// The whole program: arguments as main gets them, the report to out (each
// port flushed as soon as it is done), usage to err.
int RunProbe(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace probe_tool
