// The same scene and the same calls give bit-identical poses, velocities and sleep flags after
// 1,000 steps, in one process and across runs of a separate program; and the results are those
// pinned for this toolchain, so a new compiler or Bullet package cannot change them unnoticed.
#include "tests/engine/physics/determinism_scene.h"

#include "tests/engine/physics/component_scene.h"
#include "tests/engine/physics/determinism_pins.h"
#include "tests/engine/physics/probe_runner.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace engine::test {
namespace {

constexpr int kPileMaxSteps = 3000;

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

// Queries between steps (the aim line casts rays every frame while the player aims) leave the
// simulation as it would be without them.
TEST(Determinism, QueriesBetweenStepsDoNotChangeTheSimulation) {
  DeterminismScene quiet;
  DeterminismScene asked;
  for (int i = 0; i < 600; ++i) {
    for (DeterminismScene* scene : {&quiet, &asked}) {
      // A kinematic move between steps, then (in one world only) the rays and casts of an aim line.
      scene->world.MovePosition(scene->sweeper, {-5.0f + 10.0f * float(i % 200) / 200.0f, 0.5f, 4});
      if (i == 100) scene->world.AddExplosionForce(scene->bodies[7], 3000, {0, 0, 0}, 20);
      if (scene == &asked && i % 2 == 0) {
        (void)scene->world.Raycast({0, 10, -10}, {0, -0.5f, 1}, 50);
        (void)scene->world.RaycastAll({-3, 1, -8}, {0.3f, 0, 1}, 50);
      }
      scene->world.Step();
    }
  }
  EXPECT_EQ(quiet.Hash(), asked.Hash());
  DeterminismScene still;
  EXPECT_NE(quiet.Hash(), still.Hash()) << "the scene moved";
}

TEST(Determinism, ThePileFallsAsleep) {
  PileScene pile;
  const uint64_t start = pile.Hash();
  const int64_t asleep = pile.StepsUntilAsleep(kPileMaxSteps);
  ASSERT_GT(asleep, 0) << "the pile still moves after " << kPileMaxSteps << " steps";
  EXPECT_NE(pile.Hash(), start);
  // The hash sees the sleep flags: waking one body (which moves nothing) changes it.
  const uint64_t resting = pile.Hash();
  pile.world.WakeUp(pile.bodies[0]);
  EXPECT_NE(pile.Hash(), resting);
  // It was awake the step before (the step found is the first with every body asleep).
  PileScene again;
  for (int64_t i = 1; i < asleep; ++i) again.world.Step();
  EXPECT_FALSE(again.AllAsleep());
}

TEST(Determinism, ResultsMatchThePinsOfThisToolchain) {
  DeterminismResults now;
  DeterminismScene world;
  world.Run(1000);
  now.worldHash = world.Hash();
  ComponentScene components;
  components.Run(1000);
  now.componentHash = components.Hash();
  PileScene pile;
  now.pileAsleepStep = pile.StepsUntilAsleep(kPileMaxSteps);
  now.pileHash = pile.Hash();

  const std::string toolchain = ToolchainKey();
  const std::string build = BuildKey();
  const std::string row = PinRow(toolchain, build.c_str(), now);
  const DeterminismResults* pinned = FindPinnedResults(toolchain, build);
  ASSERT_NE(pinned, nullptr) << "No determinism pins for " << toolchain << " (" << build
                             << "). Run the release and asan presets; if they agree, add this row with "
                                "\"any\" as the build, else one row per build, to "
                                "tests/engine/physics/determinism_pins.h:\n"
                             << row;
  EXPECT_EQ(now, *pinned) << "The physics results changed for " << toolchain << " (" << build << "):\n"
                          << "  pinned " << PinRow(toolchain, build.c_str(), *pinned) << "\n"
                          << "  now    " << row << "\n"
                          << "If the change is meant (a new compiler or Bullet package, or a physics change "
                             "that is meant to move bodies), replace the row for this toolchain in "
                             "tests/engine/physics/determinism_pins.h with the new one and say why in the commit.";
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
