// <tlhelp32.h> for building tavrin-find on the host: the snapshot calls and
// their types are in this folder's windows.h, as the double has them.
#pragma once

#include "windows.h"
