// Names for screen readers where Windows' own rule (the nearest label
// before a control) would give a wrong one: the control answers oleacc's
// WM_GETOBJECT with its standard accessible object, whose name alone is
// replaced. Everything else (role, state, value, children, navigation)
// stays the system's.
#pragma once

#include <windows.h>

#include <string>

// Called each time a screen reader asks, so that the name follows what the
// control shows now.
using AccessibleNameFn = std::wstring (*)(HWND control);

// Gives control the name that name returns, until the control is
// destroyed.
void GiveAccessibleName(HWND control, AccessibleNameFn name);
