/* A stand-in for Tavrin.dll on Linux: prints on stderr what a binding passed it, so
   that a binding's declarations are checked by a real call. */
#include <stdio.h>

int FindComDevice(const char* name, int index) {
  fprintf(stderr, "FindComDevice \"%s\" %d\n", name, index);
  return 7;
}

int Init(void) {
  fprintf(stderr, "Init\n");
  return 1;
}
