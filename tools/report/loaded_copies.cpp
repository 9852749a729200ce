#include "tools/report/loaded_copies.h"

#include <cctype>

#include "tools/report/render.h"

namespace report {

namespace {

bool IsTavrinDll(const char* module) {
  const char* expected = "tavrin.dll";
  for (; *module != '\0' && *expected != '\0'; ++module, ++expected) {
    if (std::tolower(static_cast<unsigned char>(*module)) != *expected) return false;
  }
  return *module == '\0' && *expected == '\0';
}

// Windows answers ERROR_BAD_LENGTH when the list changed while it was read
// (a program loading its modules at start-up), and says to try again.
constexpr int kSnapshotAttempts = 5;

// A snapshot, taken again while Windows answers ERROR_BAD_LENGTH, a few
// times.
HANDLE TakeSnapshot(DWORD flags, DWORD process_id) {
  HANDLE snapshot = os::CreateToolhelp32Snapshot(flags, process_id);
  for (int attempt = 1; attempt < kSnapshotAttempts && snapshot == INVALID_HANDLE_VALUE &&
                        os::GetLastError() == ERROR_BAD_LENGTH;
       ++attempt) {
    snapshot = os::CreateToolhelp32Snapshot(flags, process_id);
  }
  return snapshot;
}

enum class LookedInto { kYes, kRefused, kSixtyFourBit, kEnded, kKeptChanging };

// Whether a process is a 64-bit one, asked by a 32-bit probe on 64-bit
// Windows, where every 32-bit process runs under WOW64.
bool IsSixtyFourBit(DWORD process_id) {
  // PROCESS_QUERY_LIMITED_INFORMATION, which Windows grants more widely,
  // from Vista on; PROCESS_QUERY_INFORMATION before it.
  constexpr DWORD kQueryLimitedInformation = 0x1000;
  HANDLE process = os::OpenProcess(kQueryLimitedInformation, FALSE, process_id);
  if (process == nullptr) process = os::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process_id);
  if (process == nullptr) return false;
  BOOL wow64 = TRUE;
  const bool native = os::IsWow64Process(process, &wow64) && !wow64;
  os::CloseHandle(process);
  return native;
}

// Adds each Tavrin.dll the process has loaded. Its modules cannot be listed
// when it is another user's process, or a 64-bit one seen from a 32-bit
// probe (wow64), or when it has ended since the list of processes was
// taken: its id then names no process.
LookedInto AddCopiesOf(const PROCESSENTRY32& process, bool wow64, std::vector<LoadedCopy>* copies) {
  HANDLE modules = TakeSnapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process.th32ProcessID);
  if (modules == INVALID_HANDLE_VALUE) {
    const DWORD error = os::GetLastError();
    if (error == ERROR_INVALID_PARAMETER) return LookedInto::kEnded;
    // Not a refusal: its modules were still changing at every attempt.
    if (error == ERROR_BAD_LENGTH) return LookedInto::kKeptChanging;
    // Windows answers ERROR_PARTIAL_COPY for a 64-bit process's modules,
    // Wine another error: the process itself says what it is.
    return wow64 && IsSixtyFourBit(process.th32ProcessID) ? LookedInto::kSixtyFourBit
                                                          : LookedInto::kRefused;
  }
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  for (BOOL more = os::Module32First(modules, &module); more;
       more = os::Module32Next(modules, &module)) {
    if (IsTavrinDll(module.szModule)) {
      copies->push_back({process.szExeFile, process.th32ProcessID, module.szExePath});
    }
  }
  os::CloseHandle(modules);
  return LookedInto::kYes;
}

}  // namespace

LoadedCopies FindLoadedCopies() {
  LoadedCopies found;
  BOOL wow64 = FALSE;
  found.wow64 = os::IsWow64Process(os::GetCurrentProcess(), &wow64) && wow64;
  HANDLE processes = TakeSnapshot(TH32CS_SNAPPROCESS, 0);
  if (processes == INVALID_HANDLE_VALUE) {
    found.error = os::GetLastError();
    return found;
  }
  found.listed = true;
  const DWORD own = os::GetCurrentProcessId();
  PROCESSENTRY32 process{};
  process.dwSize = sizeof process;
  for (BOOL more = os::Process32First(processes, &process); more;
       more = os::Process32Next(processes, &process)) {
    // The idle process has no modules; this tool loads no Tavrin.dll.
    if (process.th32ProcessID == 0 || process.th32ProcessID == own) continue;
    switch (AddCopiesOf(process, found.wow64, &found.copies)) {
      case LookedInto::kYes:
        break;
      case LookedInto::kRefused:
        ++found.not_looked_into;
        break;
      case LookedInto::kSixtyFourBit:
        ++found.not_looked_into;
        ++found.sixty_four_bit;
        break;
      case LookedInto::kEnded:
        found.ended.push_back({process.szExeFile, process.th32ProcessID, ""});
        break;
      case LookedInto::kKeptChanging:
        ++found.not_looked_into;
        ++found.kept_changing;
        break;
    }
  }
  os::CloseHandle(processes);
  return found;
}

std::string LoadedCopiesText(const LoadedCopies& found) {
  if (!found.listed) {
    return "The running programs could not be listed: error " + std::to_string(found.error) + ", " +
           ErrorText(found.error) + "\n";
  }
  std::string out;
  // A 32-bit probe on 64-bit Windows sees into 32-bit programs only: of the
  // others it says what it could not see, never "no program".
  const bool only_32_bit = found.sixty_four_bit > 0;
  if (found.copies.empty()) {
    out = only_32_bit
              ? "No 32-bit program has a Tavrin.dll loaded: a 32-bit program started now that\n"
                "loads one gets a scan of its own.\n"
              : "No running program has a Tavrin.dll loaded: a program started now that loads one\n"
                "gets a scan of its own.\n";
  } else {
    out = only_32_bit ? "32-bit programs that have a Tavrin.dll loaded:\n"
                      : "Running programs that have a Tavrin.dll loaded:\n";
    for (const LoadedCopy& copy : found.copies) {
      out += "  " + copy.program + " (process " + std::to_string(copy.process_id) +
             "): " + copy.dll_path + "\n";
    }
    out +=
        "A program started now that loads one of these files gets no scan of its own:\n"
        "its lookups answer 0 until it calls Init (and if one of these programs has called\n"
        "Init, Init does nothing either). A program with a copy of its own is not affected;\n"
        "while one of these programs scans, its scan follows that scan port by port.\n";
  }
  if (only_32_bit) {
    out += std::to_string(found.sixty_four_bit);
    out += found.sixty_four_bit == 1 ? " 64-bit program was" : " 64-bit programs were";
    out +=
        " not looked into: this 32-bit tool cannot see inside 64-bit\n"
        "programs. A 64-bit program's Tavrin.dll matters only to 64-bit programs; the 64-bit\n"
        "tavrin-probe and Port Check, in the win64 zip, can look into them.\n";
  }
  if (found.kept_changing > 0) {
    out += '(';
    out += std::to_string(found.kept_changing);
    out += found.kept_changing == 1 ? " running program was" : " running programs were";
    out +=
        " not looked into: its modules kept changing while they were read;\n"
        "run the probe again once it has started.)\n";
  }
  const int out_of_reach = found.not_looked_into - found.sixty_four_bit - found.kept_changing;
  if (out_of_reach > 0) {
    // Appended piece by piece: GCC 12 misreads "(" + std::string as an
    // overlapping copy (-Wrestrict).
    out += '(';
    out += std::to_string(out_of_reach);
    out += out_of_reach == 1 ? " other running program was not looked into"
                             : " other running programs were not looked into";
    out += ", for lack of access.)\n";
  }
  if (!found.ended.empty()) {
    std::string names;
    for (const LoadedCopy& process : found.ended) {
      names += (names.empty() ? "" : ", ") + process.program + " (process " +
               std::to_string(process.process_id) + ")";
    }
    out += "(" + names + (found.ended.size() == 1 ? " has" : " have") +
           " ended since the list of running programs was taken.)\n";
  }
  return out;
}

std::string LoadedCopiesJson(const LoadedCopies& found) {
  std::string out = "{\"loaded_copies\": ";
  if (!found.listed) {
    out += "null, \"error\": " + std::to_string(found.error) +
           ", \"error_text\": " + JsonString(ErrorText(found.error));
  } else {
    out += "[";
    for (std::size_t i = 0; i < found.copies.size(); ++i) {
      const LoadedCopy& copy = found.copies[i];
      out += (i ? ", " : "") + std::string("{\"program\": ") + JsonString(copy.program) +
             ", \"process_id\": " + std::to_string(copy.process_id) +
             ", \"dll\": " + JsonString(copy.dll_path) + "}";
    }
    out += "], \"error\": null, \"error_text\": null";
  }
  out += ", \"not_looked_into\": " + std::to_string(found.not_looked_into) +
         ", \"not_looked_into_64_bit\": " + std::to_string(found.sixty_four_bit) +
         ", \"not_looked_into_changing\": " + std::to_string(found.kept_changing) +
         ", \"ended\": [";
  for (std::size_t i = 0; i < found.ended.size(); ++i) {
    out += (i ? ", " : "") + std::string("{\"program\": ") + JsonString(found.ended[i].program) +
           ", \"process_id\": " + std::to_string(found.ended[i].process_id) + "}";
  }
  return out + "], \"wow64\": " + (found.wow64 ? "true" : "false") + "}\n";
}

}  // namespace report
