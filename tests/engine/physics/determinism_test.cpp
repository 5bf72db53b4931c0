// The same scene and the same calls give bit-identical poses after 1,000 steps, in one process
// and across runs of a separate program.
#include "tests/engine/physics/determinism_scene.h"

#include <gtest/gtest.h>

#include <cinttypes>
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
  FILE* pipe = popen(TRICKSHOT_DETERMINISM_PROBE, "r");
  if (!pipe) return "cannot start the probe";
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (!read || status != 0) return "probe failed";
  std::string out = line;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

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
  EXPECT_EQ(RunProbe(), here);
  EXPECT_EQ(RunProbe(), here);
}

}  // namespace
}  // namespace engine::test
