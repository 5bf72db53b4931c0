/*
 * Loads the shipped settings, layers, color themes and curves and checks their values, lookups and
 * fallbacks; two tests look at plain records without any assets. The fixture registers the types,
 * adds physics to an engine and opens an asset store, in that order, before a test asks for a
 * singleton through Instance(). The singletons are static and outlive the fixture, so teardown
 * releases them and the next test loads them again. A test that replaces a static hook sets it
 * back itself.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "tests/src/game_state_reset.h"

#include <gtest/gtest.h>

#include <set>

using namespace trickshot;

namespace {

// The shipped data assets, read from the repository's assets/ folder.
class ShippedSettingsTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  // Owned by the engine, which is declared first and so is destroyed after the store.
  engine::PhysicsSystem* physics = nullptr;
  std::unique_ptr<engine::AssetStore> store;
  void SetUp() override {
    RegisterGameTypes();
    physics = &engine.AddSystem<engine::PhysicsSystem>(engine);
    // Instance() is given no store, so one with its roots set has to exist before a test first
    // calls it.
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
  }
  void TearDown() override {
    // Runs while the engine and the store still exist, since members are destroyed only after
    // TearDown.
    fixtures::ReleaseGameData();
  }
};

TEST(SettingsRecordTest, NewRecordsHoldTheDocumentedDefaults) {
  InGameSettings in;
  EXPECT_FLOAT_EQ(in.minimumLoseVelocity, 2);
  EXPECT_FLOAT_EQ(in.TwoStarsMultiplier, 1.2f);
  EXPECT_EQ(in.currentBulletIconColor, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(in.slowMotionPreRecordBufferFrames, 15);
  EXPECT_FLOAT_EQ(in.deactivateAtYPos, -30);
  CameraFocusSettings camera;
  EXPECT_EQ(camera.cameraRotation, engine::Vec3(54.711f, 0, 0));
  EXPECT_EQ(camera.averageOverFrames, 30);
  BulletSetting bullet;
  EXPECT_EQ(bullet.haptic, HapticPattern::MediumImpact);
  EXPECT_EQ(bullet.riccochetHaptic, HapticPattern::LightImpact);
  EXPECT_FLOAT_EQ(PhysicsSettings{}.gravityMultipler, 5);
}

TEST(SettingsRecordTest, AttractorDataMatchesTheMeshNameIgnoringCase) {
  PlayerSettings player;
  player.attractorSettings.push_back({"Radio", AttractorPlayMode::Toggle});
  ASSERT_NE(player.GetAttractorData("rADIO"), nullptr);
  EXPECT_EQ(player.GetAttractorData("rADIO")->playMode, AttractorPlayMode::Toggle);
  // The whole name has to match: "Radi" is only the start of "Radio" and finds nothing.
  EXPECT_EQ(player.GetAttractorData("Radi"), nullptr);
}

TEST_F(ShippedSettingsTest, GameSettingsLoadCompletelyAndCleanly) {
  GameSettings* settings = GameSettings::Instance();
  ASSERT_NE(settings, nullptr);
  // Checked after Instance(), because it is loading that can add to the store's report. The
  // message reads the first issue only on failure, when there is one.
  EXPECT_TRUE(store->report().empty()) << store->report().issues().front().reason;
  for (BulletType type : {BulletType::Bullet, BulletType::Shell, BulletType::Grenade, BulletType::RocketLauncher,
                          BulletType::Katana})
    EXPECT_NE(GameSettings::Player().GetBulletSetting(type), nullptr) << BulletTypeName(type);
  EXPECT_EQ(GameSettings::Player().GetBulletSetting(BulletType::Shell)->bulletsPrShot, 5);
  EXPECT_GE(GameSettings::Player().GetBulletSetting(BulletType::Bullet)->maxBounces, 1);
  EXPECT_EQ(GameSettings::GetDefaultDynamicPhysicsName(), "Default");
  const DynamicPhysicsSettings* crate = GameSettings::GetDynamicPhysicsSettings("Crate");
  ASSERT_NE(crate, nullptr);
  // The material is a reference to another object, so this checks that it was resolved before its
  // bounciness is read.
  ASSERT_TRUE(crate->physicMaterial);
  EXPECT_FLOAT_EQ(crate->physicMaterial->bounciness, 0.1f);
  EXPECT_EQ(GameSettings::GetDynamicPhysicsSettings("crate"), nullptr);  // exact names only
  EXPECT_FLOAT_EQ(GameSettings::InGame().minimumLoseVelocity, 2);  // untouched fields keep defaults
  EXPECT_EQ(GameSettings::CameraFocus().slowMotionDistanceMultiplier, engine::Vec3(2, 4, -5.5f));
}

TEST_F(ShippedSettingsTest, OnValueChangedNamesBulletsAndFollowsTheRadioMeshes) {
  GameSettings* settings = GameSettings::Instance();
  ASSERT_NE(settings, nullptr);
  // A bullet's name follows from its type, so OnValueChanged must replace this text with "Shell".
  settings->player.bulletSettings[1].name = "renamed";
  GameSettings::attractorMeshNames = [] { return std::vector<std::string>{"Radio", "Jukebox"}; };
  settings->OnValueChanged();
  // The hook is static, so it is cleared right after the call and before the checks.
  GameSettings::attractorMeshNames = nullptr;
  EXPECT_EQ(settings->player.bulletSettings[1].name, "Shell");
  std::vector<std::string> names;
  for (auto& a : settings->player.attractorSettings) names.push_back(a.name);
  // The list ends up with the hook's names in the hook's order: Radio stays and Jukebox is added.
  EXPECT_EQ(names, (std::vector<std::string>{"Radio", "Jukebox"}));  // Boombox and TV dropped
}

TEST_F(ShippedSettingsTest, LayersResolveToDistinctNumbersAndTheMatrixIsApplied) {
  LayerManager* layers = LayerManager::Instance();
  ASSERT_NE(layers, nullptr);
  std::set<int> numbers{layers->defaultLayer, layers->bulletLayer, layers->characterLayer, layers->dynamicLayer,
                        layers->bombLayer, layers->triggerLayer, layers->groundLayer, layers->noObjectCollision,
                        layers->cameraIgnoreLayer, layers->characterPart, layers->destructibleLayer, layers->uiLayer,
                        layers->playerLayer};
  // A set drops duplicates, so 13 entries mean that no two of the 13 layers share a number.
  EXPECT_EQ(numbers.size(), 13u);
  // The largest number must stay below 32, because a layer is one bit of a 32-bit mask.
  EXPECT_LT(*numbers.rbegin(), 32);
  EXPECT_EQ(engine::Physics::NameToLayer("CharacterPart"), layers->characterPart);
  struct Pair {
    int a, b;
    bool collide;
  } pairs[] = {{layers->bulletLayer, layers->bulletLayer, false},
               {layers->bulletLayer, layers->dynamicLayer, true},
               {layers->characterLayer, layers->defaultLayer, true},  // fallen ragdolls land on the floor
               {layers->characterLayer, layers->characterPart, false},
               {layers->characterLayer, layers->playerLayer, true},
               {layers->characterPart, layers->groundLayer, true},
               {layers->noObjectCollision, layers->dynamicLayer, false},
               {layers->uiLayer, layers->uiLayer, false}};
  // Physics stores which pairs are ignored, the opposite of collide, hence the negation.
  for (const Pair& p : pairs)
    EXPECT_EQ(!engine::Physics::GetIgnoreLayerCollision(p.a, p.b), p.collide) << p.a << "/" << p.b;
}

TEST_F(ShippedSettingsTest, LayerMasksHoldTheirLayers) {
  LayerManager* l = LayerManager::Instance();
  ASSERT_NE(l, nullptr);
  // Pins the number that the mask in the next check is built from.
  EXPECT_EQ(l->cameraIgnoreLayer, 9);
  // 1u << 9 is 512, and its complement has every bit set but bit 9, so the mask holds all layers
  // except that one.
  EXPECT_EQ(l->SlowMotionCameraIgnore(), ~(1u << 9));
  EXPECT_TRUE(LayerManager::ContainsLayer(l->KillTargetLayerCollision(), l->bombLayer));
  EXPECT_FALSE(LayerManager::ContainsLayer(l->KillTargetLayerCollision(), l->bulletLayer));
  EXPECT_TRUE(LayerManager::ContainsLayer(l->BulletRayCastIgnoreLayers(), l->defaultLayer));
  EXPECT_EQ(l->CharacterLayerMask(), 1u << l->characterLayer);
}

TEST_F(ShippedSettingsTest, ThemesCycleByLevelIndexAndUnknownNamesFallBack) {
  ColorStyles* styles = ColorStyles::Instance();
  ASSERT_NE(styles, nullptr);
  ASSERT_EQ(styles->colorStyles.size(), 4u);
  // Each theme lasts two levels and the four themes repeat: level 5 gives 5 / 2 = 2, and level 8
  // gives 8 / 2 = 4, which wraps to 0.
  const int expected[] = {0, 0, 1, 1, 2, 2, 3, 3, 0};
  // Addresses are compared, so the theme must be the stored entry itself and not an equal copy.
  for (int level = 0; level < 9; ++level) EXPECT_EQ(styles->GetTheme(level), &styles->colorStyles[size_t(expected[level])]);
  // In the boss funnel a theme lasts five levels, so level 5 gives 5 / 5 = 1 where the normal rule
  // gives 2. The hook is static and is set back to false afterwards.
  ColorStyles::isBossFunnel = [] { return true; };
  EXPECT_EQ(styles->GetTheme(5), &styles->colorStyles[1]);  // chapters of five keep one look
  ColorStyles::isBossFunnel = [] { return false; };
  ASSERT_TRUE(styles->colorStyles[0].floorMaterial);
  EXPECT_EQ(styles->colorStyles[0].floorMaterial->color().ToHex(), "#E8D5B0FF");
  EXPECT_EQ(styles->colorStyles[3].buttonColors.size(), 10u);
  engine::LogCapture capture;
  // An unknown name gives the first style and one warning, so callers still get a style to use.
  EXPECT_EQ(ColorStyles::GetColorStyle("Nope"), &styles->colorStyles[0]);
  EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "No colorStyle with name: Nope"), 1);
  EXPECT_EQ(ColorStyles::GetAllThemeNames(), (std::vector<std::string>{"Sunny", "Mint", "Dusk", "Candy"}));
  EXPECT_TRUE(store->report().empty()) << store->report().issues().front().reason;
}

TEST_F(ShippedSettingsTest, CurvesAreFoundIgnoringCaseWithTheFirstAsFallback) {
  EXPECT_NEAR(CurveManager::GetCurve("Linear").Evaluate(0.3f), 0.3f, 1e-5f);
  // The curve gives 0.75 where the Linear fallback would give 0.5, so this proves that the
  // lowercase name was really found.
  float outQuad = CurveManager::GetCurve("outquad").Evaluate(0.5f);
  EXPECT_NEAR(outQuad, 0.75f, 1e-4f);  // 1 - (1 - t)^2 at 0.5
  // An unknown name gets the first curve, Linear, which returns its input of 0.3.
  EXPECT_NEAR(CurveManager::GetCurve("no such").Evaluate(0.3f), 0.3f, 1e-5f);
  EXPECT_EQ(CurveManager::GetCurveNames().front(), "Linear");
  // Halfway through, the step has not yet happened, so the value is still 0.
  EXPECT_NEAR(CurveManager::GetCurve("Step").Evaluate(0.5f), 0.0f, 1e-5f);
}

}  // namespace
