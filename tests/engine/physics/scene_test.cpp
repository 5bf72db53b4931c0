// The component layer in a running engine: callbacks on components, compound bodies, triggers,
// kinematic pushes, immediate updates for queries, interpolation, sleep of inactive bodies.
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

// Writes down every physics callback it gets, as "kind:other".
class Recorder : public Behaviour {
  TRICKSHOT_TYPE(Recorder)

 public:
  // Oldest entry first, so the tests read front() for the first callback and back() for the
  // latest.
  std::vector<std::string> log;
  // Overwritten by enter, stay and exit alike; trigger callbacks leave it as it was.
  Collision lastCollision;
  void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
  void OnCollisionStay(const Collision& c) override { Note("stay", c); }
  void OnCollisionExit(const Collision& c) override { Note("exit", c); }
  void OnTriggerEnter(Collider& c) override { log.push_back("trigger-enter:" + c.sceneObject().name()); }
  void OnTriggerStay(Collider& c) override { log.push_back("trigger-stay:" + c.sceneObject().name()); }
  void OnTriggerExit(Collider& c) override { log.push_back("trigger-exit:" + c.sceneObject().name()); }
  // Matches whole entries, so "enter:Ball" does not count "trigger-enter:Ball".
  int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

 private:
  void Note(const char* kind, const Collision& c) {
    log.push_back(std::string(kind) + ":" + c.sceneObject->name());
    lastCollision = c;
  }
};

// Gives each test a fresh engine with physics added and an empty scene to fill. Tests create
// objects first, then call Frames to let the simulation act on them.
class SceneFixture : public ::testing::Test {
 public:
  SceneFixture() : physics(engine.AddSystem<PhysicsSystem>(engine)) {}

  // The slab is 1 thick and centred at -0.5, which puts its top at y = 0. It has no Rigidbody, and
  // the tests rely on that.
  SceneObject* Floor() {
    SceneObject* floor = engine.scene().CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    return floor;
  }
  // A dynamic sphere; on the floor it comes to rest with its centre at y = radius.
  SceneObject* Ball(const std::string& name, const Vec3& at, float radius = 0.5f) {
    SceneObject* ball = engine.scene().CreateObject(name);
    ball->transform().SetPosition(at);
    ball->AddComponent<SphereCollider>()->SetRadius(radius);
    ball->AddComponent<Rigidbody>();
    return ball;
  }
  // The tests count on one fixed step per frame at the default 0.02 s. A shorter frame, such as
  // 0.01 s, can pass without a step.
  void Frames(int n, float seconds = 0.02f) {
    for (int i = 0; i < n; ++i) engine.RunFrame(seconds);
  }

  // Declared before `physics`, because the constructor's initializer already uses the engine to
  // add the system.
  Engine engine;
  PhysicsSystem& physics;
};

TEST_F(SceneFixture, CollisionCallbacksReachBothObjectsWithEnterStayExit) {
  SceneObject* floor = Floor();
  auto* floorLog = floor->AddComponent<Recorder>();
  SceneObject* ball = Ball("Ball", {0, 0.6f, 0});
  auto* ballLog = ball->AddComponent<Recorder>();
  // The ball starts 0.1 above the floor and needs about 0.14 s, or 7 steps, to land. That leaves
  // some 13 steps for the stays counted below.
  Frames(20);
  ASSERT_FALSE(ballLog->log.empty());
  EXPECT_EQ(ballLog->log.front(), "enter:Floor");
  EXPECT_EQ(floorLog->log.front(), "enter:Ball");
  EXPECT_EQ(ballLog->Count("enter:Floor"), 1);
  EXPECT_GE(ballLog->Count("stay:Floor"), 5);
  EXPECT_EQ(ballLog->lastCollision.collider->sceneObject().name(), "Floor");
  EXPECT_EQ(ballLog->lastCollision.rigidbody, nullptr) << "the floor has no body";
  ASSERT_GT(ballLog->lastCollision.contactCount(), 0);
  EXPECT_GT(ballLog->lastCollision.GetContact(0).normal.y, 0.9f) << "towards the ball";
  EXPECT_LT(floorLog->lastCollision.GetContact(0).normal.y, -0.9f) << "towards the floor";
  // Moving the ball away comes after the contact checks, since the exit callback replaces
  // lastCollision.
  ball->GetComponent<Rigidbody>()->SetPosition({0, 5, 0});
  Frames(1);
  EXPECT_EQ(ballLog->log.back(), "exit:Floor");
  EXPECT_EQ(floorLog->log.back(), "exit:Ball");
}

// A collider without a body of its own belongs to the Rigidbody further up the hierarchy. The
// plain Pivot in between checks that the search does not stop at the direct parent.
TEST_F(SceneFixture, ChildCollidersReportToTheirObjectAndToTheBodysObject) {
  auto* floorLog = Floor()->AddComponent<Recorder>();
  SceneObject* prop = engine.scene().CreateObject("Prop");
  prop->transform().SetPosition({0, 3.0f, 0});
  prop->AddComponent<Rigidbody>();
  auto* propLog = prop->AddComponent<Recorder>();
  SceneObject* pivot = engine.scene().CreateObject("Pivot", &prop->transform());
  SceneObject* part = engine.scene().CreateObject("Part", &pivot->transform());
  part->transform().SetLocalPosition({0, -1.0f, 0});
  part->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  auto* partLog = part->AddComponent<Recorder>();
  // The box's underside starts at y = 1.5 and takes about 28 steps to fall, so 60 frames include
  // the landing and some rest.
  Frames(60);
  EXPECT_EQ(propLog->Count("enter:Floor"), 1);
  EXPECT_EQ(partLog->Count("enter:Floor"), 1);
  // The floor sees the other body's object, not the child's.
  EXPECT_EQ(floorLog->Count("enter:Prop"), 1);
  // The collision names Prop as the object but still gives the exact collider that touched, which
  // sits on Part.
  EXPECT_EQ(floorLog->lastCollision.collider, part->GetComponent<BoxCollider>());
  EXPECT_EQ(part->GetComponent<BoxCollider>()->attachedRigidbody(), prop->GetComponent<Rigidbody>());
  // Part's centre rests at 0.5, half its box, and Prop sits 1.0 above it: 1.5.
  EXPECT_NEAR(prop->transform().position().y, 1.5f, 0.05f) << "the child's box rests on the floor";
}

TEST_F(SceneFixture, TriggersReportTheOtherColliderAndNeverPush) {
  SceneObject* zone = engine.scene().CreateObject("Zone");
  zone->transform().SetPosition({0, 0, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetSize({2, 2, 2});
  box->SetTrigger(true);
  auto* zoneLog = zone->AddComponent<Recorder>();
  SceneObject* ball = Ball("Ball", {0, 3, 0}, 0.25f);
  // Same drop, 5 to the side and clear of the zone, as the yardstick for an undisturbed fall.
  SceneObject* reference = Ball("Reference", {5, 3, 0}, 0.25f);
  auto* ballLog = ball->AddComponent<Recorder>();
  // With radius 0.25 the ball overlaps the zone while its centre is between y = 1.25 and -1.25,
  // roughly steps 30 to 47. So 60 frames cover both enter and exit.
  Frames(60);
  EXPECT_EQ(zoneLog->Count("trigger-enter:Ball"), 1);
  EXPECT_EQ(zoneLog->Count("trigger-exit:Ball"), 1);
  EXPECT_GE(zoneLog->Count("trigger-stay:Ball"), 2);
  EXPECT_EQ(ballLog->Count("trigger-enter:Zone"), 1);
  // Exact equality on purpose: even a tiny push from the trigger would make the two heights
  // differ.
  EXPECT_EQ(ball->transform().position().y, reference->transform().position().y);
}

// Moves its object along +x by setting the transform each fixed step.
class Slider : public Behaviour {
  TRICKSHOT_TYPE(Slider)

 public:
  // 0.06 per 0.02 s step is 3 m/s. The transform alone is changed, so the physics layer has to
  // turn the move into motion of the kinematic body.
  void FixedUpdate() override { transform().Translate({0.06f, 0, 0}, Space::World); }
};

TEST_F(SceneFixture, AKinematicBodyMovedThroughItsTransformPushes) {
  Floor();
  SceneObject* crate = engine.scene().CreateObject("Crate");
  crate->transform().SetPosition({0, 0.5f, 0});
  crate->AddComponent<BoxCollider>();
  crate->AddComponent<Rigidbody>();
  SceneObject* pusher = engine.scene().CreateObject("Pusher");
  pusher->transform().SetPosition({-2, 0.5f, 0});
  pusher->AddComponent<BoxCollider>();
  pusher->AddComponent<Rigidbody>()->SetKinematic(true);
  pusher->AddComponent<Slider>();
  // The pusher travels 60 * 0.06 = 3.6, from x = -2 to about 1.6, and meets the crate on the way.
  Frames(60);
  EXPECT_GT(crate->transform().position().x, 1.0f);
  // Unit boxes in contact have centres 1 apart; 0.9 allows a little overlap but fails if the
  // pusher passes through the crate.
  EXPECT_GT(crate->transform().position().x, pusher->transform().position().x + 0.9f);
}

// A walking character: a root body moved by MovePosition, with kinematic bones under it. The bones
// stay in their places under the root, also after standing still long enough to fall asleep.
class Walker : public Behaviour {
  TRICKSHOT_TYPE(Walker)

 public:
  // Off at first, so that the test can let the bodies stand still before the walk begins.
  bool walking = false;
  void FixedUpdate() override {
    if (!walking) return;
    Rigidbody* body = GetComponent<Rigidbody>();
    // Starts from the body's position, not the transform's: with interpolation on, the transform
    // shows a pose that lags behind the last step.
    body->MovePosition(body->position() + Vec3(0.05f, 0, 0));
  }
};

TEST_F(SceneFixture, KinematicChildrenFollowABodyMovedByMovePosition) {
  SceneObject* root = engine.scene().CreateObject("Root");
  root->transform().SetPosition({0, 1, 0});
  auto* rootBody = root->AddComponent<Rigidbody>();
  // There is no floor here, so gravity would carry the root away during the still frames.
  rootBody->SetUseGravity(false);
  rootBody->SetInterpolate(true);
  // The bone's box lies inside this capsule. As a trigger the capsule does not push, so the two do
  // not shove each other apart.
  root->AddComponent<CapsuleCollider>()->SetTrigger(true);
  Walker* walker = root->AddComponent<Walker>();
  SceneObject* bone = engine.scene().CreateObject("Bone", &root->transform());
  bone->transform().SetLocalPosition({0, 0.5f, 0});
  bone->AddComponent<BoxCollider>()->SetSize(Vec3(0.2f));
  auto* boneBody = bone->AddComponent<Rigidbody>();
  boneBody->SetKinematic(true);
  boneBody->SetInterpolate(true);
  Frames(60);  // standing still
  walker->walking = true;
  Frames(40);
  // 40 steps of 0.05 make 2.0; the tolerance is just over one step, as the drawn pose may trail by
  // that much.
  EXPECT_NEAR(root->transform().position().x, 2.0f, 0.06f);
  EXPECT_NEAR(glm::distance(bone->transform().localPosition(), Vec3(0, 0.5f, 0)), 0, 1e-3f) << "the bone kept its place";
  engine.RunFrame(0.01f);  // an interpolated frame too
  EXPECT_NEAR(glm::distance(bone->transform().localPosition(), Vec3(0, 0.5f, 0)), 0, 1e-3f);
  // The simulation follows: the bone's collider is found where the bone is drawn.
  EXPECT_NEAR(boneBody->position().x, rootBody->position().x, 0.11f) << "within a step or two";
}

// No frame is run anywhere in this test, so each change has to be visible to the very next query
// without waiting for a step.
TEST_F(SceneFixture, QueriesSeeLayerMovesDisabledCollidersAndDeactivationAtOnce) {
  Physics::SetLayerName(8, "Target");
  SceneObject* target = engine.scene().CreateObject("Target");
  target->transform().SetPosition({0, 0, 5});
  auto* collider = target->AddComponent<BoxCollider>();
  const uint32_t targetMask = 1u << Physics::NameToLayer("Target");
  // The object is still on its first layer, so a ray limited to layer 8 must miss it.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, targetMask));
  target->SetLayer(8);
  auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, targetMask);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, collider);
  EXPECT_EQ(hit->transform(), &target->transform());
  collider->SetEnabled(false);
  // This ray uses the default mask. The hit after re-enabling shows that the mask covers layer 8,
  // so the miss here is due to the disabled collider.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100));
  collider->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100));
  target->transform().SetPosition({0, 0, 9});
  hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  // The near face of the unit box at z = 9 is at 8.5.
  EXPECT_NEAR(hit->distance, 8.5f, 1e-3f);
  target->SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100));
  // Looks right where the box was, to rule out a ray that merely missed.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 9}, 1.0f).empty());
}

TEST_F(SceneFixture, ABodyOnAnInactiveObjectReadsAsAsleepAndComesBackWhereItsObjectIs) {
  SceneObject* ball = Ball("Ball", {0, 10, 0});
  Frames(5);
  auto* rb = ball->GetComponent<Rigidbody>();
  EXPECT_FALSE(rb->IsSleeping());
  ball->SetActive(false);
  EXPECT_TRUE(rb->IsSleeping());
  // Moved while inactive: on return the body must take this pose, not the one it had when it was
  // switched off.
  ball->transform().SetPosition({3, 20, 0});
  ball->SetActive(true);
  Frames(1);
  EXPECT_NEAR(rb->position().x, 3.0f, 1e-4f);
  // One step of falling costs only millimetres, so anything near 20 passes, while the old height
  // of about 10 fails.
  EXPECT_GT(rb->position().y, 19.0f);
}

TEST_F(SceneFixture, InterpolatedBodiesRenderBetweenSteps) {
  SceneObject* ball = Ball("Ball", {0, 0, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetInterpolate(true);
  rb->SetVelocity({1, 0, 0});
  Frames(2);  // two steps
  const float stepped = rb->position().x;
  engine.RunFrame(0.01f);  // half a step: no new step, the transform shows half way back
  EXPECT_NEAR(rb->position().x, stepped, 1e-6f);
  // At 1 m/s a step covers 0.02. After two steps the body is at 0.04, and half a step later the
  // transform is drawn midway between 0.02 and 0.04, at 0.03: that is `stepped` - 0.01.
  EXPECT_NEAR(ball->transform().position().x, stepped - 0.01f, 2e-3f);
}

TEST_F(SceneFixture, ForcesAndJointsThroughComponents) {
  SceneObject* anchor = engine.scene().CreateObject("Lamp");
  anchor->transform().SetPosition({0, 5, 0});
  anchor->AddComponent<SphereCollider>()->SetRadius(0.2f);
  auto* rb = anchor->AddComponent<Rigidbody>();
  // No other body is connected, so the spring holds the lamp to its starting point in the world.
  auto* spring = anchor->AddComponent<SpringJoint>();
  spring->spring = 200.0f;
  spring->damper = 10.0f;
  Frames(150);
  // At rest the spring force equals the weight. The sag is m * g / k, with mass 1 about 0.049; 150
  // frames (3 s) give the damper time to settle it.
  EXPECT_NEAR(anchor->transform().position().y, 5.0f - 9.81f / 200.0f, 0.02f);
  rb->AddForce({0, 0, 1000});
  Frames(1);
  // A force acts over a single step: 1000 N on mass 1 for 0.02 s adds 20 m/s.
  EXPECT_NEAR(rb->velocity().z, 1000 * 0.02f, 1.0f);
}

// The same scene run twice through two engines ends bit-identical.
TEST(SceneDeterminism, TheSameSceneGivesBitIdenticalPoses) {
  // Each call builds and destroys its own engine, so the second run starts from a new scene.
  auto run = [] {
    Engine engine;
    engine.AddSystem<PhysicsSystem>(engine);
    SceneObject* floor = engine.scene().CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    std::vector<SceneObject*> things;
    for (int i = 0; i < 20; ++i) {
      SceneObject* o = engine.scene().CreateObject("Thing");
      // Spreads the objects over a small grid at rising heights so that they fall into a pile and
      // collide. For example, i = 5 starts at (0.7, 5.0, 1.0).
      o->transform().SetPosition({float(i % 4) * 0.7f, 1.0f + float(i) * 0.8f, float(i % 3) * 0.5f});
      o->transform().SetRotation(math::Euler(float(i * 17), float(i * 31), 0));
      // Odd ones are boxes and even ones capsules, so that mixed shape pairs meet as well.
      if (i % 2)
        o->AddComponent<BoxCollider>();
      else
        o->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
      o->AddComponent<Rigidbody>()->SetMass(1.0f + float(i % 3));
      things.push_back(o);
    }
    for (int i = 0; i < 1000; ++i) engine.RunFrame(0.02f);
    std::vector<float> poses;
    for (SceneObject* o : things) {
      const Vec3 p = o->transform().position();
      const Quat q = o->transform().rotation();
      // Seven floats per object, always in creation order, so both runs line up element by
      // element.
      poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return poses;
  };
  const std::vector<float> first = run();
  const std::vector<float> second = run();
  // Must hold before memcmp, which reads as many bytes from `second` as `first` has.
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes instead of values, which is stricter than ==: 0.0 and -0.0 would count as
  // different.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

TEST(PhysicsTypes, AreRegisteredByName) {
  // Comes first because the lookups by name below depend on these types being registered.
  RegisterPhysicsTypes();
  for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                           "FixedJoint", "HingeJoint", "CharacterJoint", "SpringJoint"}) {
    auto made = CreateComponentByName(name);
    // Stops the test on an unknown name, since `made` is dereferenced next.
    ASSERT_TRUE(made) << name;
    EXPECT_STREQ(made->TypeName(), name);
  }
}

}  // namespace
}  // namespace engine
