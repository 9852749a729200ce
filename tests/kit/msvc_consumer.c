/* Built for the MSVC ABI and linked by an MSVC-style linker against
   Tavrin.lib. The declarations are written out rather than taken from
   tavrin.h because only the Windows SDK's headers suit that compiler, and
   they are not at hand here. */
__declspec(dllimport) int __stdcall FindComDevice(const char* name, int index);
__declspec(dllimport) int __stdcall Init(void);

int __stdcall entry(void) {
  return FindComDevice("ABC123", 0) + Init();
}
