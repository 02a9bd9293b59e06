// The player's entry point.
#include <cstdio>

#include "foundation/MathFunctions.h"
#include "foundation/System.h"

int main(int, char**) {
  initSystem();
  initMath();
  std::fprintf(stderr, "player: the foundation is in place; the renderer and the parts are not built yet\n");
  return 0;
}
