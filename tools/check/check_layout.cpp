#include "tools/check/check_layout.h"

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
  RECT client;
  GetClientRect(dialog, &client);
  recorded.client = {client.right, client.bottom};
  RECT window;
  GetWindowRect(dialog, &window);
  recorded.window = {window.right - window.left, window.bottom - window.top};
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
  // The list starts below the warning as tall as its text, or where the
  // warning would be.
  const RECT warning = PlaceOf(IDC_WARNING);
  const int list_top = warning_height > 0 ? Scaled(warning.top, dpi) + warning_height +
                                                Scaled(PlaceOf(IDC_PORTS).top - warning.bottom, dpi)
                                          : Scaled(warning.top, dpi);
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
    if (anchor.id == IDC_PORTS) top = list_top;
    if (anchor.id == IDC_WARNING) {
      bottom = top + warning_height;
      ShowWindow(control, warning_height > 0 ? SW_SHOWNA : SW_HIDE);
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
  // Half the list's and the port's text's height may go, and a quarter of
  // an eighth of the width: the four buttons still fit in a row.
  const RECT ports = PlaceOf(IDC_PORTS);
  const RECT detail = PlaceOf(IDC_DETAIL);
  const int shrink_y = ((ports.bottom - ports.top) + (detail.bottom - detail.top)) / 2;
  return {Scaled(recorded.window.cx * 7 / 8, dpi), Scaled(recorded.window.cy - shrink_y, dpi)};
}
