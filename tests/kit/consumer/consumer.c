/*
 * Prints the port number FindComDevice answers for the first argument, or for *ABC123 when none is
 * given.
 */
#include <stdio.h>
#include <tavrin.h>

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "*ABC123";
  printf("%d\n", FindComDevice(name, 0));
  return 0;
}
