// The 2D component layer in a running engine: callbacks on components, triggers for every pair of
// kinds, layers, kinematic pushes, child colliders, queries, body settings and determinism.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/json_io.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/rigidbody2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

// Writes down every 2D callback it gets, as "kind:other".
class Recorder2D : public Behaviour {
  TRICKSHOT_TYPE(Recorder2D)

 public:
  std::vector<std::string> log;
  // Kept apart from `last`, which the stays and the exit that follow overwrite.
  Collision2D firstEnter;
  Collision2D last;
  void OnCollisionEnter2D(const Collision2D& c) override {
    // Must run before Note adds its entry, because afterwards the count is at least 1 and
    // firstEnter would stay unset.
    if (CountPrefix("enter:") == 0) firstEnter = c;
    Note("enter", c);
  }
  void OnCollisionStay2D(const Collision2D& c) override { Note("stay", c); }
  void OnCollisionExit2D(const Collision2D& c) override { Note("exit", c); }
  // Trigger callbacks get only the other collider, so they log its object's name and leave
  // firstEnter and last alone.
  void OnTriggerEnter2D(Collider2D& c) override { log.push_back("trigger-enter:" + c.sceneObject().name()); }
  void OnTriggerStay2D(Collider2D& c) override { log.push_back("trigger-stay:" + c.sceneObject().name()); }
  void OnTriggerExit2D(Collider2D& c) override { log.push_back("trigger-exit:" + c.sceneObject().name()); }
  // Matches whole entries, so "enter:Ghost" does not count "enter:Ghost2".
  int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
  // Entries starting with `prefix`.
  int CountPrefix(const std::string& prefix) const {
    // rfind with position 0 can match only at the start of the entry, so "enter:" does not count
    // "trigger-enter:".
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  }

 private:
  // Names the object given by the collision, which is the body's object when the collider sits on
  // a child.
  void Note(const char* kind, const Collision2D& c) {
    log.push_back(std::string(kind) + ":" + c.sceneObject->name());
    last = c;
  }
};

// Puts its object on a straight path each fixed step: from `from` by `step` per step.
class Glider : public Behaviour {
  TRICKSHOT_TYPE(Glider)

 public:
  Vec2 from{0.0f}, step{0.0f};
  int steps = 0;
  void FixedUpdate() override {
    // The count goes up first, so the first fixed step already lands on from + step. Working from
    // the count instead of adding to the position keeps rounding errors from piling up.
    const Vec2 p = from + step * float(++steps);
    transform().SetPosition({p.x, p.y, 0});
  }
};

// A running engine with the 2D system added. The makers create objects in its scene, and Frames
// drives it.
class Scene2D : public ::testing::Test {
 public:
  Scene2D() : physics(engine.AddSystem<Physics2DSystem>(engine)) {}

  SceneObject* Object(const std::string& name, const Vec2& at) {
    SceneObject* o = engine.scene().CreateObject(name);
    o->transform().SetPosition({at.x, at.y, 0});
    return o;
  }
  // The top surface is at y = 0. It has no Rigidbody2D, which makes it a static collider.
  SceneObject* Floor() {
    SceneObject* floor = Object("Floor", {0, -0.5f});
    floor->AddComponent<BoxCollider2D>()->SetSize({40, 1});
    return floor;
  }
  // A ball resting on Floor has its centre at y = radius.
  SceneObject* Ball(const std::string& name, const Vec2& at, float radius = 0.5f) {
    SceneObject* ball = Object(name, at);
    ball->AddComponent<CircleCollider2D>()->SetRadius(radius);
    ball->AddComponent<Rigidbody2D>();
    return ball;
  }
  // The default frame time equals one fixed step, so n frames run n steps.
  void Frames(int n, float seconds = 0.02f) {
    for (int i = 0; i < n; ++i) engine.RunFrame(seconds);
  }

  // Must be declared before `physics`: members are built in this order, and the constructor needs
  // a finished engine to add the system to.
  Engine engine;
  Physics2DSystem& physics;
};

TEST_F(Scene2D, CollisionsReachBothObjectsWithEnterStayExitAndReceiverNormals) {
  SceneObject* floor = Floor();
  auto* floorLog = floor->AddComponent<Recorder2D>();
  // The ball's lowest point starts 1 above the floor, so it arrives with clear speed and still has
  // enough of the 40 frames left for ten stays.
  SceneObject* ball = Ball("Ball", {0, 1.5f});
  auto* ballLog = ball->AddComponent<Recorder2D>();
  Frames(40);
  ASSERT_FALSE(ballLog->log.empty());
  EXPECT_EQ(ballLog->log.front(), "enter:Floor");
  EXPECT_EQ(floorLog->log.front(), "enter:Ball");
  EXPECT_EQ(ballLog->Count("enter:Floor"), 1);
  EXPECT_GE(ballLog->Count("stay:Floor"), 10);
  EXPECT_EQ(ballLog->CountPrefix("trigger-"), 0);
  const Collision2D& hit = ballLog->firstEnter;
  // The collision names the other side in `collider` and `rigidbody`, and the receiver's side in
  // the `own` members.
  EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider2D>());
  EXPECT_EQ(hit.rigidbody, nullptr) << "the floor has no body";
  EXPECT_EQ(hit.ownRigidbody, ball->GetComponent<Rigidbody2D>());
  ASSERT_GT(hit.contactCount(), 0);
  EXPECT_NEAR(hit.GetContact(0).normal.y, 1.0f, 1e-3f) << "towards the ball";
  EXPECT_NEAR(hit.GetContact(0).point.y, 0.0f, 0.05f);
  // Relative velocity is the other side's minus the receiver's. The floor's 0 minus the ball's
  // downward speed is positive here, and the floor's own callback below sees the opposite sign.
  EXPECT_GT(hit.relativeVelocity.y, 2.0f) << "the floor comes up at the falling ball";
  EXPECT_GT(hit.impulse.y, 0.0f);
  EXPECT_LT(floorLog->firstEnter.GetContact(0).normal.y, -0.99f) << "towards the floor";
  EXPECT_LT(floorLog->firstEnter.relativeVelocity.y, -2.0f);
  EXPECT_EQ(floorLog->firstEnter.rigidbody, ball->GetComponent<Rigidbody2D>());
  // A jump out of contact must give the exit in the very next step, to both objects.
  ball->GetComponent<Rigidbody2D>()->SetPosition({0, 5});
  Frames(1);
  EXPECT_EQ(ballLog->log.back(), "exit:Floor");
  EXPECT_EQ(floorLog->log.back(), "exit:Ball");
}

// Every kind of body (static: a collider without a body) as the trigger and as the other side,
// the other side solid or a trigger too: enter, stay, exit on both, and nobody is pushed.
TEST(Scene2DTriggers, ReportForEveryPairOfKindsAndNeverPush) {
  // Indexed like kNames. Entry 0 is not read below, because the static kind is made by leaving out
  // the Rigidbody2D.
  const RigidbodyType2D kKinds[] = {RigidbodyType2D::Static, RigidbodyType2D::Kinematic, RigidbodyType2D::Dynamic};
  const char* kNames[] = {"static", "kinematic", "dynamic"};
  for (int zoneKind = 0; zoneKind < 3; ++zoneKind)
    for (int moverKind = 0; moverKind < 3; ++moverKind)
      for (bool moverIsTrigger : {false, true}) {
        const std::string name = std::string(kNames[zoneKind]) + " trigger / " + kNames[moverKind] +
                                 (moverIsTrigger ? " trigger" : " solid");
        // A new engine for each of the 18 combinations, so no bodies or contacts carry over.
        Engine engine;
        engine.AddSystem<Physics2DSystem>(engine);
        auto make = [&](const char* objectName, const Vec2& at, int kind, bool trigger) {
          SceneObject* o = engine.scene().CreateObject(objectName);
          o->transform().SetPosition({at.x, at.y, 0});
          auto* box = o->AddComponent<BoxCollider2D>();
          box->SetTrigger(trigger);
          if (kind != 0) {
            auto* rb = o->AddComponent<Rigidbody2D>();
            rb->SetBodyType(kKinds[kind]);
            // Without gravity the Glider is the only thing that moves the mover, and any velocity
            // a dynamic body ends up with must come from a push.
            rb->SetGravityScale(0);
          }
          return o;
        };
        SceneObject* zone = make("Zone", {0, 0}, zoneKind, true);
        SceneObject* mover = make("Mover", {-3, 0.2f}, moverKind, moverIsTrigger);
        auto* glider = mover->AddComponent<Glider>();
        glider->from = {-3, 0.2f};
        // 60 steps of 0.1 take the mover from -3 to 3. The default boxes are 1 wide, so they
        // overlap while |x| < 1, roughly steps 21 to 39, and the pass is complete before the loop
        // ends.
        glider->step = {0.1f, 0};
        auto* zoneLog = zone->AddComponent<Recorder2D>();
        auto* moverLog = mover->AddComponent<Recorder2D>();
        for (int i = 0; i < 60; ++i) engine.RunFrame(0.02f);
        EXPECT_EQ(zoneLog->Count("trigger-enter:Mover"), 1) << name;
        EXPECT_GE(zoneLog->Count("trigger-stay:Mover"), 5) << name;
        EXPECT_EQ(zoneLog->Count("trigger-exit:Mover"), 1) << name;
        EXPECT_EQ(moverLog->Count("trigger-enter:Zone"), 1) << name;
        EXPECT_EQ(moverLog->Count("trigger-exit:Zone"), 1) << name;
        // A trigger pair must not show up as a solid collision on either side, not even when the
        // mover is solid.
        EXPECT_EQ(zoneLog->CountPrefix("enter:") + moverLog->CountPrefix("enter:"), 0) << name;
        EXPECT_EQ(zone->transform().position().x, 0.0f) << name << ": the zone was pushed";
        EXPECT_EQ(zone->transform().position().y, 0.0f) << name;
        // A static mover has no Rigidbody2D, hence the null check. A kinematic one is skipped
        // because contacts do not push it anyway.
        if (auto* rb = mover->GetComponent<Rigidbody2D>(); rb && rb->bodyType() == RigidbodyType2D::Dynamic) {
          EXPECT_EQ(rb->velocity(), Vec2(0.0f)) << name << ": the mover was pushed";
        }
      }
}

// There is no floor, so both balls fall freely. The zone spans y -1 to 1, and 60 frames are enough
// for the ball to enter from above and leave below.
TEST_F(Scene2D, AFallingBodyPassesThroughATriggerUntouched) {
  SceneObject* zone = Object("Zone", {0, 0});
  zone->AddComponent<BoxCollider2D>()->SetSize({2, 2});
  zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
  auto* zoneLog = zone->AddComponent<Recorder2D>();
  SceneObject* ball = Ball("Ball", {0, 3}, 0.25f);
  // Same size and height but beside the zone. The exact comparison at the end fails if the trigger
  // disturbs the ball at all.
  SceneObject* reference = Ball("Reference", {6, 3}, 0.25f);
  Frames(60);
  EXPECT_EQ(zoneLog->Count("trigger-enter:Ball"), 1);
  EXPECT_EQ(zoneLog->Count("trigger-exit:Ball"), 1);
  EXPECT_EQ(ball->transform().position().y, reference->transform().position().y);
}

TEST_F(Scene2D, LayersFilterContactsTriggersAndQueries) {
  Physics2D::SetLayerName(8, "Ghost");
  const int ghostLayer = Physics2D::NameToLayer("Ghost");
  ASSERT_EQ(ghostLayer, 8);
  Physics2D::IgnoreLayerCollision(ghostLayer, 0);
  // Set as (ghost, 0) and read as (0, ghost), because the order of the layers must not matter.
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(0, ghostLayer));
  auto* floorLog = Floor()->AddComponent<Recorder2D>();
  SceneObject* zone = Object("Zone", {5, 0});
  auto* zoneBox = zone->AddComponent<BoxCollider2D>();
  // Spans x 4 to 6 and y -2 to 2, so Ghost2 starts inside it and would report an entry if the
  // layers were not ignored.
  zoneBox->SetSize({2, 4});
  zoneBox->SetTrigger(true);
  auto* zoneLog = zone->AddComponent<Recorder2D>();
  SceneObject* ghost = Ball("Ghost", {0, 1}, 0.25f);
  // The layer is set after the collider and body were added, so they have to follow the object's
  // change.
  ghost->SetLayer(ghostLayer);
  SceneObject* ghost2 = Ball("Ghost2", {5, 1}, 0.25f);
  ghost2->SetLayer(ghostLayer);
  // The control: it stays on layer 0 and has to land where the ghosts fall through.
  SceneObject* solid = Ball("Solid", {2, 1}, 0.25f);
  Frames(60);
  // The floor's lower face is at y = -1.
  EXPECT_LT(ghost->transform().position().y, -1.0f) << "fell through the floor";
  EXPECT_NEAR(solid->transform().position().y, 0.25f, 0.03f) << "landed";
  EXPECT_EQ(floorLog->Count("enter:Ghost"), 0);
  EXPECT_EQ(floorLog->Count("enter:Solid"), 1);
  EXPECT_EQ(zoneLog->CountPrefix("trigger-enter:Ghost2"), 0) << "the zone's layer ignores the ghost's";
  // Queries: the mask picks layers; a moved layer is seen at once.
  const uint32_t ghostMask = 1u << ghostLayer;
  // The ray passes through Solid and the floor, but both are on layer 0, which this mask leaves
  // out.
  EXPECT_FALSE(Physics2D::Raycast({2, 5}, {0, -1}, 10, ghostMask));
  auto hit = Physics2D::Raycast({2, 5}, {0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, solid->GetComponent<CircleCollider2D>());
  // No frame runs before the next ray, so the query itself has to notice the new layer.
  solid->SetLayer(ghostLayer);
  hit = Physics2D::Raycast({2, 5}, {0, -1}, 10, ghostMask);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, solid->GetComponent<Rigidbody2D>());
}

// Drives a kinematic body with MovePosition every fixed step.
class Pusher : public Behaviour {
  TRICKSHOT_TYPE(Pusher)

 public:
  void FixedUpdate() override {
    auto* rb = GetComponent<Rigidbody2D>();
    // Each move starts from the position reached so far, so the moves add up: 60 steps of 0.06
    // make 3.6.
    rb->MovePosition(rb->position() + Vec2(0.06f, 0));
  }
};

TEST_F(Scene2D, KinematicMovesPushDynamicBodies) {
  Floor();
  struct Case {
    const char* name;
    bool throughTransform;
  };
  // This loop only builds. Both cases then run side by side in the same 60 frames and are checked
  // by the second loop.
  for (const Case& c : {Case{"MovePosition", false}, Case{"transform writes", true}}) {
    const float y = 0.5f;
    const float x0 = c.throughTransform ? 10.0f : 0.0f;  // the two cases side by side along x
    SceneObject* crate = Object(std::string("Crate ") + c.name, {x0, y});
    crate->AddComponent<BoxCollider2D>();
    crate->AddComponent<Rigidbody2D>();
    SceneObject* pusher = Object(std::string("Pusher ") + c.name, {x0 - 2, y});
    pusher->AddComponent<BoxCollider2D>();
    pusher->AddComponent<Rigidbody2D>()->SetKinematic(true);
    // The Glider writes the transform and does not touch the body, so this case shows that such
    // writes also push.
    if (c.throughTransform) {
      auto* glider = pusher->AddComponent<Glider>();
      glider->from = {x0 - 2, y};
      glider->step = {0.06f, 0};
    } else {
      pusher->AddComponent<Pusher>();
    }
  }
  Frames(60);
  for (const Case& c : {Case{"MovePosition", false}, Case{"transform writes", true}}) {
    // Has to repeat the offset of the first loop, since the objects are found again by name only.
    const float x0 = c.throughTransform ? 10.0f : 0.0f;
    SceneObject* crate = engine.scene().Find(std::string("Crate ") + c.name);
    SceneObject* pusher = engine.scene().Find(std::string("Pusher ") + c.name);
    ASSERT_TRUE(crate && pusher) << c.name;
    // 60 steps of 0.06 move the pusher by 3.6, from x0 - 2 to x0 + 1.6.
    EXPECT_NEAR(pusher->transform().position().x, x0 - 2 + 0.06f * 60, 0.01f) << c.name;
    EXPECT_GT(crate->transform().position().x, x0 + 1.0f) << c.name;
    // Two unit boxes side by side are 1 apart. The 0.05 of slack allows for a slight overlap while
    // pushing.
    EXPECT_GT(crate->transform().position().x, pusher->transform().position().x + 0.95f) << c.name;
  }
}

TEST_F(Scene2D, ChildCollidersReportToTheirObjectAndToTheBodysObject) {
  auto* floorLog = Floor()->AddComponent<Recorder2D>();
  SceneObject* prop = Object("Prop", {0, 3});
  auto* body = prop->AddComponent<Rigidbody2D>();
  // The body stays upright, so the resting height checked below depends only on where the box
  // sits.
  body->SetFreezeRotation(true);
  auto* propLog = prop->AddComponent<Recorder2D>();
  SceneObject* part = engine.scene().CreateObject("Part", &prop->transform());
  part->transform().SetLocalPosition({0.5f, -1.0f, 0});
  auto* box = part->AddComponent<BoxCollider2D>();
  // The part sits 0.5 to the right and the offset takes the box 0.5 back, so its centre is at (0,
  // -1) relative to Prop. Its lower edge is then at -1.5, which puts the resting Prop at y = 1.5.
  // Ignoring either the offset or the child's position would show in the checks.
  box->SetOffset({-0.5f, 0});
  auto* partLog = part->AddComponent<Recorder2D>();
  Frames(80);
  EXPECT_EQ(propLog->Count("enter:Floor"), 1);
  // The body's object and the collider's object each hear of the contact once.
  EXPECT_EQ(partLog->Count("enter:Floor"), 1);
  EXPECT_EQ(propLog->firstEnter.ownCollider, box);
  // The floor sees the body's object, and the child's collider.
  EXPECT_EQ(floorLog->Count("enter:Prop"), 1);
  EXPECT_EQ(floorLog->last.collider, box);
  // The collider finds the body on its parent object.
  EXPECT_EQ(box->attachedRigidbody(), body);
  EXPECT_NEAR(prop->transform().position().y, 1.5f, 0.03f) << "the child's box rests on the floor";
  EXPECT_NEAR(prop->transform().position().x, 0.0f, 1e-3f);
}

// No frame is run anywhere in this test, so each query must pick up the changes made just before
// it.
TEST_F(Scene2D, QueriesSeeMovesEnablesTriggersAndDeactivationAtOnce) {
  SceneObject* target = Object("Target", {5, 0});
  auto* circle = target->AddComponent<CircleCollider2D>();
  auto hit = Physics2D::Raycast({0, 0}, {1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, circle);
  EXPECT_EQ(hit->rigidbody, nullptr);
  EXPECT_EQ(hit->transform(), &target->transform());
  // The default radius is 0.5, so the ray from 0 meets the circle at 5 - 0.5 = 4.5. The 4.0 ray
  // below ends short of it.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 4.0f)) << "too short";
  EXPECT_FALSE(Physics2D::Raycast({5, 0}, {1, 0}, 100)) << "a collider holding the origin is not reported";
  target->transform().SetPosition({9, 0, 0});
  hit = Physics2D::Raycast({0, 0}, {1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 8.5f, 1e-3f);
  // The circle now reaches from x 8.5 to 9.5. This point is about 0.22 from the centre, while
  // (9.6, 0) below is 0.6 away and misses.
  EXPECT_EQ(Physics2D::OverlapPoint({9.2f, 0.1f}), circle);
  EXPECT_TRUE(circle->OverlapPoint({9.2f, 0.1f}));
  EXPECT_EQ(Physics2D::OverlapPoint({9.6f, 0.0f}), nullptr);
  // The query circle reaches left to 9.4 and so overlaps the rim at 9.5 by 0.1.
  EXPECT_EQ(Physics2D::OverlapCircle({10, 0}, 0.6f), circle);
  circle->SetTrigger(true);
  EXPECT_EQ(Physics2D::OverlapCircle({10, 0}, 0.6f, kAllLayers, QueryTriggers::Ignore), nullptr);
  EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0}, 100)) << "triggers are hit unless excluded";
  circle->SetEnabled(false);
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 100));
  circle->SetEnabled(true);
  EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0}, 100));
  target->SetActive(false);
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 100));
  EXPECT_TRUE(Physics2D::OverlapCircleAll({9, 0}, 2.0f).empty());
  // Starts here, so that only the zero direction below can add to the count.
  LogCapture log;
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}, 100));
  EXPECT_EQ(log.Count(LogLevel::Error, "non-zero direction"), 1);
}

TEST_F(Scene2D, AConcavePolygonRestsOnItsOutlineAndTurnsWithItsObject) {
  Floor();
  // An upside-down U: two legs and a bar. A ball dropped between the legs falls to the floor.
  SceneObject* arch = Object("Arch", {0, 1.5f});
  auto* polygon = arch->AddComponent<PolygonCollider2D>();
  // In local units the legs span x -1.5 to -0.5 and 0.5 to 1.5, and the bar covers y 0.5 to 1.5.
  // With the object at y = 1.5 the legs just touch the floor and the bar's underside is at 2. A
  // hull that filled the gap would already hold the ball.
  polygon->SetPoints({{-1.5f, -1.5f}, {-0.5f, -1.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -1.5f},
                      {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}});
  arch->AddComponent<Rigidbody2D>()->SetUseAutoMass(true);
  SceneObject* ball = Ball("Ball", {0, 0.5f}, 0.2f);
  Frames(50);
  EXPECT_NEAR(arch->transform().position().y, 1.5f, 0.03f) << "stands on its legs";
  EXPECT_NEAR(ball->transform().position().y, 0.2f, 0.03f) << "under the bar, on the floor";
  // The outer 3 x 3 square minus the 1 x 2 gap between the legs leaves an area of 7, at density 1.
  EXPECT_NEAR(arch->GetComponent<Rigidbody2D>()->mass(), 9.0f - 2.0f, 1e-3f) << "area x density";
  // Path 1 adds a separate block; the object's turn and scale apply to the outline.
  SceneObject* wedge = Object("Wedge", {10, 0});
  auto* shape = wedge->AddComponent<PolygonCollider2D>();
  shape->SetPoints({{0, 0}, {1, 0}, {0, 1}});
  wedge->transform().SetLocalScale({2, 2, 1});
  wedge->transform().SetEulerAngles({0, 0, 90});
  // Scale first, then turn, then move: (0.25, 0.25) becomes (0.5, 0.5), then (-0.5, 0.5), then
  // (9.5, 0.5).
  EXPECT_EQ(Physics2D::OverlapPoint({9.5f, 0.5f}), shape) << "(0.25, 0.25) scaled x2, turned 90 degrees";
  // This point would be inside if the turn were ignored.
  EXPECT_EQ(Physics2D::OverlapPoint({10.5f, 0.5f}), nullptr);
  shape->SetPathCount(2);
  ASSERT_TRUE(shape->SetPath(1, {{3, 3}, {4, 3}, {4, 4}, {3, 4}}));
  // The middle of path 1 is (3.5, 3.5). Scaled it is (7, 7), turned (-7, 7), and moved by 10 it is
  // (3, 7).
  EXPECT_EQ(Physics2D::OverlapPoint({10 - 7.0f, 7.0f}), shape);
  LogCapture log;
  // Crosses itself. The point checked next belongs to path 0, which is still good, so one bad path
  // takes the shape from the whole collider.
  shape->SetPath(1, {{0, 0}, {3, 0}, {0, 2}, {1, 3}});
  EXPECT_EQ(Physics2D::OverlapPoint({9.5f, 0.5f}), nullptr) << "a bad path leaves the collider without a shape";
  // More steps with the same bad outline must not add errors to the one already logged.
  Frames(3);
  EXPECT_EQ(log.Count(LogLevel::Error, "crosses itself"), 1) << "reported once, not every step";
}

TEST_F(Scene2D, BodySettingsActThroughTheComponent) {
  // Gravity scale, frozen rotation, mass and force modes, sleep, and the static switch.
  SceneObject* light = Ball("Light", {0, 50});
  auto* lightBody = light->GetComponent<Rigidbody2D>();
  lightBody->SetGravityScale(0.5f);
  SceneObject* full = Ball("Full", {5, 50});
  Frames(10);
  EXPECT_NEAR(lightBody->velocity().y, 0.5f * full->GetComponent<Rigidbody2D>()->velocity().y, 1e-4f);

  SceneObject* puck = Ball("Puck", {20, 0});
  auto* rb = puck->GetComponent<Rigidbody2D>();
  rb->SetGravityScale(0);
  // Without drag the spin set below has to survive a step unchanged.
  rb->SetAngularDrag(0);
  rb->SetMass(2.0f);
  EXPECT_NEAR(rb->mass(), 2.0f, 1e-5f);
  struct Case {
    ForceMode mode;
    float expected;  // velocity change in m/s from a push of 10 along x on 2 kg
  };
  // The push of 10 gives 0.1, 0.2, 5 and 10 in turn. Force and Acceleration act over the 0.02 s
  // step, and only Force and Impulse are divided by the mass of 2.
  for (const Case& c : {Case{ForceMode::Force, 10 * 0.02f / 2}, Case{ForceMode::Acceleration, 10 * 0.02f},
                        Case{ForceMode::Impulse, 10 / 2.0f}, Case{ForceMode::VelocityChange, 10}}) {
    // Clears the speed of the previous mode, so that each result stands alone.
    rb->SetVelocity({0, 0});
    rb->AddForce({10, 0}, c.mode);
    Frames(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << int(c.mode);
  }
  rb->SetVelocity({0, 0});
  // VelocityChange ignores inertia, so 90 becomes an angular velocity of 90 directly.
  rb->AddTorque(90, ForceMode::VelocityChange);
  Frames(1);
  EXPECT_NEAR(rb->angularVelocity(), 90, 1e-3f);
  rb->SetFreezeRotation(true);
  // Set after the freeze, to show that spin given to a frozen body does not turn it.
  rb->SetAngularVelocity(90);
  const float angle = rb->rotation();
  Frames(2);
  EXPECT_EQ(rb->rotation(), angle);

  Floor();
  SceneObject* crate = Object("Crate", {-10, 0.5f});
  crate->AddComponent<BoxCollider2D>();
  auto* crateBody = crate->AddComponent<Rigidbody2D>();
  // The crate starts at its resting height, so these 100 frames give it time at rest to fall
  // asleep.
  Frames(100);
  EXPECT_TRUE(crateBody->IsSleeping()) << "a resting body falls asleep";
  crateBody->WakeUp();
  EXPECT_TRUE(crateBody->IsAwake());
  crate->SetActive(false);
  EXPECT_TRUE(crateBody->IsSleeping()) << "an inactive body reads as asleep";
  crate->SetActive(true);
  crateBody->SetBodyType(RigidbodyType2D::Static);
  // Strong enough to throw a dynamic crate far up within the five frames, so staying at 0.5 shows
  // that the push is ignored.
  crateBody->AddForce({0, 1000}, ForceMode::VelocityChange);
  Frames(5);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f) << "static bodies ignore forces";
  crateBody->SetBodyType(RigidbodyType2D::Dynamic);
  // Lifted off the floor, so that falling shows the body is dynamic again.
  crateBody->SetPosition({-10, 5});
  Frames(5);
  EXPECT_LT(crate->transform().position().y, 5.0f) << "falls again";
}

TEST_F(Scene2D, InterpolatedBodiesRenderBetweenStepsAndTeleportsRestartIt) {
  SceneObject* ball = Ball("Ball", {0, 0});
  auto* rb = ball->GetComponent<Rigidbody2D>();
  rb->SetGravityScale(0);
  rb->SetInterpolate(true);
  rb->SetVelocity({1, 0});
  // Two steps give the object a previous and a current pose to blend between.
  Frames(2);
  const float stepped = rb->position().x;
  // At speed 1 a step covers 0.02, so half way back is 0.01 behind the body. The body itself keeps
  // its stepped position.
  engine.RunFrame(0.01f);  // half a step: no new step, the object shows half way back
  EXPECT_NEAR(rb->position().x, stepped, 1e-6f);
  EXPECT_NEAR(ball->transform().position().x, stepped - 0.01f, 2e-3f);
  rb->SetPosition({5, 0});
  // Together with the 0.01 before, this makes 0.015, still short of a step. The object must show 5
  // from the blend alone, which works only if the teleport also replaces the previous pose.
  engine.RunFrame(0.005f);
  EXPECT_NEAR(ball->transform().position().x, 5.0f, 1e-4f) << "no sweep back across the teleport";
}

TEST_F(Scene2D, AKinematicBodyTurnsWithMoveRotationAndWritesTheZAngle) {
  SceneObject* paddle = Object("Paddle", {0, 0});
  paddle->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
  auto* rb = paddle->AddComponent<Rigidbody2D>();
  rb->SetKinematic(true);
  // The turn and the move are asked for before the same step, and one must not cancel the other.
  rb->MoveRotation(30);
  rb->MovePosition({1, 2});
  Frames(1);
  EXPECT_NEAR(rb->rotation(), 30, 1e-3f);
  EXPECT_NEAR(paddle->transform().eulerAngles().z, 30, 1e-3f);
  EXPECT_NEAR(paddle->transform().position().x, 1, 1e-5f);
  EXPECT_NEAR(paddle->transform().position().y, 2, 1e-5f);
  EXPECT_EQ(rb->velocity(), Vec2(0.0f)) << "a move lasts one step";
}

// A flat world laid on the world's x-z floor: flat x is world x, flat y is world z, the height
// (the plane's depth) and the objects' lie in the plane stay as authored.
TEST(Scene2DPlane, AFloorPlaneMapsBodiesShapesAndQueriesOntoWorldXZ) {
  Physics2DSettings settings;
  // A quarter turn about x lays the flat world down: flat y runs along world z, and flat depth is
  // minus world y. World (1, 2, 3) is therefore flat (1, 3, -2).
  settings.plane = math::Euler(90, 0, 0);
  Engine engine;
  engine.AddSystem<Physics2DSystem>(engine, settings);
  EXPECT_NEAR(glm::length(Physics2D::WorldToPlane({1, 2, 3}) - Vec3(1, 3, -2)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(Physics2D::PlaneToWorld({1, 3, -2}) - Vec3(1, 2, 3)), 0.0f, 1e-5f);
  // A shelf along x at world z 0 and a plank above it at z 4, both lying flat at height 1.5.
  SceneObject* shelf = engine.scene().CreateObject("Shelf");
  // The size is 1 across, so centred at z -0.5 the shelf covers z -1 to 0.
  shelf->transform().SetPositionAndRotation({0, 1.5f, -0.5f}, math::Euler(90, 0, 0));
  shelf->AddComponent<BoxCollider2D>()->SetSize({20, 1});
  SceneObject* plank = engine.scene().CreateObject("Plank");
  plank->transform().SetPositionAndRotation({2, 1.5f, 4}, math::Euler(90, 0, 0));
  // Half of its 0.5 thickness is 0.25, the z at which it comes to rest on the shelf's edge at 0.
  plank->AddComponent<BoxCollider2D>()->SetSize({2, 0.5f});
  auto* rb = plank->AddComponent<Rigidbody2D>();
  EXPECT_NEAR(rb->position().y, 4.0f, 1e-5f) << "flat y is world z";
  EXPECT_NEAR(rb->rotation(), 0.0f, 1e-3f) << "lying in the plane is no turn";
  // A short run first, to check the direction of the fall before the plank lands.
  for (int i = 0; i < 10; ++i) engine.RunFrame(0.02f);
  EXPECT_LT(plank->transform().position().z, 3.9f) << "the plane's gravity pulls towards -z";
  for (int i = 0; i < 140; ++i) engine.RunFrame(0.02f);
  const Vec3 p = plank->transform().position();
  EXPECT_NEAR(p.z, 0.25f, 0.03f) << "resting on the shelf's edge at z 0";
  EXPECT_NEAR(p.x, 2.0f, 1e-3f);
  EXPECT_NEAR(p.y, 1.5f, 1e-5f) << "the height off the plane is kept";
  const Vec3 up = plank->transform().rotation() * Vec3(0, 0, -1);
  EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "still lying flat, its -z facing up";
  // A turn about the plane's normal is a yaw of the opposite sign in the world.
  rb->SetRotation(30);
  // Read without running a frame: both the body and the transform must show the new angle at once.
  EXPECT_NEAR(rb->rotation(), 30.0f, 1e-3f);
  const Vec3 along = plank->transform().rotation() * Vec3(1, 0, 0);
  EXPECT_NEAR(along.x, std::cos(30 * math::kDeg2Rad), 1e-4f);
  EXPECT_NEAR(along.z, std::sin(30 * math::kDeg2Rad), 1e-4f) << "flat +x turns towards world +z";
  // Queries take flat points.
  const auto hit = Physics2D::Raycast({-5, -3}, {0, 1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, shelf->GetComponent<BoxCollider2D>());
  EXPECT_NEAR(hit->point.y, -1.0f, 1e-3f) << "the shelf spans world z -1 to 0";
}

TEST(Scene2DDeterminism, TheSameSceneGivesBitIdenticalPoses) {
  // Builds a new engine each time, so the two runs have no scene or body in common.
  auto run = [] {
    Engine engine;
    engine.AddSystem<Physics2DSystem>(engine);
    SceneObject* floor = engine.scene().CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider2D>()->SetSize({40, 1});
    std::vector<SceneObject*> things;
    for (int i = 0; i < 30; ++i) {
      SceneObject* o = engine.scene().CreateObject("Thing");
      // Five columns 0.7 apart, each object 0.9 higher than the one before. For i = 7 that is x =
      // -0.1 and y = 7.3. The pile lands and tumbles, which gives the solver many contacts at
      // once.
      o->transform().SetPosition({float(i % 5) * 0.7f - 1.5f, 1.0f + float(i) * 0.9f, 0});
      o->transform().SetEulerAngles({0, 0, float(i * 23)});
      if (i % 3 == 0) {
        o->AddComponent<BoxCollider2D>()->SetSize({0.8f, 0.5f});
      } else if (i % 3 == 1) {
        o->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
      } else {
        // An L-shaped outline, so colliders made of several convex pieces are part of the
        // comparison.
        o->AddComponent<PolygonCollider2D>()->SetPoints({{0, 0}, {0.8f, 0}, {0.8f, 0.8f}, {0.5f, 0.8f}, {0.5f, 0.3f}, {0, 0.3f}});
      }
      o->AddComponent<Rigidbody2D>()->SetMass(1.0f + float(i % 3));
      things.push_back(o);
    }
    for (int i = 0; i < 500; ++i) {
      // A kick in the middle of the run to the box of mass 1 at index 3, which stirs up the pile
      // again.
      if (i == 100) things[3]->GetComponent<Rigidbody2D>()->AddForce({0, 300}, ForceMode::Impulse);
      engine.RunFrame(0.02f);
    }
    std::vector<float> poses;
    for (SceneObject* o : things) {
      const Vec3 p = o->transform().position();
      // Three floats per object, so first[1] below is the height of the first object.
      poses.insert(poses.end(), {p.x, p.y, o->transform().eulerAngles().z});
    }
    return poses;
  };
  const std::vector<float> first = run();
  const std::vector<float> second = run();
  ASSERT_EQ(first.size(), second.size());
  // Compares the bits, without any tolerance, so the smallest difference in any pose fails.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
  // The first object starts at y = 1.0. Without this check, two runs in which nothing moved would
  // pass as equal.
  EXPECT_NE(first[1], 1.0f) << "the scene moved";
}

TEST(Physics2DTypes, AreRegisteredAndReflectEveryField) {
  // Must come first, because CreateComponentByName finds types by their registered names.
  RegisterPhysics2DTypes();
  for (const char* name : {"Rigidbody2D", "BoxCollider2D", "CircleCollider2D", "PolygonCollider2D"}) {
    auto made = CreateComponentByName(name);
    ASSERT_TRUE(made) << name;
    EXPECT_STREQ(made->TypeName(), name);
  }
  // Save, load into a fresh component, save again: the same text, with the values set here.
  Engine engine;
  SceneObject* o = engine.scene().CreateObject("Flat");
  auto* rb = o->AddComponent<Rigidbody2D>();
  rb->SetBodyType(RigidbodyType2D::Kinematic);
  rb->SetUseAutoMass(true);
  rb->SetMass(3);
  rb->SetGravityScale(0.25f);
  rb->SetDrag(1);
  rb->SetAngularDrag(2);
  rb->SetFreezeRotation(true);
  rb->SetInterpolate(true);
  rb->SetCollisionDetection(CollisionDetection2D::Continuous);
  auto* polygon = o->AddComponent<PolygonCollider2D>();
  polygon->SetTrigger(true);
  polygon->SetOffset({1, 2});
  polygon->SetDensity(3);
  polygon->SetFriction(0.1f);
  polygon->SetBounciness(0.5f);
  polygon->SetPathCount(2);
  polygon->SetPath(1, {{5, 5}, {6, 5}, {6, 6}});
  auto* box = o->AddComponent<BoxCollider2D>();
  box->SetSize({3, 4});
  auto* circle = o->AddComponent<CircleCollider2D>();
  circle->SetRadius(2);
  // The list type is spelled out because the four pointers have different types and share only the
  // base Component.
  for (Component* c : std::initializer_list<Component*>{rb, polygon, box, circle}) {
    // One report serves the write, the read and the second write, so being empty at the end covers
    // all three.
    DataReport report;
    JsonWriter writer(report, {});
    c->Reflect(writer);
    const Json saved = writer.result();
    // Made by name and not attached to any object, so the copy's values can come only from its
    // defaults and the saved data.
    auto copy = CreateComponentByName(c->TypeName());
    JsonReader reader(saved, report, {});
    copy->Reflect(reader);
    JsonWriter again(report, {});
    copy->Reflect(again);
    // A value that is written but not read back shows up as a difference between the texts.
    EXPECT_EQ(JsonToText(again.result()), JsonToText(saved)) << c->TypeName();
    EXPECT_TRUE(report.empty()) << c->TypeName();
  }
  DataReport report;
  JsonWriter writer(report, {});
  polygon->Reflect(writer);
  // Path 1, point 2, x. Reading the written data directly is needed as well, since a field left
  // out of Reflect would be missing from both texts and still compare equal.
  EXPECT_EQ(writer.result()["paths"][1][2][0], 6.0f);
  EXPECT_EQ(writer.result()["bounciness"], 0.5f);
}

}  // namespace
}  // namespace engine
