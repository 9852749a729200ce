/*
 * Prints Init's result and then a lookup's; Init has its own statement because the order in which
 * printf's arguments are evaluated is not fixed.
 */
#include <tavrin.h>

#include <cstdio>

int main() {
  const int init = Init();
  std::printf("%d %d\n", init, FindComDevice("ABC123", 0));
  return 0;
}
