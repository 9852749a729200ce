#include "tools/check/check_layout.h"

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

void ApplyLayout(HWND dialog, int dpi, int warning_height) {
  RECT client;
  GetClientRect(dialog, &client);
  const int grown_x = client.right - Scaled(recorded.client.cx, dpi);
  const int grown_y = client.bottom - Scaled(recorded.client.cy, dpi);
  // The warning, the list and the port's text share the height between
  // the header and the controls below (layout_rules.h).
  MiddlePlaces places;
  places.warning_top = Scaled(PlaceOf(IDC_WARNING).top, dpi);
  places.warning_bottom = Scaled(PlaceOf(IDC_WARNING).bottom, dpi);
  places.list_top = Scaled(PlaceOf(IDC_PORTS).top, dpi);
  places.list_bottom = Scaled(PlaceOf(IDC_PORTS).bottom, dpi);
  places.detail_top = Scaled(PlaceOf(IDC_DETAIL).top, dpi);
  places.detail_bottom = Scaled(PlaceOf(IDC_DETAIL).bottom, dpi);
  places.client_height = Scaled(recorded.client.cy, dpi);
  const MiddleLayout middle = LayOutMiddle(places, client.bottom, warning_height);
  HDWP moves = BeginDeferWindowPos(kAnchorCount);
  for (int i = 0; i < kAnchorCount; ++i) {
    const Anchor& anchor = kAnchors[i];
    HWND control = GetDlgItem(dialog, anchor.id);
    if (control == nullptr) continue;
    const RECT& at = recorded.places[i];
    int left = Scaled(at.left, dpi) + grown_x * anchor.left / 100;
    int top = Scaled(at.top, dpi) + grown_y * anchor.top / 100;
    int right = Scaled(at.right, dpi) + grown_x * anchor.right / 100;
    int bottom = Scaled(at.bottom, dpi) + grown_y * anchor.bottom / 100;
    if (anchor.id == IDC_PORTS) top = middle.list_top, bottom = middle.list_bottom;
    if (anchor.id == IDC_DETAIL) top = middle.detail_top, bottom = middle.detail_bottom;
    if (anchor.id == IDC_WARNING) {
      bottom = top + middle.warning_height;
      ShowWindow(control, middle.warning_height > 0 ? SW_SHOWNA : SW_HIDE);
    }
    if (moves != nullptr) {
      moves = DeferWindowPos(moves, control, nullptr, left, top, right - left, bottom - top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      MoveWindow(control, left, top, right - left, bottom - top, TRUE);
    }
  }
  if (moves != nullptr) EndDeferWindowPos(moves);
  InvalidateRect(dialog, nullptr, TRUE);
}

SIZE SmallestWindow(int dpi) {
  // What the list and the port's text give up before the warning does, and
  // an eighth of the width: the four buttons still fit in a row.
  const RECT ports = PlaceOf(IDC_PORTS);
  const RECT detail = PlaceOf(IDC_DETAIL);
  const int shrink_y = MiddleGivesUp(ports.bottom - ports.top, detail.bottom - detail.top);
  return {Scaled(recorded.window.cx * 7 / 8, dpi), Scaled(recorded.window.cy - shrink_y, dpi)};
}
