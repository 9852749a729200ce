#include "tools/check/check_layout.h"

#include <initializer_list>

#include "tools/check/layout_rules.h"
#include "tools/check/resource.h"

namespace {

// Of what a resize adds, in percent: how far each edge moves.
struct Anchor {
  int id;
  int left, top, right, bottom;
};

constexpr Anchor kAnchors[] = {
    {IDC_HEADER, 0, 0, 100, 0},       {IDC_WARNING, 0, 0, 100, 0},
    {IDC_PORTS, 0, 0, 100, 50},       {IDC_DETAIL, 0, 50, 100, 100},
    {IDC_NAME_LABEL, 0, 100, 0, 100}, {IDC_NAME, 0, 100, 100, 100},
    {IDC_FIND, 100, 100, 100, 100},   {IDC_ANSWER, 0, 100, 100, 100},
    {IDC_PROGRESS, 0, 100, 100, 100}, {IDC_STATUS, 0, 100, 100, 100},
    {IDC_AGAIN, 0, 100, 0, 100},      {IDC_COPY, 0, 100, 0, 100},
    {IDC_SAVE, 0, 100, 0, 100},       {IDC_CLOSE, 100, 100, 100, 100},
};
constexpr int kAnchorCount = sizeof kAnchors / sizeof kAnchors[0];

struct Recorded {
  RECT places[kAnchorCount];
  SIZE client;
  SIZE window;
  int dpi;
};

Recorded recorded;

int Scaled(int value, int dpi) {
  return MulDiv(value, dpi, recorded.dpi);
}

RECT PlaceOf(int id) {
  for (int i = 0; i < kAnchorCount; ++i) {
    if (kAnchors[i].id == id) return recorded.places[i];
  }
  return RECT{};
}

}  // namespace

void RecordLayout(HWND dialog, int dpi) {
  recorded.dpi = dpi;
  // The template's size, not the client area's: a dialog larger than the
  // screen may already have been cut to it, its controls still placed for
  // the whole template, which is what every place below is relative to.
  RECT client = {0, 0, PORT_CHECK_WIDTH_DLU, PORT_CHECK_HEIGHT_DLU};
  MapDialogRect(dialog, &client);
  recorded.client = {client.right, client.bottom};
  RECT now;
  GetClientRect(dialog, &now);
  RECT window;
  GetWindowRect(dialog, &window);
  // The frame and caption around the client area, whatever its size.
  recorded.window = {client.right + (window.right - window.left) - now.right,
                     client.bottom + (window.bottom - window.top) - now.bottom};
  for (int i = 0; i < kAnchorCount; ++i) {
    RECT place = {};
    HWND control = GetDlgItem(dialog, kAnchors[i].id);
    if (control != nullptr) {
      GetWindowRect(control, &place);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    }
    recorded.places[i] = place;
  }
}

namespace {

ColumnPlaces PlacesAt(int dpi) {
  ColumnPlaces places;
  places.header_top = Scaled(PlaceOf(IDC_HEADER).top, dpi);
  places.header_bottom = Scaled(PlaceOf(IDC_HEADER).bottom, dpi);
  places.warning_top = Scaled(PlaceOf(IDC_WARNING).top, dpi);
  places.warning_bottom = Scaled(PlaceOf(IDC_WARNING).bottom, dpi);
  places.list_top = Scaled(PlaceOf(IDC_PORTS).top, dpi);
  places.list_bottom = Scaled(PlaceOf(IDC_PORTS).bottom, dpi);
  places.detail_top = Scaled(PlaceOf(IDC_DETAIL).top, dpi);
  places.detail_bottom = Scaled(PlaceOf(IDC_DETAIL).bottom, dpi);
  places.answer_top = Scaled(PlaceOf(IDC_ANSWER).top, dpi);
  places.answer_bottom = Scaled(PlaceOf(IDC_ANSWER).bottom, dpi);
  places.client_height = Scaled(recorded.client.cy, dpi);
  return places;
}

bool IsNameRow(int id) {
  return id == IDC_NAME_LABEL || id == IDC_NAME || id == IDC_FIND;
}

// The command buttons keep their size and gaps while they fit; on a
// window narrower than that they share its width alike.
void ShareButtonRow(RECT* places, int dpi, int client_width) {
  int again = 0, copy = 0, save = 0, close = 0;
  for (int i = 0; i < kAnchorCount; ++i) {
    if (kAnchors[i].id == IDC_AGAIN) again = i;
    if (kAnchors[i].id == IDC_COPY) copy = i;
    if (kAnchors[i].id == IDC_SAVE) save = i;
    if (kAnchors[i].id == IDC_CLOSE) close = i;
  }
  const int gap = Scaled(recorded.places[copy].left - recorded.places[again].right, dpi);
  if (places[save].right + gap <= places[close].left) return;
  const int margin = places[again].left;
  const int width = (client_width - 2 * margin - 3 * gap) / 4;
  int left = margin;
  for (int i : {again, copy, save, close}) {
    places[i].left = left;
    places[i].right = left + (width > 0 ? width : 0);
    left = places[i].right + gap;
  }
}

}  // namespace

void ApplyLayout(HWND dialog, int dpi, const ColumnNeeds& needs) {
  RECT client;
  GetClientRect(dialog, &client);
  const int grown_x = client.right - Scaled(recorded.client.cx, dpi);
  const int grown_y = client.bottom - Scaled(recorded.client.cy, dpi);
  const ColumnLayout column = LayOutColumn(PlacesAt(dpi), needs, client.bottom);
  RECT places[kAnchorCount];
  for (int i = 0; i < kAnchorCount; ++i) {
    const Anchor& anchor = kAnchors[i];
    const RECT& at = recorded.places[i];
    RECT& place = places[i];
    place.left = Scaled(at.left, dpi) + grown_x * anchor.left / 100;
    place.top = Scaled(at.top, dpi) + grown_y * anchor.top / 100;
    place.right = Scaled(at.right, dpi) + grown_x * anchor.right / 100;
    place.bottom = Scaled(at.bottom, dpi) + grown_y * anchor.bottom / 100;
    switch (anchor.id) {
      case IDC_HEADER:
        place.bottom = place.top + column.header_height;
        break;
      case IDC_WARNING:
        place.top = column.warning_top;
        place.bottom = column.warning_top + column.warning_height;
        break;
      case IDC_PORTS:
        place.top = column.list_top, place.bottom = column.list_bottom;
        break;
      case IDC_DETAIL:
        place.top = column.detail_top, place.bottom = column.detail_bottom;
        break;
      case IDC_ANSWER:
        place.top = column.answer_top, place.bottom = column.answer_bottom;
        break;
      default:
        if (IsNameRow(anchor.id)) {
          place.top = Scaled(at.top, dpi) + column.name_row_moved;
          place.bottom = Scaled(at.bottom, dpi) + column.name_row_moved;
        }
    }
  }
  ShareButtonRow(places, dpi, client.right);
  HDWP moves = BeginDeferWindowPos(kAnchorCount);
  for (int i = 0; i < kAnchorCount; ++i) {
    HWND control = GetDlgItem(dialog, kAnchors[i].id);
    if (control == nullptr) continue;
    const RECT& place = places[i];
    if (kAnchors[i].id == IDC_WARNING)
      ShowWindow(control, column.warning_height > 0 ? SW_SHOWNA : SW_HIDE);
    if (moves != nullptr) {
      moves = DeferWindowPos(moves, control, nullptr, place.left, place.top,
                             place.right - place.left, place.bottom - place.top,
                             // Without the old bits copied: a control that moves
                             // repaints itself whole, leaving nothing where it was.
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    } else {
      MoveWindow(control, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 TRUE);
    }
  }
  if (moves != nullptr) EndDeferWindowPos(moves);
  // The dialog and every control anew: a static or the list's header does
  // not repaint itself when only its size changes.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

SIZE SmallestWindow(int dpi, const ColumnNeeds& needs) {
  // The column's least height without a warning, and an eighth less than
  // the template's width: the four buttons still fit in a row.
  const int frame_y = Scaled(recorded.window.cy - recorded.client.cy, dpi);
  return {Scaled(recorded.window.cx * 7 / 8, dpi), SmallestColumn(PlacesAt(dpi), needs) + frame_y};
}
