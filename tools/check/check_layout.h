// How Tavrin Port Check's controls follow a resize: each edge of each
// control keeps its distance from the dialog's left or top, moves with its
// right or bottom, or (for the list and the port's text, which share the
// extra height) with half of it.
#pragma once

#include <windows.h>

#include "tools/check/layout_rules.h"

// Takes the controls' places as the dialog manager laid them out, at
// dpi. Call once the dialog exists.
void RecordLayout(HWND dialog, int dpi);
// Places every control for the dialog's client size now, with what the
// column's pieces need (layout_rules.h); a warning of needs.warning 0 is
// hidden and its place given to the list.
void ApplyLayout(HWND dialog, int dpi, const ColumnNeeds& needs);
// The smallest window size that keeps every control usable, at dpi.
SIZE SmallestWindow(int dpi, const ColumnNeeds& needs);
