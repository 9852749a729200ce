/* A DLL that does nothing and imports what Tavrin.dll imports: the yardstick
   for how long loading Tavrin.dll takes. */
#include <string.h>
#include <windows.h>

__declspec(dllexport) int WINAPI Nothing(char* out) {
  memset(out, 0, 8);
  return wsprintfA(out, "%d", 0);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return TRUE;
}
