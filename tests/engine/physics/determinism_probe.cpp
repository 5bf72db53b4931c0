// Runs the determinism scene for 1,000 steps and prints its pose hash (for the across-runs test).
#include "tests/engine/physics/determinism_scene.h"

#include <cinttypes>
#include <cstdio>

int main() {
  engine::test::DeterminismScene scene;
  scene.Run(1000);
  std::printf("%016" PRIx64 "\n", scene.Hash());
  return 0;
}
