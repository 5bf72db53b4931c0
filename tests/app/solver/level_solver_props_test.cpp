// The solver on fixture levels won only through something other than a straight hit: a pad whose
// press drops a weight on a walled-in enemy, a flat slab set off by a shot that crosses its
// proximity box, and a katana held while an enemy walks up, by a player standing off the origin
// and turned away from +Z. Each indirect level has a twin without the mechanism (the pad wired to
// nothing, the slab's box out of every shot's way), which the solver must report unwinnable: the
// win comes from the mechanism, not from a shot that finds the enemy some other way. The katana's
// window in time is checked against the walker's route, played frame by frame.
#include "app/solver/difficulty_table.h"
#include "app/solver/level_host.h"
#include "app/solver/solve_mode.h"
#include "app/solver/trial.h"
#include "app/solver/worker_pool.h"
#include "src/characters/character.h"
#include "src/objects/base_object.h"
#include "src/player/player_controller.h"
#include "tests/app/solver/solver_fixtures.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace trickshot::solver {
namespace {

using fixtures::Enemy;
using fixtures::Wall;

// An enemy at (x, z) walled in on four sides: no shot reaches him straight or off a wall.
std::string WalledIn(float x, float z) {
  return Wall("Front", "Wall4", x, z - 1.2f) + ", " + Wall("Back", "Wall4", x, z + 1.2f) + ", " +
         Wall("Left", "Wall2", x - 1.2f, z, 90) + ", " + Wall("Right", "Wall2", x + 1.2f, z, 90) + ", " + Enemy("Enemy", x, z);
}

// A weight on a rope above (x, z), dropped by whatever button names `id`.
std::string Weight(const std::string& id, float x, float z) {
  return fmt::format(R"({{"name": "Weight", "position": [{}, 4.0, {}],
      "components": [{{"type": "BaseObject", "id": "{}", "objectType": "DynamicObject", "meshName": "Weight"}},
        {{"type": "DynamicObjectController", "physicsSettingName": "Heavy", "hasRope": true}}]}})",
                     x, z, id);
}

// A flat shelf and a slab above an enemy between them: the slab falls towards the shelf (and
// crushes the enemy) when a shot crosses its proximity box, which lies `triggerX` to its side
// (in the slab's own frame: x across, y back towards the player).
std::string SlabOverPocket(float triggerX, float triggerY) {
  return fmt::format(R"({{"name": "Shelf", "position": [2.0, 1.4, 7.0], "rotation": {{"euler": [90, 0, 0]}},
      "components": [{{"type": "ShapeTool", "shapeType": "Box", "boxSize": [3.2, 0.6]}},
        {{"type": "ObjectControllerBase", "objectType": "Regular", "enableMovement": false}}]}},
    {{"name": "Slab", "position": [2.0, 1.4, 12.4], "rotation": {{"euler": [90, 0, 0]}},
      "components": [{{"type": "ShapeTool", "shapeType": "Box", "boxSize": [2.6, 0.8]}},
        {{"type": "ObjectControllerBase", "objectType": "Obstacle", "enableMovement": true}},
        {{"type": "ObjectMovementController", "movmentTrigger": "Proximity", "useGravity": true,
          "moveTriggerPosition": [{}, {}], "moveTriggerSize": [1.6, 2.6]}}]}}, )",
                     triggerX, triggerY) +
         Wall("PocketLeft", "Wall4", 0.6f, 9.7f, 90) + ", " + Wall("PocketRight", "Wall4", 3.4f, 9.7f, 90) + ", " +
         Enemy("Enemy", 2.0f, 9.6f);
}

// The katana player stands at kPlayer, turned to kFacing; the walker comes up from the bearing
// kApproach, stops kStop short of him, waits, and walks back.
constexpr float kPlayerX = -1.0f, kPlayerZ = 1.0f, kFacing = 30.0f;
constexpr float kApproach = 70.0f, kStart = 5.5f, kStop = 1.3f;
constexpr float kWalk = 2.0f, kIdle = 1.0f;

std::string KatanaWalker() {
  const float r = kApproach * float(M_PI) / 180;
  const float dx = std::sin(r), dz = std::cos(r);
  return fixtures::Walker("Walker", kPlayerX + dx * kStart, kPlayerZ + dz * kStart, kPlayerX + dx * kStop,
                          kPlayerZ + dz * kStop, kWalk, kIdle);
}

const std::vector<fixtures::FixtureLevel>& Levels() {
  static const std::vector<fixtures::FixtureLevel> levels = {
      {"SolverPad", 1, 1, WalledIn(1.5f, 10) + ", " + Weight("weight", 1.5f, 10) + ", " + fixtures::Pad("Pad", -2.4f, 4.5f, "weight")},
      {"SolverPadUnwired", 1, 1, WalledIn(1.5f, 10) + ", " + Weight("weight", 1.5f, 10) + ", " + fixtures::Pad("Pad", -2.4f, 4.5f, "")},
      // The box lies to the left of the pocket, where no enemy stands: a shot that hits nothing.
      {"SolverProximity", 1, 1, SlabOverPocket(-3.9f, -2.4f)},
      // The box behind the player, where no shot's flight passes.
      {"SolverProximityAway", 1, 1, SlabOverPocket(0, 14.0f)},
      {"SolverKatana", 1, 1, KatanaWalker(), R"([{"bulletType": "Katana", "amountOfBullets": 1}])", kPlayerX, kPlayerZ, kFacing},
  };
  return levels;
}

class SolverProps : public ::testing::Test {
 protected:
  static inline fixtures::Catalogue catalogue{"solver-props", Levels()};
  static void SetUpTestSuite() { catalogue.Write(); }
  static void TearDownTestSuite() { catalogue.Remove(); }

  // The windows to a tenth of a degree: the checks below ask no finer, and each step of precision
  // costs a round of trials.
  static LevelSolution Solve(const std::string& level, bool windows) {
    SolverSettings settings;
    settings.jobs = std::min(4, WorkerPool::AvailableCpus());
    settings.windows = windows;
    settings.windowPrecision = 0.1f;
    const std::vector<LevelSolution> s = SolveLevels(catalogue.Request(level, settings));
    EXPECT_EQ(s.size(), 1u);
    return s.empty() ? LevelSolution{} : s[0];
  }

  // The walker's flat distance from the player on each frame after the press at `press` (held, not
  // released), from frame 0 to `last`, played in a forked copy of the level.
  static std::vector<float> WalkerDistances(int64_t press, int64_t last) {
    std::string out;
    const bool ok = WorkerPool::RunForked(
        [&] {
          LevelHost host;
          std::string error;
          if (!host.Open({fixtures::kFunnel, catalogue.Index("SolverKatana"), {catalogue.root()}}, error)) return std::string();
          if (!host.Play(Shot{kFacing, Shot::kDefaultDistance, press}.Press(), error)) return std::string();
          nlohmann::json distances = nlohmann::json::array();
          while (host.frame() <= last) {
            const engine::Vec3 me = host.player()->transform().position();
            float d = -1;
            for (BaseObject* prop : host.Props())
              if (const Character* c = prop->GetComponent<Character>()) {
                const engine::Vec3 p = c->rb ? c->rb->position() : prop->transform().position();
                d = std::hypot(p.x - me.x, p.z - me.z);
              }
            distances.push_back(d);
            host.RunFrame();
          }
          return distances.dump();
        },
        out);
    const nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    std::vector<float> d;
    if (ok && j.is_array())
      for (const nlohmann::json& v : j) d.push_back(v.get<float>());
    return d;
  }
};

struct IndirectCase {
  const char* level;
  const char* without;  // the same level without the mechanism
};
void PrintTo(const IndirectCase& c, std::ostream* out) { *out << c.level; }

class IndirectWin : public SolverProps, public ::testing::WithParamInterface<IndirectCase> {};

TEST_P(IndirectWin, OneShotWinsThroughTheMechanismAndNoneWithoutIt) {
  const LevelSolution s = Solve(GetParam().level, true);
  SCOPED_TRACE(DifficultyTableText({s}));
  ASSERT_TRUE(s.error.empty()) << s.error;
  ASSERT_EQ(s.fewestShots(), 1);
  EXPECT_TRUE(s.verified);
  EXPECT_EQ(s.failedTrials, 0);
  ASSERT_EQ(s.windows.size(), 1u);
  // The window is honest: an aim that wins, with room on both sides.
  EXPECT_LT(s.windows[0].yawFrom, s.shots[0].yaw);
  EXPECT_GT(s.windows[0].yawTo, s.shots[0].yaw);
  EXPECT_LT(s.windows[0].degrees(), 90.0f);

  const LevelSolution none = Solve(GetParam().without, false);
  SCOPED_TRACE(DifficultyTableText({none}));
  EXPECT_TRUE(none.error.empty()) << none.error;
  EXPECT_FALSE(none.won());
  EXPECT_EQ(none.searchedShots, 1);
}

INSTANTIATE_TEST_SUITE_P(Solver, IndirectWin,
                         ::testing::Values(IndirectCase{"SolverPad", "SolverPadUnwired"},
                                           IndirectCase{"SolverProximity", "SolverProximityAway"}));

TEST_F(SolverProps, TheKatanaIsHeldUntilTheWalkerIsInReachAndItsWindowIsHisStay) {
  const LevelSolution s = Solve("SolverKatana", true);
  SCOPED_TRACE(DifficultyTableText({s}));
  ASSERT_TRUE(s.error.empty()) << s.error;
  ASSERT_EQ(s.fewestShots(), 1);
  EXPECT_TRUE(s.verified);
  ASSERT_EQ(s.windows.size(), 1u);
  const ShotWindow& w = s.windows[0];
  ASSERT_TRUE(w.timed);
  EXPECT_TRUE(w.held);  // the frames are of the release
  EXPECT_FALSE(w.lateOpen);
  const Shot& shot = s.shots[0];
  EXPECT_GE(shot.ReleaseFrame(), w.frameFrom);
  EXPECT_LE(shot.ReleaseFrame(), w.frameTo);

  const int64_t fps = LevelHost::kFrameRate;
  const std::vector<float> d = WalkerDistances(shot.frame, w.frameTo + fps);
  ASSERT_EQ(int64_t(d.size()), w.frameTo + fps + 1);
  // A blade reaches a step or two: at every winning release the walker is that close, or comes
  // that close while the swing lasts (half a second).
  constexpr float kBladeReach = 3.0f;
  for (int64_t release = w.frameFrom; release <= w.frameTo; ++release) {
    float nearest = 1e9f;
    for (int64_t f = release; f <= release + fps / 2 && f < int64_t(d.size()); ++f) nearest = std::min(nearest, d[size_t(f)]);
    EXPECT_LT(nearest, kBladeReach) << "release at frame " << release;
  }
  // He waits kIdle seconds where he stopped: releases while he stands there win, so the window
  // is at least that long, and shorter than his stay within reach plus the swing.
  int64_t standing = 0, near = 0;
  for (size_t f = 1; f < d.size(); ++f) {
    if (d[f] < kStop + 0.2f && std::fabs(d[f] - d[f - 1]) < 1e-3f) ++standing;
    if (d[f] < kBladeReach) ++near;
  }
  EXPECT_GE(standing, int64_t(kIdle * float(fps)) - 6);
  EXPECT_GE(w.frameTo - w.frameFrom + 1, standing - 6);
  EXPECT_LE(w.frameTo - w.frameFrom + 1, near + fps / 2);
  // The yaw faces him where he stands (the player was turned elsewhere).
  EXPECT_LE(w.yawFrom, kApproach);
  EXPECT_GE(w.yawTo, kApproach);
}

}  // namespace
}  // namespace trickshot::solver
