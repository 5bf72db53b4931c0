// Small levels with known answers for the solver, written into a folder of their own that the
// solver searches before the shipped assets: a catalogue that is the shipped one plus the funnel
// "SolverFixtures" listing the fixture levels in the order given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trickshot::solver::fixtures {

struct FixtureLevel {
  std::string name;
  int shots = 3;       // pistol shots
  int threeStars = 1;
  std::string props;   // JSON objects, comma separated, after the floor and the player
};

// The shipped arena's floor and a player at the origin facing +Z, then `props`.
std::string LevelJson(const FixtureLevel& level);
// A static prop of the mesh library's StaticObject kind.
std::string Wall(const std::string& name, const std::string& mesh, float x, float z, float yaw = 0);
// An enemy standing at (x, 0, z), facing the player.
std::string Enemy(const std::string& name, float x, float z);

// Writes the levels, the funnel and the catalogue under `root`.
void WriteCatalogue(const std::filesystem::path& root, const std::vector<FixtureLevel>& levels);

inline constexpr const char* kFunnel = "SolverFixtures";

}  // namespace trickshot::solver::fixtures
