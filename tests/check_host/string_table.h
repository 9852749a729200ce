// The string tables of Tavrin Port Check as LoadStringW would find them:
// read from tools/check/strings_<language>.rc, with the ids of
// tools/check/resource.h.
#pragma once

#include <map>
#include <string>

namespace string_table {

// Which table LoadStringW answers from: "en" or "de". Every id of the
// table, by number.
const std::map<unsigned, std::wstring>& Use(const std::string& language);

}  // namespace string_table
