// tavrin-probe: runs the library's own scan over the traced platform seam
// and reports, port by port, why a device is or is not found.
#pragma once

#include <cstdio>

#include "tools/exit_status.h"
#include "tools/report/support_header.h"

namespace probe_tool {

// The whole program: arguments as main gets them, the report to out (each
// port flushed as soon as it is done), usage to err. The report opens with
// the facts of about, as text or as the first JSON line; none without.
int RunProbe(int argc, char** argv, std::FILE* out, std::FILE* err,
             const report::SupportInfo* about = nullptr);

}  // namespace probe_tool
