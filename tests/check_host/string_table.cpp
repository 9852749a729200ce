// The Windows calls of Tavrin Port Check's words, on the host: LoadStringW
// from the .rc files themselves, FormatMessageW's inserts as its
// documentation gives them (%1 to %99, !d!, !u!, !s!, %%), and
// MultiByteToWideChar for ASCII, which is all the tests give it.
#include "string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "windows.h"

namespace string_table {

namespace {

// Binary mode hands the bytes over as stored, and a file that cannot be opened throws with its
// path, so a wrong source folder stops the test instead of giving an empty table.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Only lines where sscanf fills both the name and the number count, so include guards and other
// directives drop out. %u reads decimal digits only, so the ids have to be written in decimal.
std::map<std::string, unsigned> Ids() {
  std::map<std::string, unsigned> ids;
  std::istringstream lines(Read(TAVRIN_SOURCE_DIR "/tools/check/resource.h"));
  for (std::string line; std::getline(lines, line);) {
    char name[128];
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "#define %127s %u", name, &value) == 2) ids[name] = value;
  }
  return ids;
}

// UTF-8 to UTF-16, for the table's own text.
std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned code = byte;
    int more = 0;
    // The lead byte tells how many bytes follow and gives the top bits. For c3 bc, c3 leaves 3
    // with one more to come, and 3 << 6 | 3c makes fc, the letter ü.
    if (byte >= 0xf0) {
      code = byte & 0x07, more = 3;
    } else if (byte >= 0xe0) {
      code = byte & 0x0f, more = 2;
    } else if (byte >= 0xc0) {
      code = byte & 0x1f, more = 1;
    }
    ++i;
    for (; more > 0 && i < text.size(); --more, ++i) {
      code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
    }
    // Characters above ffff become a surrogate pair even where wchar_t has 32 bits, so that
    // lengths count UTF-16 units as on Windows: 1f600 becomes d83d de00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<wchar_t>(0xd800 + (code >> 10));
      out += static_cast<wchar_t>(0xdc00 + (code & 0x3ff));
    } else {
      out += static_cast<wchar_t>(code);
    }
  }
  return out;
}

// The lines `NAME "text"` between BEGIN and END, as the resource compiler
// reads them: "" is a quotation mark, \n, \t and \\ their characters.
std::map<unsigned, std::wstring> Load(const std::string& language) {
  const std::map<std::string, unsigned> ids = Ids();
  std::map<unsigned, std::wstring> table;
  std::istringstream lines(Read(TAVRIN_SOURCE_DIR "/tools/check/strings_" + language + ".rc"));
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    // Both tests look at the start of the line only, so no string's name may begin with BEGIN or
    // END.
    if (line.compare(start, 5, "BEGIN") == 0) inside = true;
    if (line.compare(start, 3, "END") == 0) inside = false;
    const std::size_t quote = line.find('"');
    if (!inside || quote == std::string::npos) continue;
    const std::string name = line.substr(start, line.find(' ', start) - start);
    if (ids.count(name) == 0) throw std::runtime_error("no id for " + name);
    std::string text;
    // A doubled quotation mark adds one and goes on, a single one ends the text: "a ""b"" c" is
    // read as a "b" c.
    for (std::size_t i = quote + 1; i < line.size(); ++i) {
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          text += '"';
          ++i;
          continue;
        }
        break;
      }
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        continue;
      }
      text += line[i];
    }
    // Unescaping before decoding is sound because no byte of a multi-byte UTF-8 character equals a
    // quotation mark or a backslash.
    table[ids.at(name)] = FromUtf8(text);
  }
  return table;
}

// Points into the tables that Use keeps; null until the first Use, when LoadStringW falls back to
// English.
const std::map<unsigned, std::wstring>* current = nullptr;

}  // namespace

const std::map<unsigned, std::wstring>& Use(const std::string& language) {
  static std::map<std::string, std::map<unsigned, std::wstring>> tables;
  // The right side is evaluated first, so a Load that throws leaves no empty table to be taken for
  // a loaded one. Map entries do not move, so references handed out earlier outlive the loading of
  // another language.
  if (tables.count(language) == 0) tables[language] = Load(language);
  current = &tables[language];
  return *current;
}

}  // namespace string_table

HMODULE WINAPI GetModuleHandleW(LPCWSTR /*module_name*/) {
  return nullptr;
}

// With size 0, buffer is really the address of a pointer, which is set to the table's own text:
// the caller must neither change nor free it. An unknown id returns 0 and leaves the pointer
// alone.
int WINAPI LoadStringW(HINSTANCE /*instance*/, UINT id, LPWSTR buffer, int size) {
  if (string_table::current == nullptr) string_table::Use("en");
  const auto found = string_table::current->find(id);
  if (found == string_table::current->end()) return 0;
  if (size != 0) std::abort();  // the words ask for the pointer form only
  *reinterpret_cast<const wchar_t**>(buffer) = found->second.c_str();
  return static_cast<int>(found->second.size());
}

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD /*message*/, DWORD /*language*/,
                            LPWSTR buffer, DWORD size, va_list* arguments) {
  if ((flags & FORMAT_MESSAGE_FROM_STRING) == 0 || (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) == 0) {
    std::abort();
  }
  // With the argument-array flag, arguments is no real va_list but an array of pointer-sized
  // values.
  const auto* inserts = reinterpret_cast<const DWORD_PTR*>(arguments);
  std::wstring out;
  for (const wchar_t* at = static_cast<const wchar_t*>(source); *at != L'\0'; ++at) {
    if (*at != L'%') {
      out += *at;
      continue;
    }
    ++at;
    if (*at == L'%') {
      out += L'%';
      continue;
    }
    if (*at < L'1' || *at > L'9') std::abort();  // no other escape is used
    int number = *at - L'0';
    // A second digit always belongs to the number, so %12 is insert 12, not insert 1 followed by a
    // 2.
    if (at[1] >= L'0' && at[1] <= L'9') number = number * 10 + (*++at - L'0');
    std::wstring format = L"s";
    if (at[1] == L'!') {
      // In %2!d! at stands on the 2, so the format starts two further on; at is left on the
      // closing mark, which the loop then steps over.
      const wchar_t* end = std::wcschr(at + 2, L'!');
      format.assign(at + 2, end);
      at = end;
    }
    const DWORD_PTR value = inserts[number - 1];
    if (format == L"d") {
      // Cutting to 32 bits first gives -1 whether the caller widened it with or without its sign.
      out += std::to_wstring(static_cast<int>(static_cast<unsigned>(value)));
    } else if (format == L"u") {
      out += std::to_wstring(static_cast<unsigned>(value));
    } else if (format == L"s") {
      out += reinterpret_cast<const wchar_t*>(value);
    } else {
      std::abort();
    }
  }
  // This buffer comes from malloc and belongs to the caller, who gives it back through LocalFree
  // below.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // buffer is where the address of a buffer of at least size characters goes.
    auto* made = static_cast<wchar_t*>(
        std::malloc((std::max<std::size_t>(out.size(), size) + 1) * sizeof(wchar_t)));
    std::wcscpy(made, out.c_str());
    *reinterpret_cast<wchar_t**>(buffer) = made;
    return static_cast<DWORD>(out.size());
  }
  // The terminating zero needs room too: a size of 10 takes at most 9 characters. A longer text
  // returns 0 and leaves buffer untouched.
  if (out.size() + 1 > size) return 0;
  std::wcscpy(buffer, out.c_str());
  return static_cast<DWORD>(out.size());
}

HRSRC WINAPI FindResourceExW(HMODULE /*module*/, LPCWSTR type, LPCWSTR name, LANGID language) {
  if (type != RT_STRING) std::abort();
  // The low ten bits of a LANGID are the primary language, so every German variant gets the German
  // table and any other language the English one.
  const std::string tag = (language & 0x3ff) == LANG_GERMAN ? "de" : "en";
  // The tables of both languages, without changing the one LoadStringW
  // answers from.
  const std::map<unsigned, std::wstring>* before = string_table::current;
  const std::map<unsigned, std::wstring>& table = string_table::Use(tag);
  // Use has just switched the current table; a null is put back as well, so LoadStringW still
  // makes its own first choice.
  string_table::current = before;
  const unsigned block = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  static std::map<std::pair<std::string, unsigned>, std::vector<wchar_t>> blocks;
  // Static storage keeps the returned address valid after the call, since LoadResource and
  // LockResource merely pass it on.
  std::vector<wchar_t>& data = blocks[{tag, block}];
  if (data.empty()) {
    bool any = false;
    // Blocks count from 1: block 1 holds ids 0 to 15, block 7 ids 96 to 111.
    for (unsigned id = (block - 1) * 16; id < block * 16; ++id) {
      const auto found = table.find(id);
      const std::wstring text = found == table.end() ? std::wstring() : found->second;
      any = any || found != table.end();
      // An id without a string still takes its place with length 0, because a reader finds a
      // string by stepping over those before it.
      data.push_back(static_cast<wchar_t>(text.size()));
      data.insert(data.end(), text.begin(), text.end());
    }
    if (!any) return nullptr;
  }
  return data.data();
}

HGLOBAL WINAPI LoadResource(HMODULE /*module*/, HRSRC resource) {
  return resource;
}

LPVOID WINAPI LockResource(HGLOBAL loaded) {
  return loaded;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

int WINAPI MultiByteToWideChar(UINT /*code_page*/, DWORD /*flags*/, LPCSTR text, int bytes,
                               LPWSTR wide, int size) {
  // A null wide asks for the size needed, which is the byte count, as each ASCII byte becomes one
  // character.
  if (wide == nullptr) return bytes;
  for (int i = 0; i < bytes && i < size; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return bytes < size ? bytes : size;
}
