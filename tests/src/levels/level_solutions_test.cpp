// Every shipped level of the funnel is won with three stars by its solution script played through
// the game's input path, the same run twice gives the same result, and firing every shot straight
// ahead always ends the level.
#include "engine/physics/rigidbody.h"
#include "engine/platform/scripted_input.h"
#include "src/game/level_assets.h"
#include "tests/src/levels/funnel_levels.h"
#include "tests/src/levels/level_session.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace trickshot::levels {
namespace {

using LevelState = PlayerData::LevelStateEnum;

engine::InputScript ReadSolution(const std::string& name) {
  engine::InputScript script;
  std::string error;
  EXPECT_TRUE(engine::LoadInputScript(SolutionFile(name), script, error)) << error;
  return script;
}

// The characters of a level played in process stand in the pose the game animates, as in the app:
// their hit bodies follow the figure's idle animation, so a shot that grazes a figure (between an
// arm and the body, between the legs) meets it or misses it as it does in the app.
TEST(LevelSessionPose, CharactersMoveWithTheirAnimationAsInTheGame) {
  constexpr int kFirstBossLevel = 4;  // a boss and a guard
  LevelSession session("pose");
  ASSERT_TRUE(session.Start(kFirstBossLevel, "B"));
  std::vector<std::pair<std::string, std::vector<engine::Vec3>>> restPoses;
  std::vector<BaseObject*> characters;
  for (BaseObject* prop : session.controller()->GetLevel()->sceneObject().GetComponentsInChildren<BaseObject>()) {
    if (prop->objectType != ObjectType::Character) continue;
    std::vector<engine::Vec3> bodies;
    for (engine::Rigidbody* body : prop->sceneObject().GetComponentsInChildren<engine::Rigidbody>())
      bodies.push_back(body->transform().position());
    ASSERT_FALSE(bodies.empty()) << prop->sceneObject().name() << " has no hit bodies";
    restPoses.emplace_back(prop->sceneObject().name(), bodies);
    characters.push_back(prop);
  }
  ASSERT_EQ(characters.size(), 2u);
  engine::InputScript idle;
  std::string error;
  ASSERT_TRUE(engine::ParseInputScript("wait 30f\n", "idle", idle, error)) << error;
  session.Play(idle, 31);
  for (size_t i = 0; i < characters.size(); ++i) {
    const std::vector<engine::Rigidbody*> bodies = characters[i]->sceneObject().GetComponentsInChildren<engine::Rigidbody>();
    ASSERT_EQ(bodies.size(), restPoses[i].second.size());
    float farthest = 0;
    for (size_t b = 0; b < bodies.size(); ++b)
      farthest = std::max(farthest, glm::length(bodies[b]->transform().position() - restPoses[i].second[b]));
    EXPECT_GT(farthest, 0.02f) << restPoses[i].first << ": its hit bodies still stand in the rest pose";
  }
}

class LevelSolution : public ::testing::TestWithParam<int> {};

TEST_P(LevelSolution, WinsWithThreeStars) {
  const int index = GetParam();
  std::string name;
  Outcome outcome;
  {
    LevelSession session("solution" + std::to_string(index));
    ASSERT_TRUE(session.Start(index)) << "level " << index << " does not start";
    name = session.controller()->GetLevel()->sceneObject().name();
    outcome = session.Play(ReadSolution(name.substr(0, name.find(' '))));
  }
  SCOPED_TRACE(name + ": " + outcome.Describe());
  EXPECT_TRUE(outcome.refusedFires.empty());
  EXPECT_EQ(outcome.state, LevelState::Won);
  EXPECT_EQ(outcome.stars, 3);
  EXPECT_EQ(outcome.storedStars, 3);
  EXPECT_EQ(outcome.targetsLeft, 0);
  EXPECT_FALSE(outcome.hostageHit);
}

// Two runs of the same solution, each in a fresh engine, end alike to the last pose.
TEST_P(LevelSolution, RunsTheSameTwice) {
  const int index = GetParam();
  Outcome runs[2];
  for (Outcome& run : runs) {
    LevelSession session("twice" + std::to_string(index));
    ASSERT_TRUE(session.Start(index));
    const std::string name = session.controller()->GetLevel()->sceneObject().name();
    run = session.Play(ReadSolution(name.substr(0, name.find(' '))));
  }
  EXPECT_FALSE(runs[0].fingerprint.empty());
  EXPECT_EQ(runs[0].fingerprint, runs[1].fingerprint);
  EXPECT_EQ(runs[0].decidedFrame, runs[1].decidedFrame);
  EXPECT_EQ(runs[0].frames, runs[1].frames);
  EXPECT_EQ(runs[0].stars, runs[1].stars);
}

// Every shot fired along the player's facing, as a player who never aims would: the level
// never hangs and always ends, won or lost, within the frame limit.
TEST_P(LevelSolution, ShotsStraightAheadAlwaysEndTheLevel) {
  const int index = GetParam();
  LevelSession session("straight" + std::to_string(index));
  ASSERT_TRUE(session.Start(index));
  const int shots = session.controller()->bulletMaxCount();
  const Outcome outcome = session.PlayStraightAhead(60 * 60);
  SCOPED_TRACE(session.controller()->GetLevel()->sceneObject().name() + ": " + outcome.Describe());
  EXPECT_TRUE(outcome.state == LevelState::Won || outcome.state == LevelState::Lost);
  EXPECT_TRUE(outcome.refusedFires.empty());
  // Lost levels spent every shot or hit a hostage; won ones may not have needed them all.
  if (outcome.state == LevelState::Lost) {
    EXPECT_TRUE(outcome.hostageHit || outcome.shotsFired == shots);
  }
}

INSTANTIATE_TEST_SUITE_P(FunnelC, LevelSolution, ::testing::Range(0, FunnelCLevelCount()),
                         [](const ::testing::TestParamInfo<int>& param) { return FunnelCLevelNames()[size_t(param.param)]; });

// The boss funnel's own levels (the fifth of each chapter): won with three stars through the
// slow-motion route, the same way twice.
class BossLevelSolution : public ::testing::TestWithParam<int> {};

TEST_P(BossLevelSolution, WinsWithThreeStarsTheSameWayTwice) {
  const int index = GetParam();
  Outcome runs[2];
  std::string name;
  for (Outcome& run : runs) {
    LevelSession session("boss" + std::to_string(index));
    ASSERT_TRUE(session.Start(index, "B")) << "level " << index << " of funnel B does not start";
    ASSERT_TRUE(LevelAssets::IsBossLevels());
    Level* level = session.controller()->GetLevel();
    ASSERT_TRUE(level->isBossLevel);
    name = level->sceneObject().name();
    run = session.Play(ReadSolution(name.substr(0, name.find(' '))));
  }
  SCOPED_TRACE(name + ": " + runs[0].Describe());
  EXPECT_TRUE(runs[0].refusedFires.empty());
  EXPECT_EQ(runs[0].state, LevelState::Won);
  EXPECT_EQ(runs[0].stars, 3);
  EXPECT_EQ(runs[0].storedStars, 3);
  EXPECT_FALSE(runs[0].hostageHit);
  EXPECT_EQ(runs[0].fingerprint, runs[1].fingerprint);
}

INSTANTIATE_TEST_SUITE_P(FunnelB, BossLevelSolution, ::testing::ValuesIn(FunnelBBossIndices()),
                         [](const ::testing::TestParamInfo<int>& param) { return FunnelLevelNames("B")[size_t(param.param)]; });

// Funnel B comes in chapters of five: ordinary levels of funnel C, and a boss level of its own at
// every fifth place, each with a solution.
TEST(LevelFunnel, FunnelBHasABossLevelAtEveryFifthPlaceEachWithASolution) {
  LevelSession session("funnelB");
  ASSERT_TRUE(session.Start(0, "B"));
  const std::vector<Level*> levels = LevelAssets::GetAllLevels();
  ASSERT_EQ(levels.size() % 5, 0u);
  ASSERT_GE(levels.size(), 10u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string name = levels[i]->sceneObject().name();
    EXPECT_EQ(levels[i]->isBossLevel, i % 5 == 4) << name;
    EXPECT_EQ(name[0], i % 5 == 4 ? 'B' : 'L') << name;
    EXPECT_TRUE(std::filesystem::exists(SolutionFile(name))) << name;
  }
}

// The funnel opens with the fifteen levels in order, and every level it lists has a solution script.
TEST(LevelFunnel, OpensWithTheFifteenLevelsEachWithASolution) {
  LevelSession session("funnel");
  ASSERT_TRUE(session.Start(0));
  const std::vector<Level*> levels = LevelAssets::GetAllLevels();
  ASSERT_GE(levels.size(), 15u);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(levels[i]->sceneObject().name(), fmt::format("L{:02}", i + 1));
  ASSERT_EQ(int(levels.size()), FunnelCLevelCount());
  for (const Level* level : levels)
    EXPECT_TRUE(std::filesystem::exists(SolutionFile(level->sceneObject().name()))) << level->sceneObject().name();
}

}  // namespace
}  // namespace trickshot::levels
