// tavrin-probe [--port N] [--json] [NAME [INDEX]]: see probe_tool.h.
#include <cstdio>

#include "tools/probe/probe_tool.h"

int main(int argc, char** argv) {
  return probe_tool::RunProbe(argc, argv, stdout, stderr);
}
