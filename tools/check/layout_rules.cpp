#include "tools/check/layout_rules.h"

namespace {

// Of their heights in the template, in percent: what the list and the
// port's text keep before anything else gives way. Some three rows of the
// list, and as many lines of the text.
constexpr int kListKeptPercent = 30;
constexpr int kDetailKeptPercent = 40;

int AtLeastZero(int value) {
  return value > 0 ? value : 0;
}

}  // namespace

int MiddleGivesUp(int list_height, int detail_height) {
  return list_height - list_height * kListKeptPercent / 100 + detail_height -
         detail_height * kDetailKeptPercent / 100;
}

MiddleLayout LayOutMiddle(const MiddlePlaces& places, int client_height, int warning_height) {
  MiddleLayout layout;
  const int grown = client_height - places.client_height;
  const int list_height = places.list_bottom - places.list_top;
  const int detail_height = places.detail_bottom - places.detail_top;
  const int list_kept = list_height * kListKeptPercent / 100;
  const int detail_kept = detail_height * kDetailKeptPercent / 100;
  const int gap = places.detail_top - places.list_bottom;
  const int warning_gap = places.list_top - places.warning_bottom;
  // The port's text ends where the controls below, following the bottom,
  // begin.
  layout.detail_bottom = places.detail_bottom + grown;
  const auto list_top_for = [&](int warning) {
    return warning > 0 ? places.warning_top + warning + warning_gap : places.warning_top;
  };
  int available = layout.detail_bottom - gap - list_top_for(warning_height);
  if (available < list_kept + detail_kept && warning_height > 0) {
    // The warning gives way last; what of it is cut is cut from its end.
    const int cut = warning_height < list_kept + detail_kept - available
                        ? warning_height
                        : list_kept + detail_kept - available;
    warning_height -= cut;
    available = layout.detail_bottom - gap - list_top_for(warning_height);
  }
  layout.warning_height = warning_height;
  layout.list_top = list_top_for(warning_height);
  // The list as tall as the template makes it below this warning (a
  // hidden one gives it its place).
  const int list_natural = places.list_bottom - layout.list_top;
  int list = 0;
  if (list_natural >= list_kept && available >= list_natural + detail_height) {
    list = list_natural + (available - list_natural - detail_height) / 2;
  } else if (available >= list_kept + detail_height) {
    list = available - detail_height;
  } else if (available >= list_kept + detail_kept) {
    list = list_kept;
  } else {
    // Smaller than the window can be made: both shrink alike.
    const int kept = list_kept + detail_kept;
    list = kept > 0 ? AtLeastZero(available) * list_kept / kept : 0;
  }
  layout.list_bottom = layout.list_top + list;
  layout.detail_top = layout.list_bottom + gap;
  if (layout.detail_bottom < layout.detail_top) layout.detail_bottom = layout.detail_top;
  return layout;
}
