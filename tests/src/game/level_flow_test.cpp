/*
 * Plays whole levels without a player: tests report shots and hits to the game controller, run
 * frames, and read the level state and the stored progress. A fixture writes seven small levels,
 * opens a fresh progress store and boots the GameManager. A win passes through slow motion, which
 * needs a second to settle, then Won, and after another second the stars and the next level are
 * stored. The tests cover that path, the ways to lose, the confetti and pooled effects around a
 * level change, and the moves through the funnel, including its loop.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/data/instantiate.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/kv_store.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/color_styles.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/foundation/object_pool.h"
#include "src/foundation/particle_fx_basic.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace trickshot;
namespace fs = std::filesystem;
using LevelState = PlayerData::LevelStateEnum;

namespace {

// Seven small fixture levels (the funnel loops back to index 5) over the shipped settings, a
// fresh progress store, and an engine with physics, run at 50 frames a second.
class LevelFlowTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("trickshot-flow-" + std::to_string(::getpid()));
  engine::Engine engine;
  engine::PhysicsSystem* physics = nullptr;
  // Held by pointer so that TearDown can drop it after the scene and game data but before the
  // folder is deleted.
  std::unique_ptr<engine::AssetStore> store;
  // Null until Boot() runs; controller(), Kill() and the tests go through it.
  GameManager* manager = nullptr;

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // A level with `targets` enemies and `hostages` hostages, `shots` pistol shots, 3 stars with `three`.
  static std::string LevelFile(const std::string& name, int shots, int three, int targets, int hostages) {
    // Targets are written before hostages. In the fixture levels, with one of each, character 0 is
    // therefore the target and character 1 the hostage, which is what the indices passed to Kill()
    // rely on.
    std::string children;
    for (int i = 0; i < targets + hostages; ++i)
      children += std::string(i ? "," : "") + R"({"name":"Character)" + std::to_string(i) +
                  R"(","components":[{"type":"Character","characterType":")" + (i < targets ? "Target" : "Hostage") +
                  R"("}]})";
    return R"({"objects":[{"name":")" + name + R"(","components":[{"type":"Level","amountOfBullets":)" +
           std::to_string(shots) + R"(,"amountOfBullets3Stars":)" + std::to_string(three) + R"(}],"children":[)" +
           children + "]}]}";
  }
  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    RegisterGameTypes();
    fs::remove_all(root);
    std::string list;
    for (int i = 0; i < 7; ++i) {
      // Two shots, three stars for using at most one, one target and one hostage.
      Write(root / "Levels" / ("F" + std::to_string(i) + ".json"), LevelFile("F" + std::to_string(i), 2, 1, 1, 1));
      list += std::string(i ? "," : "") + "\"Levels/F" + std::to_string(i) + "\"";
    }
    Write(root / "Funnels" / "C.json", R"({"type":"LevelFunnelDataAsset","levels":[)" + list + "]}");
    Write(root / "LevelAssets.json", R"({"type":"LevelAssets","funnelData":[{"funnelName":"C","funnel":"Funnels/C"}]})");
    physics = &engine.AddSystem<engine::PhysicsSystem>(engine);
    store = std::make_unique<engine::AssetStore>();
    // The fixture folder is added ahead of the default roots, which supply the shipped settings
    // that the fixture does not write itself.
    store->AddRoot(root);
    store->AddDefaultRoots();
    engine::KeyValueStore::OpenDefault(root / "data");
  }
  // Tears down from users to providers: scene objects, then game data, then the store they were
  // loaded from. The progress store is closed before its folder is removed, and the console level
  // is put back because it is not part of the fixture.
  void TearDown() override {
    fixtures::ClearScene(engine);
    fixtures::ReleaseGameData();
    store.reset();
    engine::KeyValueStore::ResetDefault();
    fs::remove_all(root);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }
  void Boot() {
    manager = GameManager::Instance();
    ASSERT_NE(manager, nullptr);
    manager->StartLevelMenu();
  }
  GameController& controller() { return *manager->gameController; }
  // Turns seconds into whole frames of 0.02 s, rounding to the nearest: 0.1 s gives int(5.5) = 5
  // frames. The time is real time, so slow motion does not change the number of frames.
  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 50 + 0.5f); ++i) engine.RunFrame(0.02f);
  }
  // Stands in for a bullet hit. The controller is told first, while the character still exists and
  // its position can be read, and only then is the object destroyed. No shot is counted here, so a
  // test that depends on shots calls BulletShoot() as well.
  void Kill(int characterIndex) {
    Character* c = controller().characters[size_t(characterIndex)].get();
    ASSERT_NE(c, nullptr);
    if (c->characterType == Character::CharacterTypeEnum::Target) controller().TargetHit(c->transform().position(), {0.3f, 1, 0.3f});
    else controller().HostageHit();
    engine::Destroy(&c->sceneObject());
  }
};

TEST_F(LevelFlowTest, AScriptedKillWinsWithTheRightStarsAndTheProgressAdvances) {
  Boot();
  ASSERT_TRUE(controller().GetLevel());
  EXPECT_EQ(controller().GetLevel()->sceneObject().name(), "F0 (Clone)");
  EXPECT_EQ(controller().amountOfTargets, 1);
  EXPECT_EQ(controller().bulletCurrentCount(), 2);
  Run(0.1f);
  // One of two shots is used, which is within the limit of one for three stars.
  controller().BulletShoot();
  Kill(0);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::IsInSlowMotion);
  Run(0.9f);
  // 0.9 s after the kill the win is still pending; the next 0.2 s take it past the one-second
  // mark.
  EXPECT_EQ(PlayerData::LevelState(), LevelState::IsInSlowMotion);  // 1 s of real time to settle
  Run(0.2f);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Won);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);  // the stars wait for the replay second
  Run(1.1f);
  EXPECT_EQ(PlayerData::GetStarsInLevel(0), 3);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1);
  EXPECT_EQ(PlayerData::UnlockedLevelIdx(), 1);
  // The advance is on disk.
  engine::KeyValueStore::ResetDefault();
  // Closing the store and opening it again from the same folder makes the checks below read what
  // was written to disk, not values held in memory.
  engine::KeyValueStore::OpenDefault(root / "data");
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 1);
  EXPECT_EQ(PlayerData::GetStarsInLevel(0), 3);
}

TEST_F(LevelFlowTest, ATestLevelPlaysAFreshCopyAndLeavesTheProgressAlone) {
  Boot();
  Level* source = LevelAssets::GetLevel(3);
  ASSERT_NE(source, nullptr);
  // Builds a level placed in the scene by hand, and switches it off so that any activity must come
  // from the copy the manager makes of it.
  Level* placed = engine::Instantiate(*source, nullptr, false);
  placed->sceneObject().SetActive(false);
  manager->editorLevel = placed;
  manager->LoadAndStartCurrentLevelEditor();
  ASSERT_TRUE(controller().GetLevel());
  EXPECT_NE(controller().GetLevel(), placed);
  EXPECT_TRUE(controller().GetLevel()->sceneObject().activeInHierarchy());
  EXPECT_EQ(controller().amountOfTargets, 1);
  Run(0.1f);
  controller().BulletShoot();
  Kill(0);
  // Long enough for the settling second and the replay second, so an advance would have happened
  // by now.
  Run(3.5f);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Won);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);  // no advance for a test level
  EXPECT_EQ(PlayerData::UnlockedLevelIdx(), 0);
  EXPECT_FALSE(placed->sceneObject().activeSelf());  // the placed level itself never plays
}

TEST_F(LevelFlowTest, AWinThrowsConfettiFromTheSideEdgesBelowTheTitle) {
  Boot();
  ASSERT_TRUE(manager->uiParticlesCamera);
  EXPECT_TRUE(manager->uiParticlesCamera->drawOverUI);
  // The confetti camera exists from the start but stays off until a win.
  EXPECT_FALSE(manager->uiParticlesCamera->isActiveAndEnabled());
  ASSERT_FALSE(manager->confettiParticles.empty());
  // Layers are numbers and culling masks are bit sets, so the layer number is shifted into its bit
  // before comparing.
  const uint32_t uiBit = 1u << LayerManager::Instance()->uiLayer;
  EXPECT_EQ(manager->mainCamera->cullingMask & uiBit, 0u);  // only the confetti camera draws it
  EXPECT_EQ(manager->uiParticlesCamera->cullingMask, uiBit);
  Run(0.1f);
  controller().BulletShoot();
  Kill(0);
  Run(3.5f);
  // Stops here if the level was not won, since the confetti checks below would then say nothing
  // useful.
  ASSERT_EQ(PlayerData::SelectedLevelIdx(), 1);  // won and advanced
  EXPECT_TRUE(manager->uiParticlesCamera->isActiveAndEnabled());
  for (auto& ps : manager->confettiParticles) {
    ASSERT_TRUE(ps);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FLOAT_EQ(ps->main.startLifetime.min, 5);
    EXPECT_FLOAT_EQ(ps->main.startLifetime.max, 8);
    EXPECT_EQ(ps->sceneObject().layer(), LayerManager::Instance()->uiLayer);
  }
  // The anchors sit on the plane 10 units ahead of the confetti camera, at its side edges below
  // the victory popup's title.
  const engine::Camera& cam = *manager->uiParticlesCamera;
  const engine::Vec3 left = manager->particlesLeftSide->transform().position();
  const engine::Vec3 right = manager->particlesRightSide->transform().position();
  // Projecting the offset onto the view direction gives the depth of the anchor, whatever its
  // sideways distance.
  EXPECT_NEAR(glm::dot(left - cam.transform().position(), cam.transform().forward()), 10, 1e-3);
  // Viewport coordinates run from 0 to 1 across the view, so x = 0 is the left edge and x = 1 the
  // right.
  const engine::Vec3 leftView = cam.WorldToViewportPoint(left), rightView = cam.WorldToViewportPoint(right);
  EXPECT_NEAR(leftView.x, 0, 1e-3);
  EXPECT_NEAR(leftView.y, GameManager::confettiHeight, 1e-3);
  EXPECT_NEAR(rightView.x, 1, 1e-3);
  EXPECT_NEAR(rightView.y, GameManager::confettiHeight, 1e-3);
  EXPECT_LT(GameManager::confettiHeight, 0.5f) << "below the title band of the popup";
  manager->StopConfetti();
  EXPECT_FALSE(manager->uiParticlesCamera->isActiveAndEnabled());
  for (auto& ps : manager->confettiParticles) EXPECT_FALSE(ps->isPlaying());
}

TEST_F(LevelFlowTest, TheNextLevelStartsWithoutTheLastWinsConfetti) {
  Boot();
  Run(0.1f);
  controller().BulletShoot();
  Kill(0);
  Run(3.5f);
  // Without this check the test would also pass if the confetti had never started.
  ASSERT_TRUE(manager->uiParticlesCamera->isActiveAndEnabled()) << "the win throws confetti";
  manager->LoadAndStartLevel();  // what the victory popup's next button does
  // Read with no frame in between: the camera has to be off as soon as the call returns.
  EXPECT_FALSE(manager->uiParticlesCamera->isActiveAndEnabled());
}

TEST_F(LevelFlowTest, ALevelChangeGivesPlayingEffectsBackToTheirPools) {
  Boot();
  Run(0.1f);
  // Blood parented to a body part of the level, still playing when the level goes.
  ParticleFXBasic* blood = ObjectPool::GetBloodSplatterFX();
  ASSERT_NE(blood, nullptr);
  // A handle turns false once its object is destroyed, so it can be tested after the level change,
  // when the raw pointer might dangle.
  engine::Handle<ParticleFXBasic> handle = blood;
  // As a child of the level, the effect would be destroyed along with it unless it is taken out
  // first.
  blood->transform().SetParent(&controller().GetLevel()->transform(), true);
  blood->Play();
  manager->LoadAndStartLevel();
  Run(0.1f);  // the old level is destroyed at the end of a frame
  ASSERT_TRUE(handle) << "the effect was destroyed with the level";
  const auto& unused = ObjectPool::Instance()->bloodSplatterFxs->unusedObjects;
  // Surviving is not enough: the effect must be listed as unused again, and inactive, so that the
  // pool can hand it out another time.
  EXPECT_TRUE(std::any_of(unused.begin(), unused.end(), [&](const auto& h) { return h.get() == handle.get(); }));
  EXPECT_FALSE(handle->sceneObject().activeSelf());
}

TEST_F(LevelFlowTest, HittingAHostageLoses) {
  Boot();
  Run(0.1f);
  Kill(1);
  Run(0.1f);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
  // The only target is now gone, which would count as a win if the loss were not final. The 3 s
  // that follow leave time for one to come through.
  Kill(0);  // a later kill changes nothing
  Run(3);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 0);
}

TEST_F(LevelFlowTest, AHostageHitInTheFirstSecondOfSlowMotionCancelsTheWin) {
  Boot();
  Run(0.1f);
  Kill(0);
  // Half of the settling second has passed, so the win is pending but not yet granted.
  Run(0.5f);
  ASSERT_EQ(PlayerData::LevelState(), LevelState::IsInSlowMotion);
  Kill(1);
  Run(3);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
  EXPECT_EQ(PlayerData::GetStarsInLevel(0), 0);
}

TEST_F(LevelFlowTest, SpentShotsLoseOnlyOnceTheWatchedBodiesSettle) {
  Boot();
  auto* ball = engine::CreateObject("ball");
  ball->transform().SetPosition({0, 0.5f, 0});
  ball->AddComponent<engine::SphereCollider>();
  auto* body = ball->AddComponent<engine::Rigidbody>();
  // Without gravity the ball keeps rolling at the speed set below until the test stops it.
  body->SetUseGravity(false);
  Run(0.1f);
  body->SetVelocity({3, 0, 0});
  // The body is registered before the last shot is fired, so the controller already has something
  // to wait for when the shots run out.
  controller().AddActiveRigidbody(body);
  controller().BulletShoot();
  // The second of two shots leaves none, and with the target still alive the level can now only
  // wait for the bodies to settle.
  controller().BulletShoot();
  Run(0.5f);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing);  // still rolling
  body->SetVelocity({0, 0, 0});
  Run(0.1f);
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
}

// With the shots spent, a body that spins on the spot (a limb trembling against a wall) or one that
// fell out of the level does not keep the level open for ever.
TEST_F(LevelFlowTest, ABodyTremblingInPlaceOrFallenOutOfTheLevelDoesNotHoldTheLoss) {
  // Each pass needs its own level, so the body of the loop ends by tearing the fixture down and
  // setting it up again. The last SetUp() is needed too, because the framework calls TearDown()
  // once more after the test.
  for (bool spins : {true, false}) {
    SCOPED_TRACE(spins ? "spinning in place" : "falling out of the level");
    Boot();
    auto* thing = engine::CreateObject("thing");
    thing->transform().SetPosition({0, 20, 0});
    thing->AddComponent<engine::SphereCollider>();
    auto* body = thing->AddComponent<engine::Rigidbody>();
    // One flag picks the case: the spinning body floats in place without gravity, and the other
    // one just falls.
    body->SetUseGravity(!spins);
    Run(0.1f);
    if (spins) body->SetAngularVelocity({0, 20, 0});
    controller().AddActiveRigidbody(body);
    controller().BulletShoot();
    controller().BulletShoot();
    Run(0.5f);
    EXPECT_EQ(PlayerData::LevelState(), LevelState::Playing) << "fast, so still watched";
    Run(2.5f);
    // Proves that the loss did not come from the body slowing down: it is still faster than 2 when
    // the level is given up.
    EXPECT_GT(glm::length(spins ? body->angularVelocity() : body->velocity()), 2.0f) << "it still moves";
    EXPECT_EQ(PlayerData::LevelState(), LevelState::Lost);
    TearDown();
    SetUp();
  }
}

TEST_F(LevelFlowTest, StarsFollowTheShotsFired) {
  Boot();
  Level* level = controller().GetLevel();
  // Shots fired are total minus left. With a limit of 2, one or two fired give three stars, three
  // give two and four give one. With a limit of 0, a single shot already drops to one star, and
  // only a win with nothing fired earns three.
  struct Case {
    int three, total, left, stars;
  } cases[] = {{2, 5, 4, 3}, {2, 5, 3, 3}, {2, 5, 2, 2}, {2, 5, 1, 1}, {0, 3, 2, 1}, {0, 3, 3, 3}};
  for (const Case& c : cases) {
    level->amountOfBullets3Stars = c.three;
    level->totalBulletCount = c.total;
    level->currentAmountOfBullets = c.left;
    EXPECT_EQ(controller().GetAmountOfStars(), c.stars) << c.three << " " << c.total << " " << c.left;
  }
}

TEST_F(LevelFlowTest, WinningTheLastLevelLoopsBackToTheSixth) {
  Boot();
  PlayerData::SetSelectedLevelIdx(6);
  // Calls the completion step directly, without playing the level, to test only how the index
  // moves on.
  manager->LevelComplete(false);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 5);
  EXPECT_EQ(PlayerData::LevelLoopsCount(), 1);
  EXPECT_EQ(PlayerData::LoopedLevelIdx(), 7);  // 5 + 1 x (7 - 5): one past the last first-pass level
  // A second pass stores no stars.
  manager->LoadLevel();
  manager->StartLevel();
  Run(0.1f);
  controller().BulletShoot();
  Kill(0);
  Run(2.5f);
  // Level 5 was won with one shot, good for three stars on a first pass, yet the stored value
  // stays 0 while the selected level still moves on.
  EXPECT_EQ(PlayerData::GetStarsInLevel(5), 0);
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 6);
}

TEST_F(LevelFlowTest, RoutesMoveTheSelectedLevel) {
  Boot();
  manager->ReplayLevel();  // from 0: the last level of the funnel
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 6);
  EXPECT_EQ(controller().GetLevel()->sceneObject().name(), "F6 (Clone)");
  // Completing index 6 wraps to 5 and counts a loop, so going back has to restore both the index
  // and the loop count.
  manager->LevelComplete(false);
  EXPECT_EQ(PlayerData::LevelLoopsCount(), 1);
  manager->ReplayLevelVictory();  // undoes the advance
  EXPECT_EQ(PlayerData::SelectedLevelIdx(), 6);
  EXPECT_EQ(PlayerData::LevelLoopsCount(), 0);
  PlayerData::SetLevelState(LevelState::Won);
  manager->GameOver();  // ignored once the level is won
  EXPECT_EQ(PlayerData::LevelState(), LevelState::Won);
}

TEST_F(LevelFlowTest, TheLastShotTypeRepeats) {
  Boot();
  Level* level = controller().GetLevel();
  level->levelBulletTypes = {{BulletType::Bullet, 1}, {BulletType::Shell, 1}};
  // Rebuilds the shot list from the two groups just assigned, giving one bullet and one shell.
  level->CheckBullets();
  // More shots than the list has entries, so three can be fired from a list of two.
  level->currentAmountOfBullets = 4;
  EXPECT_EQ(controller().CurrentBulletType(), BulletType::Bullet);
  for (int i = 0; i < 3; ++i) controller().BulletShoot();
  // The index stops at the last entry and does not run to 3, so reading the current type stays
  // inside the list.
  EXPECT_EQ(controller().bulletIndex, 1);
  EXPECT_EQ(controller().CurrentBulletType(), BulletType::Shell);
}

}  // namespace
