// Small levels with known answers for the solver, written into a folder of their own that the
// solver searches before the shipped assets: a catalogue that is the shipped one plus the funnel
// "SolverFixtures" listing the fixture levels in the order given.
#pragma once

#include "app/solver/solve_mode.h"

#include <filesystem>
#include <string>
#include <vector>

namespace trickshot::solver::fixtures {

struct FixtureLevel {
  std::string name;
  int shots = 3;       // pistol shots
  int threeStars = 1;
  std::string props;   // JSON objects, comma separated, after the floor and the player
  // The level's shot groups as JSON (`[{"bulletType": "Katana", "amountOfBullets": 1}]`); empty:
  // `shots` pistol shots.
  std::string weapons;
  float playerX = 0, playerZ = 0, playerYaw = 0;  // where the player stands and faces
};

// The shipped arena's floor and the player (at the origin facing +Z unless the level says
// otherwise), then `props`.
std::string LevelJson(const FixtureLevel& level);
// A static prop of the mesh library's StaticObject kind.
std::string Wall(const std::string& name, const std::string& mesh, float x, float z, float yaw = 0);
// An enemy standing at (x, 0, z), facing the player.
std::string Enemy(const std::string& name, float x, float z);

// An enemy that walks there and back between (fromX, fromZ) and (toX, toZ), `walk` seconds each
// way, and waits `idle` seconds at the far end of his way, (toX, toZ).
std::string Walker(const std::string& name, float fromX, float fromZ, float toX, float toZ, float walk, float idle);
// A pressure pad on the floor at (x, z) wired to the prop with the id `target` (to nothing when
// it is empty).
std::string Pad(const std::string& name, float x, float z, const std::string& target);

// Writes the levels, the funnel and the catalogue under `root`.
void WriteCatalogue(const std::filesystem::path& root, const std::vector<FixtureLevel>& levels);

inline constexpr const char* kFunnel = "SolverFixtures";

// The place of the level named `name` in `levels` (-1 when none has that name).
int IndexOf(const std::vector<FixtureLevel>& levels, const std::string& name);

// A test suite's fixture catalogue in a temporary folder of its own, written when the suite sets
// up and removed when it tears down.
class Catalogue {
 public:
  Catalogue(std::string tag, const std::vector<FixtureLevel>& levels) : tag_(std::move(tag)), levels_(levels) {}
  void Write();
  void Remove();
  const std::filesystem::path& root() const { return root_; }
  int Index(const std::string& name) const { return IndexOf(levels_, name); }
  // A request to solve the level named `level` with `settings`.
  SolveRequest Request(const std::string& level, SolverSettings settings) const;

 private:
  std::string tag_;
  const std::vector<FixtureLevel>& levels_;
  std::filesystem::path root_;
};

}  // namespace trickshot::solver::fixtures
