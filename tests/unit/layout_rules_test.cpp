// Port Check's middle, laid out for every height from the template's own
// down to the smallest work area: the controls below never leave the
// client area, and the list is what shrinks first.
#include "tools/check/layout_rules.h"

#include <gtest/gtest.h>

namespace {

// The template's places at 144 DPI: 3 pixels a dialog unit down, as the
// dialog resource has them.
MiddlePlaces At144Dpi() {
  MiddlePlaces places;
  places.warning_top = 28 * 3, places.warning_bottom = 70 * 3;
  places.list_top = 73 * 3, places.list_bottom = 205 * 3;
  places.detail_top = 209 * 3, places.detail_bottom = 271 * 3;
  places.client_height = 375 * 3;
  return places;
}

void ExpectOrdered(const MiddleLayout& layout, int client_height, const char* what) {
  EXPECT_LE(layout.list_top, layout.list_bottom) << what << " at " << client_height;
  EXPECT_LT(layout.list_bottom, layout.detail_top) << what << " at " << client_height;
  EXPECT_LE(layout.detail_top, layout.detail_bottom) << what << " at " << client_height;
  EXPECT_GE(layout.warning_height, 0) << what << " at " << client_height;
}

TEST(LayoutRulesTest, WhatTheWindowAddsIsSharedAndWhatItLacksComesFromTheListFirst) {
  const MiddlePlaces places = At144Dpi();
  // As the template has it.
  MiddleLayout same = LayOutMiddle(places, places.client_height, 0);
  EXPECT_EQ(same.list_top, places.warning_top);
  EXPECT_EQ(same.detail_bottom, places.detail_bottom);
  // 100 pixels more: half each.
  MiddleLayout taller = LayOutMiddle(places, places.client_height + 100, 0);
  EXPECT_EQ(taller.list_bottom - taller.list_top, places.list_bottom - places.warning_top + 50);
  EXPECT_EQ(taller.detail_bottom - taller.detail_top,
            places.detail_bottom - places.detail_top + 50);
  // 100 pixels less: the list alone gives them up.
  MiddleLayout shorter = LayOutMiddle(places, places.client_height - 100, 0);
  EXPECT_EQ(shorter.detail_bottom - shorter.detail_top, places.detail_bottom - places.detail_top);
  EXPECT_EQ(shorter.detail_bottom, places.detail_bottom - 100);
}

// What the list and the port's text may give up sets the window's least
// height: 70 % of the list's and 60 % of the text's, at 144 DPI.
TEST(LayoutRulesTest, TheMiddleGivesUpMostOfTheListAndMoreThanHalfTheText) {
  EXPECT_EQ(MiddleGivesUp(396, 186), 390);
  EXPECT_EQ(MiddleGivesUp(0, 0), 0);
}

TEST(LayoutRulesTest, EveryHeightDownToTheSmallestWorkAreaKeepsTheControlsBelowInside) {
  const MiddlePlaces places = At144Dpi();
  // The controls below the port's text take the template's height from
  // its bottom to the client's.
  const int below = places.client_height - places.detail_bottom;
  for (int warning : {0, 126, 300}) {
    // 1024 x 768 at 144 DPI, less a caption, a frame and a taskbar.
    for (int client = places.client_height + 200; client >= 620; client -= 7) {
      const MiddleLayout layout = LayOutMiddle(places, client, warning);
      ExpectOrdered(layout, client, "the middle");
      // The port's text ends where the controls below begin, and those end
      // inside the client area.
      EXPECT_EQ(layout.detail_bottom + below, client) << warning << " at " << client;
      // A few rows of the list and lines of the text are always left.
      EXPECT_GE(layout.list_bottom - layout.list_top, (205 - 73) * 3 * 30 / 100) << client;
      EXPECT_GE(layout.detail_bottom - layout.detail_top, (271 - 209) * 3 * 40 / 100) << client;
      // The warning gives way only when nothing else can.
      if (layout.warning_height < warning) {
        EXPECT_EQ(layout.list_bottom - layout.list_top, (205 - 73) * 3 * 30 / 100) << client;
      }
    }
  }
  // Smaller than any window can be: nothing is of negative size.
  for (int client = 600; client >= 0; client -= 50) {
    ExpectOrdered(LayOutMiddle(places, client, 126), client, "below the smallest");
  }
}

}  // namespace
