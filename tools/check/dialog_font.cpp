#include "tools/check/dialog_font.h"

#include <cstring>
#include <cwchar>

namespace {

// A DIALOGEX template opens with 13 WORDs: version, signature, help id,
// extended style, style, item count and the four coordinates.
constexpr std::size_t kFixedHeaderWords = 13;
constexpr WORD kExtendedSignature = 0xFFFF;

// Past a menu or class field: none (0), an ordinal (0xFFFF, then the
// number) or a zero-terminated name.
bool SkipNameOrOrdinal(const WORD* words, std::size_t count, std::size_t* at) {
  if (*at >= count) return false;
  if (words[*at] == 0) {
    *at += 1;
  } else if (words[*at] == 0xFFFF) {
    *at += 2;
  } else {
    while (*at < count && words[*at] != 0) ++*at;
    ++*at;
  }
  return *at <= count;
}

bool SkipString(const WORD* words, std::size_t count, std::size_t* at) {
  while (*at < count && words[*at] != 0) ++*at;
  ++*at;
  return *at <= count;
}

}  // namespace

std::vector<WORD> DialogInFont(HINSTANCE module, int id, const LOGFONTW& face, WORD points) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const auto* words = static_cast<const WORD*>(LockResource(loaded));
  const std::size_t count = SizeofResource(module, found) / sizeof(WORD);
  if (words == nullptr || count < kFixedHeaderWords || words[1] != kExtendedSignature) return {};
  DWORD style = 0;
  std::memcpy(&style, words + 6, sizeof style);
  if ((style & DS_SETFONT) == 0) return {};
  std::size_t at = kFixedHeaderWords;
  if (!SkipNameOrOrdinal(words, count, &at) || !SkipNameOrOrdinal(words, count, &at) ||
      !SkipString(words, count, &at)) {
    return {};
  }
  const std::size_t font_at = at;
  at += 3;  // points, weight, italic and character set
  if (!SkipString(words, count, &at)) return {};
  // The items start at the next DWORD boundary, and each is aligned
  // within itself from there: moved whole to the new boundary, they stay
  // aligned.
  const std::size_t items_at = (at + 1) & ~static_cast<std::size_t>(1);

  std::vector<WORD> out(words, words + font_at);
  out.push_back(points);
  out.push_back(static_cast<WORD>(face.lfWeight));
  out.push_back(static_cast<WORD>(face.lfItalic | (face.lfCharSet << 8)));
  for (const wchar_t* c = face.lfFaceName; *c != L'\0'; ++c) out.push_back(*c);
  out.push_back(0);
  if (out.size() % 2 != 0) out.push_back(0);
  if (items_at < count) out.insert(out.end(), words + items_at, words + count);
  return out;
}

LOGFONTW MessageFont(WORD* points) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font = {};
  // The metrics come at the system's DPI: the points follow from that.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    std::wcscpy(font.lfFaceName, L"MS Shell Dlg 2");
    font.lfWeight = FW_NORMAL;
    *points = 8;
    return font;
  }
  font = metrics.lfMessageFont;
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  const int rounded = MulDiv(height, 72, dpi > 0 ? dpi : 96);
  *points = static_cast<WORD>(rounded > 0 ? rounded : 8);
  return font;
}
