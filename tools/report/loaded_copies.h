// The running programs that have a Tavrin.dll loaded: the most common reason
// why a program started now gets no scan of its own, and answers 0.
#pragma once

#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace report {

struct LoadedCopy {
  std::string program;
  DWORD process_id = 0;
  std::string dll_path;
};

struct LoadedCopies {
  bool listed = false;  // false: the process list itself could not be had
  DWORD error = 0;      // why not
  std::vector<LoadedCopy> copies;
  int not_looked_into = 0;  // processes whose modules could not be listed
  // Of those, the 64-bit ones a 32-bit probe cannot see into (wow64 only):
  // their copies matter only to 64-bit programs.
  int sixty_four_bit = 0;
  // And those whose module list changed at every attempt to read it.
  int kept_changing = 0;
  // Processes that ended between the list and the look into them.
  std::vector<LoadedCopy> ended;  // their program and process id
  bool wow64 = false;             // a 32-bit probe on 64-bit Windows
};

// Walks the processes with the Toolhelp snapshot functions.
LoadedCopies FindLoadedCopies();

std::string LoadedCopiesText(const LoadedCopies& found);
std::string LoadedCopiesJson(const LoadedCopies& found);

}  // namespace report
