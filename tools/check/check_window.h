// The Tavrin Port Check dialog: its controls, their layout and what they
// do. It shows what the report engine reports and holds no probe logic.
#pragma once

#include <windows.h>

#include "tools/check/check_arguments.h"

// Creates and shows the dialog, which starts probing at once. Null when it
// could not be made. Once destroyed it posts WM_QUIT with the exit status
// it leaves: with --exit, 0 when a device was found and 1 when not (2 when
// the report could not be saved); otherwise 0.
HWND CreateCheckWindow(HINSTANCE instance, const CheckOptions& options, int show);
