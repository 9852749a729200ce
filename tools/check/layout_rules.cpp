#include "tools/check/layout_rules.h"

#include <algorithm>

namespace {

// The list's floors, in rows: every port of COM1 to COM9, then enough to
// choose among with a warning above, then the fewest still of use.
constexpr int kAllPortsRows = 9;
constexpr int kWarningRows = 6;
constexpr int kLeastRows = 3;

enum Piece { kHeader, kWarning, kList, kDetail, kAnswer, kPieceCount };

struct Step {
  Piece piece;
  int floor;
};

// The template's distances that no piece gives up: the margins and the
// gaps, the name box's row and everything below the answer.
struct Gaps {
  int above_warning, below_warning, above_detail, above_answer, below_answer;
};

Gaps GapsOf(const ColumnPlaces& p) {
  return {p.warning_top - p.header_bottom, p.list_top - p.warning_bottom,
          p.detail_top - p.list_bottom, p.answer_top - p.detail_bottom,
          p.client_height - p.answer_bottom};
}

int ListRows(const ColumnNeeds& needs, int rows) {
  return needs.list_chrome + rows * needs.list_row;
}

int FixedHeight(const ColumnPlaces& p, const Gaps& gaps) {
  return p.header_top + gaps.above_warning + gaps.above_detail + gaps.above_answer +
         gaps.below_answer;
}

}  // namespace

int SmallestColumn(const ColumnPlaces& places, const ColumnNeeds& needs) {
  const Gaps gaps = GapsOf(places);
  const int header = std::min(places.header_bottom - places.header_top, needs.line);
  const int detail =
      std::min(places.detail_bottom - places.detail_top, needs.line + needs.detail_chrome);
  const int answer = std::min(places.answer_bottom - places.answer_top, needs.line);
  return FixedHeight(places, gaps) + header + ListRows(needs, kLeastRows) + detail + answer;
}

ColumnLayout LayOutColumn(const ColumnPlaces& places, const ColumnNeeds& needs, int client_height) {
  const Gaps gaps = GapsOf(places);
  const bool warning = needs.warning > 0;
  int height[kPieceCount];
  height[kHeader] = places.header_bottom - places.header_top;
  // The warning's piece holds the gap below it, which goes with it.
  height[kWarning] = warning ? needs.warning + gaps.below_warning : 0;
  // The list takes the template's place of the warning and the list, less
  // what the warning needs now, and at least the rows of every port.
  const int list_place =
      places.list_bottom - places.warning_top - (warning ? needs.warning + gaps.below_warning : 0);
  height[kList] = std::max(list_place, ListRows(needs, kAllPortsRows));
  height[kDetail] = places.detail_bottom - places.detail_top;
  height[kAnswer] = places.answer_bottom - places.answer_top;

  int available = client_height - FixedHeight(places, gaps);
  int wanted = 0;
  for (int piece : height) wanted += piece;
  if (available >= wanted) {
    // Grown: the list and the port's text share it.
    const int extra = available - wanted;
    height[kList] += extra / 2;
    height[kDetail] += extra - extra / 2;
  } else {
    const int detail_line = needs.line + needs.detail_chrome;
    const Step steps[] = {
        {kList, ListRows(needs, kAllPortsRows)},
        {kAnswer, needs.line},
        {kHeader, needs.line},
        {kDetail, detail_line},
        {kList, ListRows(needs, kWarningRows)},
        {kWarning, needs.line + gaps.below_warning},
        {kList, ListRows(needs, kLeastRows)},
        // Smaller than the window can be made: whatever is left.
        {kWarning, 0},
        {kDetail, 0},
        {kList, 0},
        {kAnswer, 0},
        {kHeader, 0},
    };
    int lacking = wanted - available;
    for (const Step& step : steps) {
      if (lacking <= 0) break;
      int given = std::min(lacking, height[step.piece] - step.floor);
      if (given <= 0) continue;
      // A warning goes whole once it is down to its line: what that frees
      // beyond the need goes back to the list.
      if (step.piece == kWarning && step.floor == 0) given = height[kWarning];
      // The header and the answer give up whole lines, never half of one.
      if ((step.piece == kHeader || step.piece == kAnswer) && needs.line > 0 && step.floor > 0) {
        const int kept =
            std::max(step.floor, (height[step.piece] - given) / needs.line * needs.line);
        given = height[step.piece] - kept;
      }
      height[step.piece] -= given;
      lacking -= given;
    }
    if (lacking < 0) height[kList] -= lacking;
  }

  ColumnLayout layout;
  int y = places.header_top;
  layout.header_height = height[kHeader];
  y += height[kHeader] + gaps.above_warning;
  layout.warning_top = y;
  layout.warning_height = height[kWarning] > 0 ? height[kWarning] - gaps.below_warning : 0;
  y += height[kWarning];
  layout.list_top = y;
  layout.list_bottom = y += height[kList];
  layout.detail_top = y += gaps.above_detail;
  layout.detail_bottom = y += height[kDetail];
  layout.answer_top = y += gaps.above_answer;
  layout.answer_bottom = y += height[kAnswer];
  // The name box's row keeps its distance below the port's text.
  layout.name_row_moved = layout.detail_bottom - places.detail_bottom;
  return layout;
}
