// The vertical layout of Port Check: the header, the warning, the port
// list, the port's text and the lookup's answer share what the client
// area leaves them beside the controls of fixed height, which keep their
// height and follow the window's bottom. Apart from the window, so that
// the host tests can lay it out for any size.
#pragma once

// Places as the dialog template lays them out, in pixels at the current
// DPI: y coordinates in the client area, and the client's height.
struct ColumnPlaces {
  int header_top = 0, header_bottom = 0;
  int warning_top = 0, warning_bottom = 0;
  int list_top = 0, list_bottom = 0;
  int detail_top = 0, detail_bottom = 0;
  int answer_top = 0, answer_bottom = 0;
  int client_height = 0;
};

// What the pieces need, in pixels, measured in the window's own fonts.
struct ColumnNeeds {
  int line = 0;           // one line of the dialog's font
  int list_chrome = 0;    // the list's column header and borders
  int list_row = 0;       // one row of the list
  int detail_chrome = 0;  // the port's text's borders and margins
  int warning = 0;        // the warning's text; 0: no warning
};

struct ColumnLayout {
  int header_height = 0;
  int warning_top = 0, warning_height = 0;  // 0: hidden
  int list_top = 0, list_bottom = 0;
  int detail_top = 0, detail_bottom = 0;
  // How far the name box's row, between the port's text and the answer,
  // moves from its place in the template.
  int name_row_moved = 0;
  int answer_top = 0, answer_bottom = 0;
};

// The column for a client area client_height tall. What the window adds to
// the template's height the list and the port's text share. What it lacks
// is given up in this order, each down to a floor: the list down to all
// nine ports; the answer, the header and the port's text (whose advice
// matters most of the three) down to one line;
// then, with a warning, the list down to six rows; the warning down to one
// line; the list down to three rows; then whatever is left. So on any
// screen the window fits, the controls below stay in the client area, and
// the list loses a port only when nothing else can give more.
ColumnLayout LayOutColumn(const ColumnPlaces& places, const ColumnNeeds& needs, int client_height);

// The least client height that keeps every floor down to the list's three
// rows, without a warning: the window's smallest height by hand.
int SmallestColumn(const ColumnPlaces& places, const ColumnNeeds& needs);
