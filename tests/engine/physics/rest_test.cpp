// A scene at rest: steps with nothing awake repeat the last contacts, and the component layer's
// shortcuts for such steps (no re-sync, no write-back, no calls to components that do not listen)
// still see everything game code changes.
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// A box on a floor, stepped until the box sleeps.
struct RestingBox {
  PhysicsWorld world;
  BodyId floor, box;
  RestingBox() {
    BodyDesc f;
    f.kind = BodyKind::Static;
    f.pose.position = {0, -0.5f, 0};
    ColliderDesc slab;
    slab.shape.halfExtents = {10, 0.5f, 10};
    floor = world.CreateBody(f);
    world.AddCollider(floor, slab);
    BodyDesc d;
    d.pose.position = {0, 0.5f, 0};
    box = world.CreateBody(d);
    world.AddCollider(box, ColliderDesc{});
    for (int i = 0; i < 400 && !world.IsSleeping(box); ++i) world.Step();
  }
  std::vector<ContactEvent> Events() const { return {world.contactEvents().begin(), world.contactEvents().end()}; }
};

TEST(Rest, StepsWithNothingAwakeRepeatTheContactsAsStays) {
  RestingBox scene;
  ASSERT_TRUE(scene.world.IsSleeping(scene.box));
  scene.world.Step();
  const std::vector<ContactEvent> before = scene.Events();
  const std::vector<ContactPoint> points(scene.world.contactPoints().begin(), scene.world.contactPoints().end());
  ASSERT_EQ(before.size(), 1u);
  scene.world.Step();
  EXPECT_TRUE(scene.world.contactsRepeated());
  const std::vector<ContactEvent> after = scene.Events();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].phase, ContactPhase::Stay);
  EXPECT_EQ(after[0].colliderA, before[0].colliderA);
  EXPECT_EQ(after[0].colliderB, before[0].colliderB);
  ASSERT_EQ(scene.world.contactPoints().size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(scene.world.contactPoints()[i].point, points[i].point);
    EXPECT_EQ(scene.world.contactPoints()[i].impulse, points[i].impulse);
  }
  EXPECT_EQ(scene.world.awakeBodyCount(), 0u);
}

// Anything that may change a contact makes the next step read the manifolds again.
TEST(Rest, AWakeAVelocityOrARemovalEndsTheRepeat) {
  {
    RestingBox scene;
    scene.world.Step();
    scene.world.WakeUp(scene.box);
    scene.world.Step();
    EXPECT_FALSE(scene.world.contactsRepeated());
    EXPECT_EQ(scene.world.awakeBodyCount(), 1u);
  }
  {
    RestingBox scene;
    scene.world.Step();
    scene.world.AddForce(scene.box, {0, 3, 0}, ForceMode::VelocityChange);
    scene.world.Step();
    EXPECT_FALSE(scene.world.contactsRepeated());
  }
  {
    RestingBox scene;
    scene.world.Step();
    ASSERT_EQ(scene.Events().size(), 1u);
    scene.world.DestroyBody(scene.floor);
    scene.world.Step();
    EXPECT_FALSE(scene.world.contactsRepeated());
    // The pair went with the floor: no exit is reported for a removed collider, and no stay either.
    EXPECT_TRUE(scene.Events().empty());
  }
}

class Listener : public Behaviour {
  TRICKSHOT_TYPE(Listener)

 public:
  int stays = 0;
  void OnCollisionStay(const Collision&) override { ++stays; }
};

class TriggerListener : public Component {
  TRICKSHOT_TYPE(TriggerListener)

 public:
  void OnTriggerEnter(Collider&) override {}
};

class Deaf : public Behaviour {
  TRICKSHOT_TYPE(Deaf)
};

// A type below a listener listens too.
class QuietListener : public Listener {
  TRICKSHOT_TYPE(QuietListener)
};

TEST(ContactHooks, ComponentsKnowWhichContactHooksTheirTypeOverrides) {
  EXPECT_EQ(ContactHooksOf<Listener>(), kCollisionHooks);
  EXPECT_EQ(ContactHooksOf<QuietListener>(), kCollisionHooks);
  EXPECT_EQ(ContactHooksOf<TriggerListener>(), kTriggerHooks);
  EXPECT_EQ(ContactHooksOf<Deaf>(), 0);
  EXPECT_EQ(ContactHooksOf<Rigidbody>(), 0);
  Engine engine;
  SceneObject* o = engine.scene().CreateObject("o");
  EXPECT_EQ(o->AddComponent<Listener>()->contactHooks(), kCollisionHooks);
  EXPECT_EQ(o->AddComponent<Deaf>()->contactHooks(), 0);
  // Made without its type known: counts as listening to everything.
  EXPECT_EQ(o->AddComponent(std::make_unique<Deaf>())->contactHooks(), kAllContactHooks);
}

class RestingScene : public ::testing::Test {
 public:
  RestingScene() : physics(engine.AddSystem<PhysicsSystem>(engine)) {
    SceneObject* floor = engine.scene().CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    box = engine.scene().CreateObject("Box");
    box->transform().SetPosition({0, 0.5f, 0});
    collider = box->AddComponent<BoxCollider>();
    body = box->AddComponent<Rigidbody>();
    for (int i = 0; i < 400 && !body->IsSleeping(); ++i) engine.RunFrame(0.02f);
    // The step after falling asleep still reads the contacts (the velocity went to zero).
    engine.RunFrame(0.02f);
    engine.RunFrame(0.02f);
  }
  Engine engine;
  PhysicsSystem& physics;
  SceneObject* box = nullptr;
  BoxCollider* collider = nullptr;
  Rigidbody* body = nullptr;
};

TEST_F(RestingScene, GameCodeChangesOfARestingSceneStillReachTheWorld) {
  ASSERT_TRUE(body->IsSleeping());
  ASSERT_TRUE(physics.world().contactsRepeated());
  // A teleport through the transform.
  box->transform().SetPosition({5, 3, 0});
  engine.RunFrame(0.02f);
  EXPECT_NEAR(physics.world().GetPose(body->bodyId()).position.x, 5.0f, 1e-4f);
  // A layer move: queries on other layers miss it.
  for (int i = 0; i < 400 && !body->IsSleeping(); ++i) engine.RunFrame(0.02f);
  box->SetLayer(8);
  const auto onTheFloorsLayer = Physics::Raycast({5, 10, 0}, {0, -1, 0}, 20, 1u << 0);
  EXPECT_TRUE(!onTheFloorsLayer || onTheFloorsLayer->collider != collider);
  const auto onItsLayer = Physics::Raycast({5, 10, 0}, {0, -1, 0}, 20, 1u << 8);
  ASSERT_TRUE(onItsLayer.has_value());
  EXPECT_EQ(onItsLayer->collider, collider);
  // A size change of the collider: a ray from above meets the taller box higher up.
  const float before = onItsLayer->point.y;
  collider->SetSize({1, 4, 1});
  const auto top = Physics::Raycast({5, 10, 0}, {0, -1, 0}, 20, 1u << 8);
  ASSERT_TRUE(top.has_value());
  EXPECT_NEAR(top->point.y - before, 1.5f, 0.05f);
}

TEST_F(RestingScene, AListenerAddedToARestingPairGetsItsStays) {
  ASSERT_TRUE(physics.world().contactsRepeated());
  auto* listener = box->AddComponent<Listener>();
  engine.RunFrame(0.02f);
  engine.RunFrame(0.02f);
  EXPECT_TRUE(physics.world().contactsRepeated());
  EXPECT_EQ(listener->stays, 2);
}

}  // namespace
}  // namespace engine
