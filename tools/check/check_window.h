// The Tavrin Port Check window: its controls, their layout and what they do.
// It shows what the report engine reports and holds no probe logic.
#pragma once

#include <windows.h>

#include <string>

#include "tools/check/check_arguments.h"

// Creates and shows the window, which starts probing at once. Null when the
// window could not be made.
HWND CreateCheckWindow(HINSTANCE instance, const CheckOptions& options, int show);

// Text of the report engine, in the system's ANSI code page, for the window.
std::wstring Widen(const std::string& text);

// The exit status the window left: with --exit, 0 when a device was found
// and 1 when not (2 when the report could not be saved); otherwise 0.
int CheckExitStatus();
