// How Tavrin Port Check's controls follow a resize: each edge of each
// control keeps its distance from the dialog's left or top, moves with its
// right or bottom, or (for the list and the port's text, which share the
// extra height) with half of it.
#pragma once

#include <windows.h>

// Takes the controls' places as the dialog manager laid them out, at
// dpi. Call once the dialog exists.
void RecordLayout(HWND dialog, int dpi);
// Places every control for the dialog's client size now. The warning
// above the list gets warning_height pixels, and the list starts below it;
// with 0 the warning is hidden and its place given to the list.
void ApplyLayout(HWND dialog, int dpi, int warning_height);
// The smallest window size that keeps every control usable, at dpi.
SIZE SmallestWindow(int dpi);
