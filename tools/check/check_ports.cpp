/*
 * Draws the status discs and fills and sizes the three-column list of ports. The rows go in once,
 * in port order, and later updates find a row by its port number alone, so nothing may sort or
 * remove rows. A row holds only an icon's number: the picture comes from the image list the window
 * attaches, whose order must stay that of StatusIcon. Column widths are measured from what the
 * cells hold at that moment, so they are sized again after the words, the font or the window's
 * width change.
 */
#include "tools/check/check_ports.h"

#include <algorithm>
#include <cwchar>

#include "probe/scan.h"
#include "tools/check/check_words.h"
#include "tools/check/resource.h"

namespace {

constexpr int kBaseDpi = 96;

// Sizes here are written for 96 DPI. MulDiv rounds to the nearest pixel: 20 becomes 30 at 144 DPI.
int Scaled(int dips, int dpi) {
  return MulDiv(dips, dpi, kBaseDpi);
}

// The list measures in its own current font and adds no padding, so ColumnWidth has to add the
// margins.
int TextWidth(HWND list, const wchar_t* text) {
  return static_cast<int>(
      SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
}

// The widest of a column's header and cells, with the list's own margins.
int ColumnWidth(HWND list, int column, int dpi) {
  wchar_t text[256];
  LVCOLUMNW header = {};
  header.mask = LVCF_TEXT;
  header.pszText = text;
  header.cchTextMax = sizeof text / sizeof text[0];
  int widest = 0;
  // If the header cannot be read, the buffer holds nothing to measure and the width starts from 0.
  if (SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&header))) {
    widest = TextWidth(list, text);
  }
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text / sizeof text[0];
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    // The first column's cells start after the status disc.
    widest = std::max(widest, TextWidth(list, text) + (column == 0 ? Scaled(20, dpi) : 0));
  }
  // Every label the Status column can come to show, so that it never
  // grows, nor cuts one off, as the probe goes.
  if (column == 1) {
    for (const std::wstring& label : check_words::EveryStatusLabel()) {
      widest = std::max(widest, TextWidth(list, label.c_str()));
    }
  }
  // A cell's own margins, both sides, with room to spare.
  return widest + Scaled(20, dpi);
}

}  // namespace

namespace {

void Segment(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The white mark inside a disc, in a pen as wide as an eighth of it.
void DrawMark(HDC dc, int icon, int size) {
  const int pen_width = std::max(2, size / 8);
  HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(255, 255, 255));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // Positions are in sixteenths of the icon's side, so the marks grow with the DPI: at(4) is 4 at
  // size 16 and 6 at size 24.
  const auto at = [size](int sixteenths) { return size * sixteenths / 16; };
  switch (icon) {
    case kIconFound: {
      const POINT check[] = {{at(4), at(8)}, {at(7), at(11)}, {at(12), at(5)}};
      Polyline(dc, check, 3);
      break;
    }
    case kIconFailed:
      Segment(dc, at(5), at(5), at(11), at(11));
      Segment(dc, at(11), at(5), at(5), at(11));
      break;
    case kIconRefused:
    case kIconNotKept:
      Segment(dc, at(8), at(4), at(8), at(9));
      // The dot under the stroke. An odd pen width puts its spare pixel on the right: 3 reaches 1
      // to the left and 2 to the right.
      Rectangle(dc, at(8) - pen_width / 2, at(11), at(8) + (pen_width + 1) / 2, at(12) + 1);
      break;
    case kIconBusy:
      Segment(dc, at(6), at(5), at(6), at(11));
      Segment(dc, at(10), at(5), at(10), at(11));
      break;
    case kIconProbing:
      Ellipse(dc, at(6), at(6), at(10) + 1, at(10) + 1);
      break;
    default:
      break;
  }
  // GDI does not delete a pen that is still selected, so the old objects go back first.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

}  // namespace

// Each call makes a new list, which the caller owns; ApplyDpiResources destroys the one it
// replaces.
HIMAGELIST MakeStatusIcons(int dpi) {
  const int size = Scaled(16, dpi);
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 8, 0);
  // In StatusIcon's order; a device found but not kept is amber: there,
  // but of no use to a program.
  const COLORREF colors[] = {RGB(150, 150, 150), RGB(140, 80, 200), RGB(230, 120, 0),
                             RGB(210, 40, 40),   RGB(30, 160, 60),  RGB(40, 110, 220),
                             RGB(225, 185, 0),   RGB(150, 150, 150)};
  // This checks the number of colours, not their order, and relies on kIconWaiting staying the
  // last icon.
  static_assert(sizeof colors / sizeof colors[0] == kIconWaiting + 1, "a colour for each icon");
  // Pixels of exactly this colour become transparent in ImageList_AddMasked, so no icon may use
  // it.
  const COLORREF transparent = RGB(255, 0, 255);
  HDC screen = GetDC(nullptr);
  for (int icon = 0; icon <= kIconWaiting; ++icon) {
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC: a bitmap compatible with the new memory DC would be monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HBRUSH background = CreateSolidBrush(transparent);
    const RECT all = {0, 0, size, size};
    FillRect(dc, &all, background);
    HBRUSH fill = CreateSolidBrush(colors[icon]);
    const int inset = size / 8;
    if (icon == kIconAbsent) {
      // No port: an empty ring.
      HPEN ring = CreatePen(PS_SOLID, std::max(2, size / 8), colors[icon]);
      HGDIOBJ old_pen = SelectObject(dc, ring);
      HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Ellipse(dc, inset + 1, inset + 1, size - inset, size - inset);
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      DeleteObject(ring);
    } else {
      HGDIOBJ old_brush = SelectObject(dc, fill);
      HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
      // Waiting: a small dot, not yet a disc.
      const int in = icon == kIconWaiting ? size * 5 / 16 : inset;
      // Without a pen, GDI draws the figure a pixel short at the right and bottom, hence the + 1.
      // At size 16 the bounds are 2 to 15 for a disc and 5 to 12 for the waiting dot.
      Ellipse(dc, in, in, size - in + 1, size - in + 1);
      SelectObject(dc, old_pen);
      SelectObject(dc, old_brush);
      DrawMark(dc, icon, size);
    }
    // The bitmap must be out of the DC before the image list can read it.
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    ImageList_AddMasked(list, bitmap, transparent);
    DeleteObject(bitmap);
    DeleteObject(fill);
    DeleteObject(background);
  }
  ReleaseDC(nullptr, screen);
  return list;
}

int IconOf(const report::PortReport& port) {
  // Asked before the status, so that a device not kept shows amber whatever its status says.
  if (report::NotKept(port)) return kIconNotKept;
  switch (port.status) {
    case report::PortStatus::kAbsent:
      return kIconAbsent;
    case report::PortStatus::kBusy:
      return kIconBusy;
    case report::PortStatus::kRefused:
      return kIconRefused;
    case report::PortStatus::kFailed:
      return kIconFailed;
    case report::PortStatus::kFound:
      return kIconFound;
  }
  return kIconAbsent;
}

void SetUpPortList(HWND list, int dpi) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  const UINT columns[] = {IDS_COLUMN_PORT, IDS_COLUMN_STATUS, IDS_COLUMN_DEVICE};
  for (int i = 0; i < 3; ++i) {
    std::wstring title = check_words::Text(columns[i]);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = &title[0];
    column.cx = Scaled(80, dpi);
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  for (int port = kFirstPort; port <= kLastPort; ++port) {
    wchar_t name[8];
    std::swprintf(name, sizeof name / sizeof name[0], L"COM%d", port);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Row 0 is kFirstPort, so COM3 is row 2; SetPortRow counts the same way.
    item.iItem = port - kFirstPort;
    item.pszText = name;
    item.iImage = kIconAbsent;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void SetPortRow(HWND list, int port, const std::wstring& status, const std::wstring& device,
                int icon) {
  const int row = port - kFirstPort;
  LVITEMW item = {};
  // With only the image in the mask, the port's name in the first column stays as it is.
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = icon;
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(status.c_str()));
  ListView_SetItemText(list, row, 2, const_cast<wchar_t*>(device.c_str()));
}

void SizePortColumns(HWND list, int dpi) {
  RECT inside;
  GetClientRect(list, &inside);
  // The first two columns are set before their widths are read back for the third.
  ListView_SetColumnWidth(list, 0, ColumnWidth(list, 0, dpi));
  ListView_SetColumnWidth(list, 1, ColumnWidth(list, 1, dpi));
  // Room for a vertical scroll bar, which a short list gets: without it
  // the columns would need a horizontal one as well.
  const int used = ListView_GetColumnWidth(list, 0) + ListView_GetColumnWidth(list, 1) +
                   GetSystemMetrics(SM_CXVSCROLL);
  ListView_SetColumnWidth(list, 2, std::max<int>(inside.right - used, Scaled(80, dpi)));
}
