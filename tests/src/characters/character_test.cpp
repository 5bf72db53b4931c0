// Characters on small fixture scenes: an engine with physics and animation over the shipped
// settings and the generated character templates, a floor, and a level controller to report to.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/data/instantiate.h"
#include "engine/data/prefab.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "src/characters/anim_state_hooks.h"
#include "src/characters/character.h"
#include "src/foundation/object_pool.h"
#include "src/game/color_styles.h"
#include "src/game/game_controller.h"
#include "src/game/game_settings.h"
#include "src/game/game_types.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/objects/base_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace trickshot;
using engine::Vec3;
using LevelState = PlayerData::LevelStateEnum;
using Mode = Character::WaypointMode;

namespace {

// Gives each test its own engine, store, floor and level controller. GoogleTest builds a new
// fixture object per test, but the singletons and the fields of PlayerData are static, so both
// SetUp and TearDown put them back to a known state.
class CharacterTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  std::unique_ptr<engine::AssetStore> store;
  // Owned by the scene, not by the fixture: the pointer is good until TearDown destroys the scene.
  GameController* controller = nullptr;

  void SetUp() override {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    engine.AddSystem<engine::PhysicsSystem>(engine);
    engine.AddSystem<engine::AnimationSystem>();
    store = std::make_unique<engine::AssetStore>();
    store->AddDefaultRoots();
    // A failed assertion in SetUp skips the test body but still runs TearDown, so a missing
    // settings asset shows up here and not as a crash inside a case.
    ASSERT_NE(GameSettings::Instance(), nullptr);
    ASSERT_NE(PhysicsLayers::Instance(), nullptr);
    ASSERT_NE(LayerManager::Instance(), nullptr);
    PlayerData::levelState = LevelState::Playing;
    PlayerData::hostageWasHit = false;
    engine::SceneObject* floor = engine::CreateObject("Floor");
    floor->SetLayer(LayerManager::Instance()->groundLayer);
    // A box 1 high centred at -0.5 has its top at y = 0, the height at which the tests place their
    // characters.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
    // The level controller, switched off so that its loss check does not start a game manager.
    engine::SceneObject* level = engine::CreateObject("GameController");
    controller = level->AddComponent<GameController>();
    controller->SetEnabled(false);
    controller->amountOfTargets = 2;  // one kill never wins, so the count shows each report
  }
  void TearDown() override {
    // The scene is destroyed before the settings and the store, so components still find their
    // assets while they are being torn down.
    engine.scene().DestroyNonPersistent();
    // Walks a copy of the root list, because destroying a root changes the original. The roots
    // left at this point are the persistent ones.
    for (auto* t : std::vector<engine::Transform*>(engine.scene().roots()))
      engine.scene().DestroyImmediate(&t->sceneObject());
    // Releasing the singletons makes the next test load them again through its own store, since
    // this store is dropped a few lines below.
    GameSettings::Release();
    LevelAssets::Release();
    LayerManager::Release();
    PhysicsLayers::Release();
    ColorStyles::Release();
    PlayerData::levelState = LevelState::Playing;
    PlayerData::hostageWasHit = false;
    store.reset();
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
  }

  // A character prop as a level holds it: BaseObject and Character on the prop node, a copy of
  // the template under it. `setup` runs before the character wakes.
  template <class F>
  Character* MakeCharacter(const std::string& model, const Vec3& position, F&& setup) {
    auto prefab = store->Load<engine::Prefab>("Characters/" + model);
    // A fatal ASSERT cannot be used in a function that returns a value, so a missing template is
    // recorded with EXPECT and returned as null. Callers must check the result before using it.
    EXPECT_TRUE(prefab && prefab->root()) << model;
    if (!prefab || !prefab->root()) return nullptr;
    LayerManager* layers = LayerManager::Instance();
    engine::SceneObject* prop = engine::CreateObject(model);
    // The prop stays inactive while it is put together, so that the components wake only at
    // SetActive(true), with the mesh name, the template copy, the layers and the test's own values
    // all in place.
    prop->SetActive(false);
    prop->SetLayer(layers->characterLayer);
    prop->transform().SetPosition(position);
    auto* base = prop->AddComponent<BaseObject>();
    base->objectType = ObjectType::Character;
    base->meshName = model;
    engine::SceneObject* copy = engine::Instantiate(*prefab->root(), &prop->transform());
    // Visits the whole copy with an explicit stack and puts every node on the part layer. The prop
    // itself is not in the walk and keeps the character layer.
    std::vector<engine::SceneObject*> stack{copy};
    while (!stack.empty()) {
      engine::SceneObject* o = stack.back();
      stack.pop_back();
      o->SetLayer(layers->characterPart);
      for (engine::Transform* c : o->transform().children()) stack.push_back(&c->sceneObject());
    }
    auto* character = prop->AddComponent<Character>();
    // Has to come before OnValueChanged, so that validation already sees what the test chose, such
    // as isBoss or a route.
    setup(*character);
    character->OnValueChanged();
    prop->SetActive(true);
    return character;
  }
  Character* MakeCharacter(const std::string& model, const Vec3& position) {
    return MakeCharacter(model, position, [](Character&) {});
  }
  // Runs whole frames of 0.02 s. Adding 0.5 before the cut to int rounds to the nearest frame: 0.3
  // s gives 15.5, hence 15 frames, even if the float product lands just below 15. Calls add up, as
  // the scene carries on where the last call left it.
  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 50 + 0.5f); ++i) engine.RunFrame(0.02f);
  }
  // Returns null when no body has that name. The check on the handle skips bodies that are already
  // gone.
  static engine::Rigidbody* Part(Character& c, const std::string& name) {
    for (auto& h : c.rigidbodies)
      if (h && h->sceneObject().name() == name) return h.get();
    return nullptr;
  }
  // Shoots the character in the chest from -z, as the prop forwards a bullet hit.
  static void Shoot(Character& c) {
    const Vec3 chest = c.transform().position() + Vec3{0, 1.2f, -0.15f};
    c.HitByBullet(chest, {0, 0, -1}, {0, 0, 1}, BulletType::Bullet);
  }
};

// Gives every waypoint the same pause and walk time. `walk` is the seconds spent on a segment, not
// a speed: 4 units with a walk of 2 means 2 units per second. Tests that need a different pause or
// a wave change the waypoint afterwards.
std::vector<Waypoint> Route(const std::vector<Vec3>& points, float walk, float idle = 0) {
  std::vector<Waypoint> route;
  for (const Vec3& p : points) route.push_back(Waypoint{p, idle, walk, false, false});
  return route;
}

// The root body is moved by code, so it has no gravity although it is not kinematic. The parts are
// the reverse: gravity is already on but kinematic holds them, so a death only has to clear the
// kinematic flag to let them fall.
TEST_F(CharacterTest, ValidationBuildsTheRootBodyTriggerCapsuleAndKinematicParts) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->rb);
  EXPECT_FALSE(c->rb->isKinematic());
  EXPECT_FALSE(c->rb->useGravity());
  ASSERT_TRUE(c->box);
  EXPECT_TRUE(c->box->isTrigger());
  EXPECT_FLOAT_EQ(c->box->radius(), 0.4f);
  EXPECT_NEAR(c->box->height(), 1.8f, 0.25f);  // the rig is about 1.8 tall
  EXPECT_EQ(c->rigidbodies.size(), 11u);
  EXPECT_EQ(c->characterParts.size(), 11u);
  for (auto& h : c->rigidbodies) {
    EXPECT_TRUE(h->isKinematic());
    EXPECT_TRUE(h->useGravity());
  }
  EXPECT_EQ(c->characterType, Character::CharacterTypeEnum::Target);
  // No route was set up, yet the character ends up with one waypoint, so code that reads the
  // current waypoint has one to read.
  ASSERT_EQ(c->waypoints.size(), 1u);
  Character* hostage = MakeCharacter("Hostage", {3, 0, 0});
  ASSERT_NE(hostage, nullptr);
  // MakeCharacter never sets characterType. The model is what differs from the enemy above, and
  // the type has to follow from it.
  EXPECT_EQ(hostage->characterType, Character::CharacterTypeEnum::Hostage);
  EXPECT_NE(hostage->sceneObject().GetComponentInChildren<RescueSign>(), nullptr);
}

// The rescue sign above a hostage turns its face to the camera, which looks down from high
// above and behind as the game's camera does.
TEST_F(CharacterTest, TheRescueSignFacesTheCameraFromAbove) {
  auto& render = engine.AddSystem<engine::RenderSystem>(std::make_unique<engine::NullRenderBackend>());
  (void)render;
  engine::SceneObject* eye = engine::CreateObject("Camera");
  eye->transform().SetPosition({0, 30, -16});
  // Pitched 54.7 degrees down from a height of 30, the view line meets the floor about 21 units
  // ahead, near z = 5. The hostage at x = 1, z = 8 is off that line, so a sign that merely copied
  // the camera's rotation would miss the 0.999 limit below, which allows about 2.6 degrees.
  eye->transform().SetRotation(engine::math::Euler({54.7f, 0, 0}));
  eye->SetTag("MainCamera");
  eye->AddComponent<engine::Camera>();
  Character* hostage = MakeCharacter("Hostage", {1, 0, 8});
  ASSERT_NE(hostage, nullptr);
  RescueSign* sign = hostage->sceneObject().GetComponentInChildren<RescueSign>();
  ASSERT_NE(sign, nullptr);
  engine.RunFrame(0.02f);
  const Vec3 toCamera = glm::normalize(eye->transform().position() - sign->transform().position());
  // The readable side of the sign is the one its forward axis points away from, hence the minus.
  const Vec3 face = -sign->transform().forward();
  EXPECT_GT(glm::dot(face, toCamera), 0.999f) << "the sign's face turns away from the camera";
  EXPECT_GT(sign->transform().up().y, 0.5f) << "the sign stays upright";
}

// Records each change of currentWaypoint, starting with the initial one. Loop goes from the last
// waypoint straight to the first (2 to 0), while PingPong turns round at the ends (2 to 1, then 0
// to 1) without visiting an end twice.
TEST_F(CharacterTest, RoutesVisitTheirWaypointsInLoopAndPingPongOrder) {
  struct Case {
    Mode mode;
    std::vector<int> order;
  } cases[] = {{Mode::Loop, {0, 1, 2, 0, 1, 2}}, {Mode::PingPong, {0, 1, 2, 1, 0, 1}}};
  const std::vector<Vec3> points{{0, 0, 0}, {2, 0, 0}, {2, 0, 2}};
  for (const Case& test : cases) {
    Character* c = MakeCharacter("Enemy", points[0], [&](Character& ch) {
      ch.waypointMode = test.mode;
      ch.waypoints = Route(points, 1.0f);
    });
    ASSERT_NE(c, nullptr);
    std::vector<int> visited{c->currentWaypoint};
    // Five walks of 1 s take about 250 frames. The limit of 300 ends the loop when a route gets
    // stuck, and the comparison of the orders then fails.
    for (int frame = 0; frame < 50 * 6 && visited.size() < test.order.size(); ++frame) {
      engine.RunFrame(0.02f);
      if (c->currentWaypoint != visited.back()) {
        visited.push_back(c->currentWaypoint);
        // On arrival the body stands at the waypoint it reached.
        Vec3 p = c->transform().position();
        EXPECT_NEAR(p.x, points[size_t(c->currentWaypoint)].x, 0.1f) << int(test.mode);
        EXPECT_NEAR(p.z, points[size_t(c->currentWaypoint)].z, 0.1f) << int(test.mode);
      }
    }
    EXPECT_EQ(visited, test.order) << int(test.mode);
    // Destruction takes effect during a frame, so one is run to clear the spot before the next
    // case puts its character there.
    engine::Destroy(&c->sceneObject());
    engine.RunFrame(0.02f);
  }
}

// The walk takes 2 s for 4 units, so each half second adds 1 unit. The samples build on each
// other: x = 2 is reached after 1 s in total, half of the walk.
TEST_F(CharacterTest, AWalkerIsHalfWayAlongItsSegmentHalfWayThroughItsWalk) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0}, [](Character& ch) {
    ch.waypointMode = Mode::Loop;
    ch.waypoints = Route({{0, 0, 0}, {4, 0, 0}}, 2.0f);
  });
  ASSERT_NE(c, nullptr);
  struct Sample {
    float seconds, x;
  } samples[] = {{0.5f, 1}, {0.5f, 2}, {0.5f, 3}, {0.5f, 4}};
  for (const Sample& s : samples) {
    Run(s.seconds);
    EXPECT_NEAR(c->transform().position().x, s.x, 0.1f);
    EXPECT_NEAR(c->transform().position().z, 0, 1e-3f);
  }
  // At 2 s the walker has just reached its waypoint. With no pause there it goes straight on, so
  // it still counts as moving.
  EXPECT_EQ(c->behaviourState, Character::BehaviourState::Moving);
  ASSERT_TRUE(c->anim);
  EXPECT_TRUE(c->anim->GetBool("IsMoving"));
  // 2 units/s between the walk limits 1 and 4.
  EXPECT_NEAR(c->anim->GetFloat("WalkBlend"), 1.0f / 3.0f, 1e-3f);
}

// Both waypoints pause for 1 s and the walk lasts 0.5 s: idle until 1.0 s, walking until 1.5 s,
// idle until 2.5 s. The checks fall at 0.5, 1.3 and 1.7 s. At 1.3 s the walk is 0.3 / 0.5 done,
// which is x = 0.6; one frame is worth 0.04 units, so the tolerance of 0.1 covers about two
// frames.
TEST_F(CharacterTest, AnIdlePauseHoldsTheWalkerAndCarriesTheOvershoot) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0}, [](Character& ch) {
    ch.waypoints = Route({{0, 0, 0}, {1, 0, 0}}, 0.5f, 1.0f);
  });
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->behaviourState, Character::BehaviourState::Idle);  // waypoint 0 pauses 1 s first
  Run(0.5f);
  EXPECT_NEAR(c->transform().position().x, 0, 1e-3f);
  Run(0.8f);  // 1 s idle, then 0.3 s of a 0.5 s walk
  EXPECT_EQ(c->behaviourState, Character::BehaviourState::Moving);
  EXPECT_NEAR(c->transform().position().x, 0.6f, 0.1f);
  Run(0.4f);  // arrived at 1.5 s and pausing at waypoint 1
  EXPECT_EQ(c->currentWaypoint, 1);
  EXPECT_EQ(c->behaviourState, Character::BehaviourState::Idle);
  EXPECT_NEAR(c->transform().position().x, 1, 0.05f);
}

// A wave is due at a random time in the first (idle - 1) seconds of a pause. A pause of 1 s leaves
// no room for one, so doWave stays off even though the waypoint asks for it; a pause of 3 s leaves
// a window of 2 s after arrival.
TEST_F(CharacterTest, AWaveComesAtARandomMomentOfPausesLongerThanASecond) {
  struct Case {
    float idle;
    bool waves;
  } cases[] = {{1.0f, false}, {3.0f, true}};
  for (const Case& test : cases) {
    Character* c = MakeCharacter("Enemy", {0, 0, 0}, [&](Character& ch) {
      ch.waypoints = Route({{0, 0, 0}, {1, 0, 0}}, 0.5f);
      // The route is built without pauses, so the character leaves waypoint 0 at once and only the
      // stop at waypoint 1 is tested.
      ch.waypoints[1].idleDuration = test.idle;
      ch.waypoints[1].wave = true;
    });
    ASSERT_NE(c, nullptr);
    for (int frame = 0; frame < 100 && c->currentWaypoint != 1; ++frame) engine.RunFrame(0.02f);
    ASSERT_EQ(c->currentWaypoint, 1);
    const float arrival = float(engine::Time::time());
    EXPECT_EQ(c->behaviourState, Character::BehaviourState::Idle) << test.idle;
    EXPECT_EQ(c->doWave, test.waves) << test.idle;
    if (test.waves) {
      EXPECT_GE(c->doWaveTime, arrival - 0.05f);
      EXPECT_LE(c->doWaveTime, arrival + test.idle - 1 + 0.05f);
    }
    // Ends 0.1 s after the latest possible moment: for a pause of 3 s that is 2.1 s against a
    // window of 2 s. The flag must have been cleared by then.
    Run(test.idle - 0.9f);  // the wave is due within the first (idle - 1) seconds
    EXPECT_FALSE(c->doWave) << test.idle;
    engine::Destroy(&c->sceneObject());
    engine.RunFrame(0.02f);
  }
}

// Without the wait, the first second would have taken the walker all the way to x = 2. After the
// button, half of a 1 s walk gives about x = 1, well over the 0.5 asked for.
TEST_F(CharacterTest, ACharacterWaitingForAButtonStandsUntilItFires) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0}, [](Character& ch) {
    ch.waitForButtonInput = true;
    ch.waypoints = Route({{0, 0, 0}, {2, 0, 0}}, 1.0f);
  });
  ASSERT_NE(c, nullptr);
  Run(1);
  EXPECT_NEAR(c->transform().position().x, 0, 1e-3f);
  c->OnActionFromButton();
  Run(0.5f);
  EXPECT_GT(c->transform().position().x, 0.5f);
}

TEST_F(CharacterTest, AShotTargetFallsAsARagdollBleedsAndReportsOnce) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  Run(0.2f);
  engine::Rigidbody* head = Part(*c, "Head");
  ASSERT_NE(head, nullptr);
  const Vec3 headBefore = head->transform().position();
  Shoot(*c);
  EXPECT_TRUE(c->hasBeenHit);
  // The count starts at 2, so 1 means exactly one report. It must still be 1 at the end of the
  // test, after the extra hits.
  EXPECT_EQ(controller->amountOfTargets, 1);
  EXPECT_FALSE(c->box->enabled());
  // The animator has to be off once the bodies are dynamic, or it would go on writing poses to the
  // bones that physics now moves.
  EXPECT_FALSE(c->anim->enabled());
  for (auto& h : c->rigidbodies) EXPECT_FALSE(h->isKinematic());
  // The blood effect rides on the body.
  EXPECT_FALSE(c->sceneObject().GetComponentsInChildren<ParticleFXBasic>().empty());
  Run(1.5f);
  const Vec3 headAfter = head->transform().position();
  EXPECT_LT(headAfter.y, headBefore.y - 0.8f);  // fell
  EXPECT_GT(headAfter.z, headBefore.z + 0.2f);  // pushed along the shot
  EXPECT_GT(headAfter.y, -0.2f);                // on the floor, not through it
  // Dead is final: later hits of every kind report nothing.
  Shoot(*c);
  c->Kill(true);
  c->BombHit({0, 100, 0});
  EXPECT_EQ(controller->amountOfTargets, 1);
}

// Once the level is won or lost, neither a bullet nor Kill has any effect, so the same character
// can be used for both states and still be alive for ForceKill.
TEST_F(CharacterTest, HitsAfterTheLevelEndedAreIgnored) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  Run(0.1f);
  for (LevelState state : {LevelState::Won, LevelState::Lost}) {
    PlayerData::levelState = state;
    Shoot(*c);
    c->Kill(true);
    EXPECT_FALSE(c->hasBeenHit);
  }
  // With the level running again, the count of 2 at the end shows that ForceKill itself does not
  // report, and not that the ended level held the report back.
  PlayerData::levelState = LevelState::Playing;
  c->ForceKill();  // a skipped level kills without a report
  EXPECT_TRUE(c->hasBeenHit);
  EXPECT_EQ(controller->amountOfTargets, 2);
}

TEST_F(CharacterTest, AShotHostageReportsTheHostageHit) {
  Character* c = MakeCharacter("Hostage", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  Run(0.1f);
  // The flag is static, so this first makes sure that nothing left over from set-up or an earlier
  // test could satisfy the check after the shot.
  EXPECT_FALSE(PlayerData::hostageWasHit);
  Shoot(*c);
  EXPECT_TRUE(c->hasBeenHit);
  EXPECT_TRUE(PlayerData::hostageWasHit);
  // A hostage is not a target: the hit sets the flag and leaves the target count alone.
  EXPECT_EQ(controller->amountOfTargets, 2);
}

TEST_F(CharacterTest, ABossSurvivesTheFirstShotWithAFlashAndDiesToTheSecond) {
  // Set before the boss is made, so that the template is there whenever the boss creates its bar.
  LevelAssets::Instance()->healthBar = store->Load<engine::Prefab>("Templates/HealthBar");
  Character* c = MakeCharacter("EnemyBoss", {0, 0, 0}, [](Character& ch) { ch.isBoss = true; });
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->transform().localScale().y, 3, 1e-5f);
  Run(0.1f);
  ASSERT_TRUE(c->healthBar);
  EXPECT_NEAR(c->healthBar->transform().position().y, 6, 1e-3f);  // 2 up, scaled by the boss
  // The boss is three times as large, so Shoot's point 1.2 up would match only 0.4 on a normal
  // body. This point lies higher and further out to suit the scale.
  const Vec3 chest = c->transform().position() + Vec3{0, 3.5f, -1.5f};
  c->HitByBullet(chest, {0, 0, -1}, {0, 0, 1}, BulletType::Bullet);
  EXPECT_FALSE(c->hasBeenHit);
  // One hit leaves 1 health and a bar at one half, so the boss started with 2.
  EXPECT_FLOAT_EQ(c->bossHealth, 1);
  EXPECT_FLOAT_EQ(c->healthBar->health, 0.5f);
  EXPECT_TRUE(c->whiteFlash);
  EXPECT_EQ(controller->amountOfTargets, 2);
  for (auto& h : c->rigidbodies) EXPECT_TRUE(h->isKinematic());
  Run(0.3f);  // the flash is rising towards white
  EXPECT_GT(c->whiteFlashTime, 0.3f);
  ASSERT_FALSE(c->smr.empty());
  EXPECT_GT(c->smr.front()->material()->GetColor("_EmissionColor").r, 5.0f);
  // This hit lands while the flash is still running, so dying must also end the flash, as checked
  // below.
  c->HitByBullet(chest, {0, 0, -1}, {0, 0, 1}, BulletType::Bullet);
  EXPECT_TRUE(c->hasBeenHit);
  EXPECT_EQ(controller->amountOfTargets, 1);
  EXPECT_FALSE(c->whiteFlash);
  // The bar is switched off and not destroyed, which is why its handle can still be used here.
  EXPECT_FALSE(c->healthBar->sceneObject().activeSelf());
  for (auto& h : c->rigidbodies) EXPECT_FALSE(h->isKinematic());
}

// The crate's underside starts at 3.6 and the head is at about 1.8, so it falls roughly 1.8 units
// before contact. Nothing here calls a hit method: the death has to come from the physics contact
// alone.
TEST_F(CharacterTest, AFallingCrateKillsTheCharacterItLandsOn) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  engine::SceneObject* crate = engine::CreateObject("Crate");
  crate->SetLayer(LayerManager::Instance()->dynamicLayer);
  crate->transform().SetPosition({0, 4, 0});
  crate->AddComponent<engine::BoxCollider>()->SetSize({0.8f, 0.8f, 0.8f});
  crate->AddComponent<engine::Rigidbody>()->SetMass(20);
  Run(1.5f);
  EXPECT_TRUE(c->hasBeenHit);
  EXPECT_EQ(controller->amountOfTargets, 1);
}

TEST_F(CharacterTest, TheOutlineFadesInAndOut) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  ASSERT_NE(ColorStyles::Instance(), nullptr);
  // Supplies a plain material if the loaded styles have none, as the outline needs one to add to
  // the renderer.
  if (!ColorStyles::Instance()->characterHighlightMaterial)
    ColorStyles::Instance()->characterHighlightMaterial = engine::Material::Create("Unlit/Transparent");
  Run(0.1f);
  c->DoOutline();
  ASSERT_FALSE(c->smr.empty());
  EXPECT_EQ(c->smr.front()->sharedMaterials().size(), 2u);
  const float target = GameSettings::InGame().characterOutlineTargetAlpha;
  const float fadeIn = GameSettings::InGame().characterOutlineFadeInTime;
  // The extra 0.1 s is five frames, enough for the fade to finish despite rounding.
  Run(fadeIn + 0.1f);
  EXPECT_NEAR(c->outlineAlpha, target, 0.03f);
  // The outline is the second material on the renderer, after the body's own, and its alpha has to
  // follow outlineAlpha.
  EXPECT_NEAR(c->smr.front()->sharedMaterials()[1]->GetColor("_Color").a, target, 0.03f);
  c->RemoveOutline();
  Run(GameSettings::InGame().characterOutlineFadeOutTime + 0.1f);
  // The fade must end at exactly zero and take the extra material off again, not leave an
  // invisible one behind.
  EXPECT_EQ(c->outlineAlpha, 0);
  EXPECT_EQ(c->smr.front()->sharedMaterials().size(), 1u);
}

// Draws 200 times and collects the values in a set. Equality with {0, 1, 2} demands that both ends
// of the range turn up and that no fraction does. With even odds, missing one of three values in
// 200 draws is practically impossible.
TEST_F(CharacterTest, StateHooksPickWholeVariantsInTheirRangeAndOffsetsInZeroToOne) {
  Character* c = MakeCharacter("Enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  Run(0.1f);
  ASSERT_TRUE(c->anim);
  engine::Animator& animator = *c->anim;
  RandomAnimInBlendTree variant("IdleVariant", 0, 2);
  RandomTimeOnPlay offset("CycleOffset");
  std::set<float> variants;
  for (int i = 0; i < 200; ++i) {
    variant.OnStateEnter(animator, "Idle");
    variants.insert(animator.GetFloat("IdleVariant"));
    offset.OnStateEnter(animator, "Idle");
    const float o = animator.GetFloat("CycleOffset");
    EXPECT_GE(o, 0.0f);
    EXPECT_LE(o, 1.0f);
  }
  EXPECT_EQ(variants, (std::set<float>{0, 1, 2}));
  // An empty parameter name leaves the animator alone.
  animator.SetFloat("IdleVariant", 7);
  // Built without a parameter name. The 7 set above lies outside the range drawn earlier, so a
  // stray write from that range would be noticed.
  RandomAnimInBlendTree unnamed;
  unnamed.OnStateEnter(animator, "Idle");
  EXPECT_EQ(animator.GetFloat("IdleVariant"), 7);
}

}  // namespace
