// Shields, spinners, the switch pick-up and the contact relay on small fixture levels: a shield's
// start state, its switches, dissolve and records; a spinner pushed by a bullet turns about its
// own axis only and strikes what it meets; a pick-up collected by a shot flies into it and acts
// on its targets; the relay passes contacts on as they come.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "src/characters/character.h"
#include "src/objects/collision_relay.h"
#include "src/objects/flat_proxy.h"
#include "src/meshes/shape_tool.h"
#include "src/objects/flat_world.h"
#include "src/objects/proximity_trigger.h"
#include "src/objects/shield.h"
#include "src/objects/spinning_object.h"
#include "src/objects/switch_pickup.h"
#include "src/player/bullet.h"
#include "src/player/shot_path.h"
#include "src/replay/replay_controller.h"
#include "tests/src/fixture_level.h"

#include <gtest/gtest.h>

using namespace trickshot;
using engine::Vec3;

namespace {

// A test mover: flies `velocity` every physics step.
class Glider : public engine::Behaviour {
  TRICKSHOT_TYPE(Glider)
 public:
  // Distance covered in each physics step, not per second: 0.4 moves the object 0.4 m a step, 8 m
  // in 20 steps. Zero keeps it where it is.
  Vec3 velocity{0};
  // Writes the position outright without scaling by the step time, so the path depends only on the
  // number of steps run.
  void FixedUpdate() override { transform().SetPosition(transform().position() + velocity); }
};

class FieldsSpinnersTest : public fixtures::FixtureLevelTest {
 protected:
  // The switch flags are written after Prop has built the shield, so callers must run frames
  // before they check the start state.
  Shield& MakeShield(const Vec3& at, bool startOn, bool canToggleOn = true, bool canToggleOff = true) {
    BaseObject* prop = Prop(ObjectType::Shield, "ShieldWall4", at);
    Shield& shield = *prop->shieldObj;
    shield.startOn = startOn;
    shield.canToggleOn = canToggleOn;
    shield.canToggleOff = canToggleOff;
    return shield;
  }
  // Counts the live, enabled colliders and skips empty handles. Tests compare it with ShieldIsOn,
  // since the two can differ: a shield that may not be switched on reads as off with its collider
  // still enabled.
  static int EnabledColliders(const Shield& shield) {
    int n = 0;
    for (const auto& c : shield.colliders)
      if (c && c->enabled()) ++n;
    return n;
  }
  // Reads the dissolve of the first mesh: 0 is fully shown, 1 fully gone. Without a mesh, or while
  // the renderer has no material of its own, it returns -1, which lies outside that range and so
  // fails the comparisons instead of passing as a real value.
  static float Dissolve(const Shield& shield) {
    const engine::MeshRenderer* r = shield.meshObjects.empty() ? nullptr : shield.meshObjects.front().get();
    return r && r->ownsMaterial(0) ? r->sharedMaterial()->GetFloat("_DissolveTime") : -1.0f;
  }
  // A bullet of the pistol, as the player's template is: a kinematic body with a trigger capsule.
  Bullet& MakeBullet() {
    engine::SceneObject* node = engine::CreateObject("Bullet", &level->transform());
    node->SetLayer(LayerManager::Instance()->bulletLayer);
    auto* body = node->AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    auto* capsule = node->AddComponent<engine::CapsuleCollider>();
    capsule->SetTrigger(true);
    capsule->SetRadius(0.1f);
    capsule->SetHeight(0.5f);
    Bullet* bullet = node->AddComponent<Bullet>();
    // The test hands the body to the bullet itself, before any frame runs.
    bullet->rb = body;
    return *bullet;
  }
  // Traces the path first, against the colliders as they stand at the call, then runs one step and
  // launches the bullet along it. The target must therefore exist before Fire is called, and
  // anything read afterwards is already one step on.
  void Fire(Bullet& bullet, const Vec3& from, const Vec3& direction) {
    std::vector<Vec3> normals;
    const std::vector<Vec3> path = ShotPath::GetPath(from, direction, ShotPath::PathMask(), normals, 30, 3);
    Run(1);
    bullet.StartMoving(path, normals, 0, false, BulletType::Bullet);
  }
};

// --- shields ---

TEST_F(FieldsSpinnersTest, AShieldStartsAsItsSwitchesAllowAndIgnoresPressesItMayNotFollow) {
  struct Case {
    const char* what;
    bool startOn, canToggleOn, canToggleOff;
    bool onAtStart;
    int collidersAtStart;  // of the wall's one box
    // State after a single button press; it equals onAtStart where the flags forbid the switch.
    bool onAfterPress;
  };
  const Case cases[] = {
      {"on, switchable", true, true, true, true, 1, false},
      {"off at start", false, true, true, false, 0, true},
      {"on, never off", true, true, false, true, 1, true},
      // It may not be switched on: it does not switch on at start either, and its colliders stay
      // as they were built.
      {"on but never on", true, false, true, false, 1, false},
  };
  // Each case gets a fresh level through TearDown and SetUp at the end of the loop. The shield
  // reference is dead after that, and the last SetUp leaves a level for the fixture's own final
  // TearDown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shield& shield = MakeShield({0, 0, 5}, c.startOn, c.canToggleOn, c.canToggleOff);
    ASSERT_EQ(shield.colliders.size(), 1u);
    for (const auto& r : shield.meshObjects) EXPECT_EQ(r->shadowCasting, engine::ShadowCasting::Off);
    Run(2);
    EXPECT_EQ(shield.ShieldIsOn(), c.onAtStart);
    EXPECT_EQ(EnabledColliders(shield), c.collidersAtStart);
    // The press goes through the BaseObject, the way a button reaches its target, so the canToggle
    // flags are tested on that route. The "on, never off" shield is on, gets the press and must
    // still be on.
    shield.GetComponent<BaseObject>()->OnActionFromButton();
    EXPECT_EQ(shield.ShieldIsOn(), c.onAfterPress);
    TearDown();
    SetUp();
  }
}

TEST_F(FieldsSpinnersTest, EveryShieldModelTurnsABulletBackWhileOn) {
  // The walls are one box; the arc and the ring are panels of their own thin hulls, which a
  // bullet that has just bounced off must not meet again from behind.
  struct Case {
    const char* mesh;
    // The side met need not be near the prop's origin: the arc's lies 1.93 behind it, the ring's
    // 1.45 in front, the walls' only 0.07 in front.
    float nearSide;  // z of the side the bullet meets, the field standing at z = 6
  };
  for (const Case c : {Case{"ShieldWall2", 5.93f}, Case{"ShieldWall4", 5.93f}, Case{"ShieldArc", 7.93f},
                       Case{"ShieldRing", 4.55f}}) {
    SCOPED_TRACE(c.mesh);
    BaseObject* prop = Prop(ObjectType::Shield, c.mesh, {0, 0, 6});
    // A prop without colliders would let the bullet through and blur the cause of the failure, so
    // this is ruled out first.
    ASSERT_FALSE(prop->shieldObj->colliders.empty());
    Bullet& bullet = MakeBullet();
    Fire(bullet, {0, 1, 0}, {0, 0, 1});
    float farthest = 0;
    // The position is sampled once a step, so the real turning point can fall between two samples.
    // That is why the lower bound below is loose: for a wall the farthest sample must lie between
    // 5.43 and 6.03.
    for (int i = 0; i < 40; ++i) {
      Run(1);
      farthest = std::max(farthest, bullet.transform().position().z);
    }
    EXPECT_GT(farthest, c.nearSide - 0.5f) << "it reached the field";
    EXPECT_LT(farthest, c.nearSide + 0.1f) << "it went on through the field";
    // The bullet set out at z = 0, so a negative z shows that it flew the whole way back and was
    // not merely stopped at the field.
    EXPECT_LT(bullet.transform().position().z, 0.0f) << "it came back";
    TearDown();
    SetUp();
  }
}

TEST_F(FieldsSpinnersTest, ASwitchedShieldDissolvesOverASecondWhileItsCollidersSwitchAtOnce) {
  Shield& shield = MakeShield({0, 0, 5}, true);
  // 60 steps of 0.02 s are 1.2 s, longer than the dissolve of one second that runs at the start.
  Run(60);
  EXPECT_NEAR(Dissolve(shield), 0.0f, 1e-4f) << "fully shown once its start dissolve is over";
  shield.ToggleShield();
  EXPECT_EQ(EnabledColliders(shield), 0);
  std::vector<float> values;
  // 55 steps make 1.1 s, so the last samples lie past the end of the dissolve and show that it
  // holds at 1.
  for (int i = 0; i < 55; ++i) {
    Run(1);
    values.push_back(Dissolve(shield));
  }
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
  // Index 24 is the value after 25 steps, which is 25 x 0.02 = 0.5 s.
  EXPECT_NEAR(values[24], 0.5f, 0.03f) << "half gone after half a second";
  EXPECT_NEAR(values.back(), 1.0f, 1e-4f);
  EXPECT_FALSE(shield.doDisolve);
  shield.ToggleShield();
  // The collider is back before any frame has run, while the field is still fully dissolved to the
  // eye.
  EXPECT_EQ(EnabledColliders(shield), 1);
  Run(25);
  EXPECT_NEAR(Dissolve(shield), 0.5f, 0.03f) << "and back in as it switches on";
}

TEST_F(FieldsSpinnersTest, EveryLiveSwitchIsRecordedWithTheCatchUpThatRestoresTheStateBeforeIt) {
  Shield& shield = MakeShield({0, 0, 5}, true);
  Run(2);
  ReplayController& recorder = *shield.replayCtrl;
  // Records made while the level started are left out by counting from here; only the two toggles
  // below may add to them.
  const size_t before = recorder.eventData().size();
  shield.ToggleShield();  // off
  Run(3);
  shield.ToggleShield();  // on
  ASSERT_EQ(recorder.eventData().size(), before + 2);
  const EventData& off = recorder.eventData()[before];
  // A catch-up jumps straight to the earlier state: collider on, dissolve at 0 and no dissolve
  // running, without a frame in between.
  off.catchupCall();  // the state before the switch-off, at once
  EXPECT_TRUE(shield.ShieldIsOn());
  EXPECT_EQ(EnabledColliders(shield), 1);
  EXPECT_FALSE(shield.doDisolve);
  EXPECT_FLOAT_EQ(Dissolve(shield), 0.0f);
  off.eventCall();  // the switch itself, dissolving
  EXPECT_FALSE(shield.ShieldIsOn());
  EXPECT_TRUE(shield.doDisolve);
  EXPECT_EQ(recorder.eventData().size(), before + 2) << "the replay's calls record nothing";
  // The second record is the switch-on, so the state before it is off: the dissolve jumps to 1.
  recorder.eventData()[before + 1].catchupCall();
  EXPECT_FLOAT_EQ(Dissolve(shield), 1.0f);
}

// --- spinners ---

TEST_F(FieldsSpinnersTest, ABulletTurnsASpinnerAboutItsOwnAxisOnlyAndItStaysWhereItIs) {
  struct Case {
    const char* what;
    float yaw;
    Vec3 spinAxis;
    // Kept apart from spinAxis because the spinner must treat (3, 0, 0) just like (1, 0, 0); the
    // length of the axis may not change the result.
    Vec3 localAxis;  // the axis it must turn about, in its own frame
  };
  const Case cases[] = {{"the default axle", 30, {1, 0, 0}, {1, 0, 0}},
                        {"an axis given at any length", 0, {3, 0, 0}, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The wheel's axle 2 up: the bullet plane cuts its lower paddle.
    BaseObject* prop = Prop(ObjectType::SpinningObject, "PaddleWheel", {0, 2, 5}, c.yaw);
    SpinningObject& spinner = *prop->spinningObj;
    spinner.spinAxis = c.spinAxis;
    // The axis was changed on a finished prop, so the spinner has to take its values in again
    // before the shot.
    spinner.OnValueChanged();
    EXPECT_GT(spinner.moveForce, 0.0f) << "the Spinner preset";
    engine::Rigidbody& body = *spinner.rb;
    Bullet& bullet = MakeBullet();
    // The shot passes 1 m below the axle, which gives its push along z a lever arm. With the 30
    // degree yaw half of that push points along the axle, and this part must neither shift nor
    // tilt the wheel.
    Fire(bullet, {0.3f, 1, 0}, {0, 0, 1});
    const Vec3 start = body.position();
    const engine::Quat startTurn = body.rotation();
    // The axle in world space before the hit, kept as the reference for both axis checks below.
    const Vec3 axis = body.rotation() * glm::normalize(c.localAxis);
    Run(30);
    EXPECT_LT(bullet.transform().position().z, 4.0f) << "the bullet came back off the paddle";
    const Vec3 w = body.angularVelocity();
    EXPECT_GT(glm::length(w), 0.5f) << "pushed round";
    // The cross product divided by the length of w is the sine of the angle between spin and axle,
    // so 0.02 allows about one degree. The check before it makes sure there is a spin to measure.
    EXPECT_LT(glm::length(glm::cross(w, axis)), 0.02f * glm::length(w)) << "about its axis alone";
    EXPECT_GT(engine::math::Angle(body.rotation(), startTurn), 10.0f) << "it has turned";
    EXPECT_LT(glm::length(body.position() - start), 2e-3f) << "never moving away";
    EXPECT_GT(glm::dot(body.rotation() * glm::normalize(c.localAxis), axis), 0.999f) << "its axle keeps its direction";
    bool watched = false;
    for (const auto& h : controller->activeRigidbodies) watched |= h.get() == &body;
    EXPECT_TRUE(watched) << "the turning body keeps the level open";
    TearDown();
    SetUp();
  }
}

TEST_F(FieldsSpinnersTest, ASpinnerWithoutAnAxisSaysSoAndTurnsAboutItsXAxis) {
  BaseObject* prop = Prop(ObjectType::SpinningObject, "Flap", {0, 2.6f, 5});
  SpinningObject& spinner = *prop->spinningObj;
  spinner.spinAxis = Vec3(0);
  // Opened before the zero axis is applied, so the message is caught whether it comes from
  // OnValueChanged or from the next frame.
  engine::LogCapture log;
  spinner.OnValueChanged();
  Run(1);
  EXPECT_TRUE(log.Contains("FixtureLevel: SpinningObject_Flap: SpinningObject.spinAxis (0, 0, 0) has no direction; it turns "
                           "about its x axis"));
  EXPECT_EQ(spinner.Axis(), SpinningObject::kDefaultAxis);
  // This torque lies wholly across the x axis and is five times as strong per component as the
  // next one, yet it must leave next to no spin behind.
  spinner.rb->AddTorque({0, 50, 50}, engine::ForceMode::Impulse);
  spinner.rb->AddTorque({10, 0, 0}, engine::ForceMode::Impulse);
  Run(5);
  const Vec3 w = spinner.rb->angularVelocity();
  EXPECT_GT(std::abs(w.x), 0.1f);
  EXPECT_LT(std::abs(w.y) + std::abs(w.z), 0.02f * std::abs(w.x));
}

TEST_F(FieldsSpinnersTest, ATurningSpinnerStrikesTheCharacterItMeets) {
  // Shots left and two targets: one kill neither wins nor loses the level.
  level->currentAmountOfBullets = 3;
  controller->amountOfTargets = 2;
  // A flap hanging in front of the enemy swings back into it.
  BaseObject* prop = Prop(ObjectType::SpinningObject, "Flap", {0, 2.6f, 5});
  Character& enemy = *Prop(ObjectType::Character, "Enemy", {0, 0, 6.2f}, 180)->characterObj;
  // Its only waypoint is the spot where it already stands, so the flap finds it there.
  enemy.waypoints = {{.position = {0, 0, 6.2f}}};
  Run(10);
  // Ten steps beside the hanging flap must not count as a hit; only the swing may.
  ASSERT_FALSE(enemy.HasBeenHit());
  // A negative torque about x drives the part below the axle towards +z, where the enemy stands.
  prop->spinningObj->rb->AddTorque({-8, 0, 0}, engine::ForceMode::Impulse);
  Run(40);
  EXPECT_TRUE(enemy.HasBeenHit());
  EXPECT_EQ(controller->amountOfTargets, 1);
}

// --- the switch pick-up ---

TEST_F(FieldsSpinnersTest, AShotCollectsAPickUpWhichFliesIntoItAndSwitchesItsTargetsOnArrival) {
  Shield& shield = MakeShield({0, 0, 9}, true);
  engine::SceneObject* token = engine::CreateObject("Token", &level->transform());
  token->transform().SetPositionAndRotation({0, 0.05f, 5}, FlatWorld::PieceRotation(0));
  auto* shape = token->AddComponent<ShapeTool>();
  shape->shapeType = ShapeTool::ShapeType::Circle;
  SwitchPickup* pickup = token->AddComponent<SwitchPickup>();
  pickup->targets.push_back(shield.GetComponent<BaseObject>());
  // The handle turns false once the pick-up is destroyed; the raw pointer must not be used after
  // that, so the wait below tests the handle.
  engine::Handle<SwitchPickup> handle(pickup);
  Run(2);
  ASSERT_TRUE(shield.ShieldIsOn());
  EXPECT_TRUE(pickup->col && pickup->col->isTrigger());
  // A mover with a stand-in that is not the player's passes by: nothing happens.
  engine::SceneObject* other = engine::CreateObject("Other", &level->transform());
  other->transform().SetPosition({-3, 1, 5});
  // From x = -3 at 0.4 a step it reaches the token at x = 0 in about 8 of the 20 steps. Layer and
  // width match those of the later shot, so only the tag tells the two apart.
  other->AddComponent<Glider>()->velocity = {0.4f, 0, 0};
  FlatProxy::Follow(*other, "Untagged", LayerManager::Instance()->playerLayer, FlatProxy::kShotWidth, {});
  Run(20);
  ASSERT_TRUE(handle);
  EXPECT_FALSE(pickup->IsCollected());
  // The player's shot crosses it.
  engine::SceneObject* shot = engine::CreateObject("Shot", &level->transform());
  shot->transform().SetPosition({-3, 1, 5.1f});
  shot->AddComponent<Glider>()->velocity = {0.4f, 0, 0};
  FlatProxy::Follow(*shot, ProximityTrigger::kPlayerTag, LayerManager::Instance()->playerLayer, FlatProxy::kShotWidth, {});
  // Stops in the very step that collects the pick-up, because the frame count below starts from
  // there.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 20 && !pickup->IsCollected(); ++i) Run(1);
    return pickup->IsCollected();
  }());
  // With its collider off from this step on, a second shot cannot collect it again.
  EXPECT_FALSE(pickup->col->enabled());
  EXPECT_TRUE(pickup->rb2d->isKinematic());
  int frames = 0;
  while (handle && frames < 30) {
    Run(1);
    ++frames;
    if (handle) {
      EXPECT_TRUE(shield.ShieldIsOn()) << "not before it has arrived";
    }
  }
  EXPECT_FALSE(handle) << "destroyed on arrival";
  // Nine further frames plus the collecting one give 10 x 0.02 = 0.2 s.
  EXPECT_EQ(frames + 1, 10) << "0.2 s of frames of 0.02 s, the first being the one that collected it";
  EXPECT_FALSE(shield.ShieldIsOn()) << "its target switched as a button press switches it";
}

// --- the contact relay ---

TEST_F(FieldsSpinnersTest, TheRelayPassesContactsOnAndATriggerStayArrivesAsEnterEveryStep) {
  engine::SceneObject* zone = engine::CreateObject("Zone", &level->transform());
  zone->transform().SetPosition({0, 1, 5});
  zone->AddComponent<engine::BoxCollider>()->SetTrigger(true);
  CollisionRelay* relay = zone->AddComponent<CollisionRelay>();
  std::vector<CollisionRelay::EventType> triggers, contacts;
  relay->onTriggerEvent.Subscribe([&](engine::Collider&, CollisionRelay::EventType t) { triggers.push_back(t); });
  engine::SceneObject* ball = engine::CreateObject("Ball", &level->transform());
  ball->transform().SetPosition({0, 1, 5});
  auto* body = ball->AddComponent<engine::Rigidbody>();
  // Without gravity the ball rests inside the zone, so every step is one of staying, not of
  // entering.
  body->SetUseGravity(false);
  ball->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
  Run(5);
  EXPECT_GE(triggers.size(), 4u);
  // Checked while the ball is still in the zone; moving it out below could add an Exit to the
  // list.
  for (CollisionRelay::EventType t : triggers) EXPECT_EQ(t, CollisionRelay::EventType::Enter);

  engine::SceneObject* block = engine::CreateObject("Block", &level->transform());
  block->transform().SetPosition({0, 1, 8});
  block->AddComponent<engine::BoxCollider>();
  CollisionRelay* solid = block->AddComponent<CollisionRelay>();
  solid->onCollisionEvent.Subscribe([&](const engine::Collision&, CollisionRelay::EventType t) { contacts.push_back(t); });
  // The ball is put just in front of the block and pushed into it, then pulled away at 5 m/s,
  // which clears the block within the 10 steps.
  ball->transform().SetPosition({0, 1, 7.3f});
  body->SetVelocity({0, 0, 2});
  Run(10);
  body->SetVelocity({0, 0, -5});
  Run(10);
  // front and back need a filled list, hence the assert. What arrives between the first Enter and
  // the last Exit is left open.
  ASSERT_GE(contacts.size(), 2u);
  EXPECT_EQ(contacts.front(), CollisionRelay::EventType::Enter);
  EXPECT_EQ(contacts.back(), CollisionRelay::EventType::Exit);
}

}  // namespace
