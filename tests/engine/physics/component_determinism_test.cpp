// The component layer is deterministic across runs: a separate program that builds the same scene
// from components and runs 1,000 engine frames prints the same pose hash every time, and the same
// as this process.
#include "tests/engine/physics/component_scene.h"

#include "tests/engine/physics/probe_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace engine::test {
namespace {


TEST(ComponentDeterminism, TwoRunsOfAProgramMatchEachOtherAndThisProcess) {
  ComponentScene scene;
  const uint64_t before = scene.Hash();
  scene.Run(1000);
  const std::string here = HashText(scene.Hash());
  EXPECT_NE(scene.Hash(), before) << "the scene moved (a still scene would prove nothing)";
  // The door swung on its hinge (its yaw left 0 either way).
  const float yaw = scene.moving.back()->transform().eulerAngles().y;
  EXPECT_GT(std::min(yaw, 360.0f - yaw), 1.0f);
  const std::string first = RunProbe(TRICKSHOT_COMPONENT_PROBE);
  const std::string second = RunProbe(TRICKSHOT_COMPONENT_PROBE);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, here);
}

}  // namespace
}  // namespace engine::test
