// Runs the component determinism scene for 1,000 engine frames and prints its pose hash (for the
// across-runs test).
#include "tests/engine/physics/component_scene.h"

#include <cinttypes>
#include <cstdio>

int main() {
  engine::test::ComponentScene scene;
  scene.Run(1000);
  std::printf("%016" PRIx64 "\n", scene.Hash());
  return 0;
}
