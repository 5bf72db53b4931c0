// The component layer is deterministic across runs: a separate program that builds the same scene
// from components and runs 1,000 engine frames prints the same pose hash every time, and the same
// as this process.
#include "tests/engine/physics/component_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace engine::test {
namespace {

std::string HashText(uint64_t h) {
  char text[32];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

std::string RunProbe() {
  FILE* pipe = popen(TRICKSHOT_COMPONENT_PROBE, "r");
  if (!pipe) return "cannot start the probe";
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (!read || status != 0) return "probe failed";
  std::string out = line;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(ComponentDeterminism, TwoRunsOfAProgramMatchEachOtherAndThisProcess) {
  ComponentScene scene;
  const uint64_t before = scene.Hash();
  scene.Run(1000);
  const std::string here = HashText(scene.Hash());
  EXPECT_NE(scene.Hash(), before) << "the scene moved (a still scene would prove nothing)";
  // The door swung on its hinge (its yaw left 0 either way).
  const float yaw = scene.moving.back()->transform().eulerAngles().y;
  EXPECT_GT(std::min(yaw, 360.0f - yaw), 1.0f);
  const std::string first = RunProbe();
  const std::string second = RunProbe();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, here);
}

}  // namespace
}  // namespace engine::test
