// The same scene and the same calls give bit-identical poses after 1,000 steps, in one process
// and across runs of a separate program.
#include "tests/engine/physics/determinism_scene.h"

#include "tests/engine/physics/probe_runner.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace engine::test {
namespace {


TEST(Determinism, TwoWorldsInOneProcessEndBitIdentical) {
  DeterminismScene first;
  first.Run(1000);
  DeterminismScene second;
  second.Run(1000);
  EXPECT_EQ(first.Hash(), second.Hash());
  // The scene really moved (a hash of a still scene would prove nothing).
  DeterminismScene still;
  EXPECT_NE(first.Hash(), still.Hash());
}

TEST(Determinism, TwoRunsOfAProgramMatchThisProcess) {
  DeterminismScene scene;
  scene.Run(1000);
  const std::string here = HashText(scene.Hash());
  EXPECT_EQ(RunProbe(TRICKSHOT_DETERMINISM_PROBE), here);
  EXPECT_EQ(RunProbe(TRICKSHOT_DETERMINISM_PROBE), here);
}

}  // namespace
}  // namespace engine::test
