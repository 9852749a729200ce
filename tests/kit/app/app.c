#include <stdio.h>
#include <tavrin.h>

int main(void) {
  int port = FindComDevice("*ABC123", 0); /* 2 means COM2, 0 means none */
  printf("port %d\n", port);
  return 0;
}
