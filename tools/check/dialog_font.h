// The dialog in the user's message font: a copy of the DIALOGEX template
// with the font it names replaced, so that the dialog manager computes the
// dialog units, and with them the whole layout, from the font the user
// chose (Windows' "make text bigger" included).
#pragma once

#include <windows.h>

#include <vector>

// The template of resource id in the module, in face at points. Empty when
// the resource is missing or is not a DIALOGEX with a font.
std::vector<WORD> DialogInFont(HINSTANCE module, int id, const LOGFONTW& face, WORD points);

// The message font of the system, and its size in points.
LOGFONTW MessageFont(WORD* points);
