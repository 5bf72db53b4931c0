// The solver on small fixture levels with known answers: a straight shot and a ricochet through a
// slit narrower than the enemy behind it, whose winning windows follow from the geometry (the
// rays through the slit's corners, the ricochet unfolded at the wall's face); a level that needs two
// shots; one that cannot be won; and the quick check that looks for a win below the three-star
// count.
#include "app/solver/aim_scan.h"
#include "app/solver/difficulty_table.h"
#include "app/solver/level_host.h"
#include "app/solver/solve_mode.h"
#include "app/solver/worker_pool.h"
#include "src/player/player_controller.h"
#include "tests/app/solver/solver_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace trickshot::solver {
namespace {

namespace fs = std::filesystem;
using fixtures::Enemy;
using fixtures::Wall;

// The right wall of the ricochet level: its inner face is the mirror.
constexpr float kMirrorWallX = 3.8f;
constexpr float kMirrorX = kMirrorWallX - 0.2f;  // walls are 0.4 deep

// A slit of `gap` between the sharp edges of two deflectors (upright triangular prisms, whose
// mesh colliders rays meet exactly), across `axis` (a unit vector in x, z along which the shot
// comes through), at `center`. Each deflector's edge is its front corner, and its faces fall away
// from the gap, so a ray gets through exactly when it passes between the two edges; narrower than
// the enemy behind, the slit decides the window. The enemy stands two units behind: a bullet
// that bounces off a face looks back a step's flight (0.8 units) for what it touched, and must not
// find him there.
struct Slit {
  engine::Vec2 center, axis;
  float gap = 0.3f;
  engine::Vec2 across() const { return {axis.y, -axis.x}; }
  float yaw() const { return std::atan2(axis.x, axis.y) * 57.29578f; }
  std::string Walls() const {
    // The deflector's triangle is (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5): unturned, its corner
    // (0.5, -0.5) is the left edge; turned by -90 degrees, its corner (-0.5, 0.5) is the right one.
    const engine::Vec2 l = center - across() * (gap / 2 + 0.5f) + axis * 0.5f;
    const engine::Vec2 r = center + across() * (gap / 2 + 0.5f) + axis * 0.5f;
    return Wall("SlitLeft", "Deflector", l.x, l.y, yaw()) + ", " + Wall("SlitRight", "Deflector", r.x, r.y, yaw() - 90);
  }
  std::pair<engine::Vec2, engine::Vec2> Edges() const {
    return {center - across() * (gap / 2), center + across() * (gap / 2)};
  }
};

// Rays meet a convex mesh collider this far outside its faces and edges (docs/physics.md).
constexpr double kHullMargin = 0.01;

constexpr float kBehindSlit = 2;

// Straight ahead: a slit at z = 8 in front of an enemy.
const Slit kStraightSlit{{0, 8}, {0, 1}};
// The ricochet: from the mirror's face at z = 5 towards an enemy at (0, 11), a slit before him.
const engine::Vec2 kRicochetEnemy{0, 11};
const engine::Vec2 kRicochetAxis = glm::normalize(kRicochetEnemy - engine::Vec2(kMirrorX, 5));
const Slit kRicochetSlit{kRicochetEnemy - kRicochetAxis * kBehindSlit, kRicochetAxis};

const std::vector<fixtures::FixtureLevel>& Levels() {
  static const std::vector<fixtures::FixtureLevel> levels = {
      {"SolverStraight", 3, 1, kStraightSlit.Walls() + ", " + Enemy("Enemy", 0, 8 + kBehindSlit)},
      // A cover hides the enemy from every straight line; the right wall's face sends the shot back.
      {"SolverRicochet", 3, 1,
       Wall("Cover", "Wall2", 0, 5) + ", " + Wall("Mirror", "Wall8", kMirrorWallX, 6, 90) + ", " + kRicochetSlit.Walls() +
           ", " + Enemy("Enemy", kRicochetEnemy.x, kRicochetEnemy.y)},
      // No straight line meets both, and nothing is there to bounce off.
      {"SolverTwoShots", 3, 2, Enemy("Left", -3, 8) + ", " + Enemy("Right", 3, 8)},
      // Walled in on all four sides.
      {"SolverUnwinnable", 2, 1,
       Wall("Front", "Wall4", 0, 7.8f) + ", " + Wall("Back", "Wall4", 0, 10.2f) + ", " + Wall("Left", "Wall2", -1.2f, 9, 90) +
           ", " + Wall("Right", "Wall2", 1.2f, 9, 90) + ", " + Enemy("Enemy", 0, 9)},
      // The straight level with a three-star count of two: one shot does.
      {"SolverGenerous", 3, 2, kStraightSlit.Walls() + ", " + Enemy("Enemy", 0, 8 + kBehindSlit)},
  };
  return levels;
}

int LevelIndex(const std::string& name) {
  for (size_t i = 0; i < Levels().size(); ++i)
    if (Levels()[i].name == name) return int(i);
  return -1;
}

class LevelSolverTest : public ::testing::Test {
 protected:
  static inline fs::path root;
  static void SetUpTestSuite() {
    root = fs::temp_directory_path() / ("trickshot-solver-fixtures-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fixtures::WriteCatalogue(root, Levels());
  }
  static void TearDownTestSuite() { fs::remove_all(root); }

  static SolveRequest Request(const std::string& level, SolverSettings settings) {
    SolveRequest r;
    r.funnel = fixtures::kFunnel;
    r.level = LevelIndex(level);
    r.assetRoots = {root};
    r.settings = std::move(settings);
    return r;
  }
  static int Jobs() { return std::min(4, WorkerPool::AvailableCpus()); }
  static LevelSolution Solve(const std::string& level, bool windows) {
    SolverSettings settings;
    settings.jobs = Jobs();
    settings.windows = windows;
    const std::vector<LevelSolution> s = SolveLevels(Request(level, settings));
    EXPECT_EQ(s.size(), 1u);
    return s.empty() ? LevelSolution{} : s[0];
  }

  // The yaws at which the ray from the turned muzzle passes `clearance` inside each of two edges,
  // `left` and `right` (the muzzle turns with the aim, so each is found by halving on the edge's
  // signed distance from the ray). Worked out in a forked copy of the level, which stays as it was.
  static std::optional<std::pair<double, double>> YawsBetween(const std::string& level, engine::Vec2 left,
                                                              engine::Vec2 right, double clearance) {
    std::string out;
    const bool ok = WorkerPool::RunForked(
        [&] {
          LevelHost host;
          std::string error;
          if (!host.Open({fixtures::kFunnel, LevelIndex(level), {root}}, error)) return std::string();
          const Muzzle muzzle(*host.player(), BulletType::Bullet);
          auto passing = [&](engine::Vec2 p, double distance) {
            auto offset = [&](double yaw) {  // > 0: the point lies right of the ray
              const engine::Vec3 m = muzzle.At(float(yaw));
              const double r = yaw * M_PI / 180;
              return std::cos(r) * (p.x - m.x) - std::sin(r) * (p.y - m.z);
            };
            const engine::Vec3 m0 = muzzle.At(0);
            const double aim = std::atan2(p.x - m0.x, p.y - m0.z) * 180 / M_PI;
            double lo = aim - 20, hi = aim + 20;  // offset() falls through this span
            for (int i = 0; i < 60; ++i) {
              const double mid = (lo + hi) / 2;
              (offset(mid) > distance ? lo : hi) = mid;
            }
            return (lo + hi) / 2;
          };
          // The ray clears the left edge with the edge on its left, the right one on its right.
          return nlohmann::json{passing(left, -clearance), passing(right, clearance)}.dump();
        },
        out);
    const nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    if (!ok || !j.is_array() || j.size() != 2) return std::nullopt;
    return std::pair<double, double>{j[0].get<double>(), j[1].get<double>()};
  }
};

struct WindowCase {
  const char* level;
  const Slit* slit;
  bool mirrored;  // the shot comes through the slit after the mirror: unfold it
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.level; }

class WindowsFromGeometry : public LevelSolverTest, public ::testing::WithParamInterface<WindowCase> {};

// One shot wins, and the yaws that still win are those whose ray (unfolded at the mirror) passes
// between the slit's edges.
TEST_P(WindowsFromGeometry, OneShotWinsAndItsWindowIsTheSlitsWidth) {
  const LevelSolution s = Solve(GetParam().level, true);
  SCOPED_TRACE(DifficultyTableText({s}));
  ASSERT_TRUE(s.error.empty()) << s.error;
  ASSERT_EQ(s.fewestShots(), 1);
  EXPECT_TRUE(s.verified);
  EXPECT_EQ(s.failedTrials, 0);
  ASSERT_EQ(s.windows.size(), 1u);
  auto [left, right] = GetParam().slit->Edges();
  if (GetParam().mirrored) {  // the mirror swaps left and right
    std::swap(left, right);
    left.x = 2 * kMirrorX - left.x;
    right.x = 2 * kMirrorX - right.x;
  }
  const auto grazing = YawsBetween(GetParam().level, left, right, kHullMargin);
  ASSERT_TRUE(grazing.has_value());
  const ShotWindow& w = s.windows[0];
  EXPECT_NEAR(w.yawFrom, grazing->first, 0.02);
  EXPECT_NEAR(w.yawTo, grazing->second, 0.02);
  EXPECT_NEAR(w.degrees(), grazing->second - grazing->first, 0.03);
  EXPECT_FALSE(w.timed);  // nothing moves: the firing time does not matter
  // The plan aims at the middle of its window.
  EXPECT_NEAR(s.shots[0].yaw, (w.yawFrom + w.yawTo) / 2, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Solver, WindowsFromGeometry,
                         ::testing::Values(WindowCase{"SolverStraight", &kStraightSlit, false},
                                           WindowCase{"SolverRicochet", &kRicochetSlit, true}));

TEST_F(LevelSolverTest, ALevelThatNeedsTwoShotsIsWonWithTwo) {
  const LevelSolution s = Solve("SolverTwoShots", false);
  SCOPED_TRACE(DifficultyTableText({s}));
  ASSERT_EQ(s.fewestShots(), 2);
  EXPECT_TRUE(s.verified);
  EXPECT_TRUE(s.threeStarsReachable());
  // Each shot takes one of the two, the second after the first has fired.
  EXPECT_LT(s.shots[0].frame + Shot::kHoldFrames, s.shots[1].frame);
  EXPECT_NE(s.shots[0].yaw > 0, s.shots[1].yaw > 0);
}

TEST_F(LevelSolverTest, ALevelThatCannotBeWonIsReportedAsSuch) {
  const LevelSolution s = Solve("SolverUnwinnable", true);
  EXPECT_TRUE(s.error.empty()) << s.error;
  EXPECT_FALSE(s.won());
  EXPECT_FALSE(s.threeStarsReachable());
  EXPECT_EQ(s.searchedShots, 2);
  EXPECT_TRUE(s.windows.empty());
  const std::string table = DifficultyTableText({s});
  EXPECT_NE(table.find("no (no win in 2 shots)"), std::string::npos) << table;
}

// The check the level suite runs: any win with fewer shots than the three-star count.
TEST_F(LevelSolverTest, TheQuickCheckFindsAWinBelowAGenerousThreeStarCountOnly) {
  SolverSettings quick = SolverSettings::Quick(Jobs());
  quick.belowThreeStars = true;
  const LevelSolution generous = SolveLevels(Request("SolverGenerous", quick)).at(0);
  EXPECT_EQ(generous.searchedShots, 1);
  EXPECT_EQ(generous.fewestShots(), 1);
  EXPECT_TRUE(generous.windows.empty());  // no windows in the quick form
  const LevelSolution tight = SolveLevels(Request("SolverTwoShots", quick)).at(0);
  EXPECT_EQ(tight.searchedShots, 1);
  EXPECT_FALSE(tight.won());
  // A three-star count of one leaves nothing to search.
  const LevelSolution one = SolveLevels(Request("SolverStraight", quick)).at(0);
  EXPECT_EQ(one.searchedShots, 0);
  EXPECT_EQ(one.trials, 0);
}

TEST_F(LevelSolverTest, ALevelOutsideTheFunnelIsAnErrorNotACrash) {
  SolverSettings settings;
  settings.jobs = 1;
  SolveRequest r = Request("SolverStraight", settings);
  r.level = 42;
  const std::vector<LevelSolution> s = SolveLevels(r);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_FALSE(s[0].won());
  EXPECT_NE(s[0].error.find("there is no level 42"), std::string::npos) << s[0].error;
}

}  // namespace
}  // namespace trickshot::solver
