// Port Check's column, laid out for the screens, DPIs and text sizes users
// have: the controls below stay in the client area, the list keeps every
// port while anything else can give way, and what gives way goes in order.
#include "tools/check/layout_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The dialog template's column, in dialog units.
constexpr int kTemplateHeightDlu = 377;

// The window's fonts at a DPI and a text size: the message font's height,
// 15 pixels at 96 DPI, is 8 vertical dialog units.
struct Fonts {
  int dpi;
  int text_percent;
  int Line() const { return 15 * dpi / 96 * text_percent / 100; }
  int Dlu(int units) const { return units * Line() / 8; }
  ColumnNeeds Needs(int warning_lines) const {
    ColumnNeeds needs;
    needs.line = Line();
    // A row is the taller of a line and the status icon, with a margin.
    needs.list_row = std::max(Line(), 16 * dpi / 96) + 3 * dpi / 96;
    needs.list_chrome = Line() + 8 * dpi / 96;
    needs.detail_chrome = 8 * dpi / 96;
    needs.warning = warning_lines * Line();
    return needs;
  }
  ColumnPlaces Places() const {
    ColumnPlaces places;
    places.header_top = Dlu(7), places.header_bottom = Dlu(25);
    places.warning_top = Dlu(29), places.warning_bottom = Dlu(71);
    places.list_top = Dlu(75), places.list_bottom = Dlu(207);
    places.detail_top = Dlu(211), places.detail_bottom = Dlu(273);
    places.answer_top = Dlu(295), places.answer_bottom = Dlu(319);
    places.client_height = Dlu(kTemplateHeightDlu);
    return places;
  }
};

int Rows(const ColumnLayout& layout, const ColumnNeeds& needs) {
  return (layout.list_bottom - layout.list_top - needs.list_chrome) / needs.list_row;
}

std::string Case(const Fonts& fonts, int client, int warning_lines) {
  return std::to_string(fonts.dpi) + " DPI, text " + std::to_string(fonts.text_percent) +
         " %, client " + std::to_string(client) + " px, warning of " +
         std::to_string(warning_lines) + " lines";
}

TEST(LayoutRulesTest, AtTheTemplatesHeightEachPieceHasItsPlaceAndWhatIsAddedIsShared) {
  const Fonts fonts{144, 100};
  const ColumnPlaces places = fonts.Places();
  const ColumnNeeds needs = fonts.Needs(0);
  const ColumnLayout same = LayOutColumn(places, needs, places.client_height);
  EXPECT_EQ(same.header_height, places.header_bottom - places.header_top);
  EXPECT_EQ(same.warning_height, 0);
  // A hidden warning gives its place to the list.
  EXPECT_EQ(same.list_top, places.warning_top);
  EXPECT_EQ(same.list_bottom, places.list_bottom);
  EXPECT_EQ(same.detail_bottom, places.detail_bottom);
  EXPECT_EQ(same.answer_bottom, places.answer_bottom);
  EXPECT_EQ(same.name_row_moved, 0);
  // 100 pixels more: half each for the list and the port's text.
  const ColumnLayout taller = LayOutColumn(places, needs, places.client_height + 100);
  EXPECT_EQ(taller.list_bottom - taller.list_top, places.list_bottom - places.warning_top + 50);
  EXPECT_EQ(taller.detail_bottom - taller.detail_top,
            places.detail_bottom - places.detail_top + 50);
  EXPECT_EQ(taller.name_row_moved, 100);
  EXPECT_EQ(taller.answer_bottom, places.answer_bottom + 100);
}

TEST(LayoutRulesTest, WhatTheWindowLacksIsGivenUpInOrder) {
  const Fonts fonts{144, 100};
  const ColumnPlaces places = fonts.Places();
  const ColumnNeeds needs = fonts.Needs(2);
  const int line = needs.line;
  int last_rows = 1000, last_detail = 1 << 20;
  for (int client = places.client_height; client >= 0; client -= 3) {
    const ColumnLayout layout = LayOutColumn(places, needs, client);
    const std::string what = Case(fonts, client, 2);
    const int rows = Rows(layout, needs);
    const int detail = layout.detail_bottom - layout.detail_top;
    // Each piece only shrinks as the window does, but for the list when
    // the warning goes: it takes the warning's place.
    if (layout.warning_height > 0) {
      EXPECT_LE(rows, last_rows) << what;
    }
    EXPECT_LE(detail, last_detail) << what;
    last_rows = rows, last_detail = detail;
    if (rows < 9) {
      EXPECT_LE(detail, line + needs.detail_chrome) << what;
      EXPECT_LE(layout.answer_bottom - layout.answer_top, line) << what;
      EXPECT_LE(layout.header_height, line) << what;
    }
    // The warning keeps its lines while the list shows six rows or more.
    if (layout.warning_height < needs.warning) {
      EXPECT_LE(rows, 6) << what;
    }
    // A warning shows at least its first line, or goes whole once the list
    // is down to three rows.
    EXPECT_TRUE(layout.warning_height == 0 || layout.warning_height >= line) << what;
    if (layout.warning_height == 0) {
      EXPECT_LE(rows, 3 + (line + fonts.Dlu(4)) / needs.list_row + 1) << what;
    }
    EXPECT_GE(layout.warning_height, 0) << what;
    EXPECT_LE(layout.list_top, layout.list_bottom) << what;
    EXPECT_LE(layout.list_bottom, layout.detail_top) << what;
    EXPECT_LE(layout.detail_top, layout.detail_bottom) << what;
    EXPECT_LE(layout.answer_top, layout.answer_bottom) << what;
  }
}

// Screens as users have them, less a caption, a frame and a taskbar; the
// window is as tall as the template, or as the work area where that is
// less.
TEST(LayoutRulesTest, OnEveryScreenTheControlsBelowStayInsideAndTheListKeepsItsPorts) {
  struct Screen {
    int dpi, text_percent, height;
    int rows_without_warning, rows_with_warning;  // at least; 0: no floor
  };
  const Screen screens[] = {
      {96, 100, 768, 9, 6},   {96, 150, 768, 9, 6},   {144, 100, 768, 9, 6},
      {144, 125, 768, 0, 0},  {144, 150, 768, 0, 0},  {144, 100, 1080, 9, 6},
      {192, 100, 1080, 9, 6}, {192, 100, 1440, 9, 6}, {192, 150, 1440, 9, 6},
      {120, 100, 768, 9, 6},  {120, 150, 900, 9, 6},  {168, 100, 1050, 9, 6},
  };
  for (const Screen& screen : screens) {
    const Fonts fonts{screen.dpi, screen.text_percent};
    const ColumnPlaces places = fonts.Places();
    const int taskbar = 40 * screen.dpi / 96, frame = 31 * screen.dpi / 96;
    const int client = std::min(places.client_height, screen.height - taskbar - frame);
    const int below = places.client_height - places.answer_bottom;
    for (int lines : {0, 2, 4}) {
      const ColumnNeeds needs = fonts.Needs(lines);
      const ColumnLayout layout = LayOutColumn(places, needs, client);
      const std::string what =
          Case(fonts, client, lines) + " on " + std::to_string(screen.height) + " px";
      if (client >= SmallestColumn(places, needs)) {
        EXPECT_EQ(layout.answer_bottom + below, client) << what;
      }
      const int floor = lines == 0 ? screen.rows_without_warning : screen.rows_with_warning;
      EXPECT_GE(Rows(layout, needs), floor) << what;
    }
  }
}

TEST(LayoutRulesTest, TheSmallestColumnKeepsThreeRowsAndALineOfEachOtherPiece) {
  const Fonts fonts{96, 100};
  const ColumnPlaces places = fonts.Places();
  const ColumnNeeds needs = fonts.Needs(0);
  const int smallest = SmallestColumn(places, needs);
  const ColumnLayout layout = LayOutColumn(places, needs, smallest);
  EXPECT_EQ(Rows(layout, needs), 3);
  EXPECT_EQ(layout.header_height, needs.line);
  EXPECT_EQ(layout.answer_bottom - layout.answer_top, needs.line);
  EXPECT_EQ(layout.detail_bottom - layout.detail_top, needs.line + needs.detail_chrome);
  EXPECT_EQ(layout.answer_bottom + places.client_height - places.answer_bottom, smallest);
}

}  // namespace
