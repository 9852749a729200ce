// The vertical layout of Port Check's middle: the warning, the port list
// and the port's text, between the header above and the controls below,
// which keep their height and follow the window's bottom. Apart from the
// window, so that the host tests can lay it out for any size.
#pragma once

// Places as the dialog template lays them out, in pixels at the current
// DPI: y coordinates in the client area, and the client's height.
struct MiddlePlaces {
  int warning_top = 0, warning_bottom = 0;
  int list_top = 0, list_bottom = 0;
  int detail_top = 0, detail_bottom = 0;
  int client_height = 0;
};

struct MiddleLayout {
  int warning_height = 0;  // 0: hidden
  int list_top = 0, list_bottom = 0;
  int detail_top = 0, detail_bottom = 0;
};

// The list and the port's text for a client area client_height tall, with
// a warning of warning_height (0: none). What the window adds to the
// template's height they share; what it lacks comes from the list first,
// down to a few rows, then from the port's text, down to a few lines, then
// from the warning, so that the controls below stay inside the client
// area on any screen the window fits.
MiddleLayout LayOutMiddle(const MiddlePlaces& places, int client_height, int warning_height);

// How much of their heights in the template the list and the port's text
// give up before anything else does: what the window may lose of its
// height when it is resized by hand.
int MiddleGivesUp(int list_height, int detail_height);
