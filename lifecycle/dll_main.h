/*
 * Declares the entry point that the loader calls on attach and detach.
 */
#pragma once

#include "platform/windows_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
