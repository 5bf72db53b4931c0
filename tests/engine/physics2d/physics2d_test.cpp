// The flat world: bodies fall and land, triggers report for every pair of kinds and never push,
// layers filter, kinematic moves push, forces, and bad shapes are refused.
#include "engine/core/log.h"
#include "engine/physics2d/physics2d_world.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Exercises the flat world directly through its ids, without scene objects. The fixture's Add
// turns a kind, a place and a collider description into a body with one collider, and the tests
// step the world and collect the phases reported for a collider pair. Since events are read after
// each Step, a test that needs the whole history has to gather it inside its own loop.
struct Made2D {
  Body2DId body;
  Collider2DId collider;
};

class Flat : public ::testing::Test {
 public:
  // Takes the collider description by value, because it overwrites the layer so that body and
  // collider agree.
  Made2D Add(BodyKind kind, const Vec2& at, Collider2DDesc c, int layer = 0) {
    Body2DDesc d;
    d.kind = kind;
    d.position = at;
    d.layer = layer;
    c.layer = layer;
    const Body2DId b = world.CreateBody(d);
    return {b, world.AddCollider(b, c)};
  }
  static Collider2DDesc Box(const Vec2& size, bool trigger = false) {
    Collider2DDesc c;
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  static Collider2DDesc Circle(float r) {
    Collider2DDesc c;
    c.kind = Shape2DKind::Circle;
    c.radius = r;
    return c;
  }
  std::vector<ContactPhase> Phases(Collider2DId a, Collider2DId b) const {
    std::vector<ContactPhase> out;
    for (const Contact2DEvent& e : world.contactEvents())
      if ((e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a)) out.push_back(e.phase);
    return out;
  }
  Physics2DWorld world;
};

// The ground's top is at y = 0 and the crate is 1 high, so it must come to rest with its centre
// near 0.5.
TEST_F(Flat, ABoxLandsWithEnterThenStayAndNormalsTowardsA) {
  const Made2D ground = Add(BodyKind::Static, {0, -0.5f}, Box({40, 1}));
  const Made2D crate = Add(BodyKind::Dynamic, {0, 2}, Box({1, 1}));
  std::vector<ContactPhase> seen;
  // Serves as a flag that the first Enter has been checked; the event is read through the loop's
  // own reference.
  const Contact2DEvent* enter = nullptr;
  for (int i = 0; i < 100; ++i) {
    world.Step();
    for (ContactPhase p : Phases(ground.collider, crate.collider)) seen.push_back(p);
    for (const Contact2DEvent& e : world.contactEvents())
      if (e.phase == ContactPhase::Enter && !enter) {
        enter = &e;
        ASSERT_GT(e.pointCount, 0u);
        const Contact2DPoint& p = world.contactPoints()[e.firstPoint];
        // Either collider may be reported as A, so the expected sign follows the order: +1 (up)
        // when the crate is A, -1 when the ground is. Multiplying the impulse by it makes one
        // check fit both.
        const float towardsA = e.colliderA == crate.collider ? 1.0f : -1.0f;
        EXPECT_NEAR(p.normal.y, towardsA, 1e-3f);
        EXPECT_GT(e.impulse.y * towardsA, 0.0f);
      }
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), ContactPhase::Enter);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ContactPhase::Enter), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ContactPhase::Exit), 0);
  EXPECT_NEAR(world.Position(crate.body).y, 0.5f, 0.02f);
}

TEST_F(Flat, TriggersReportForEveryPairOfKindsAndNeverPush) {
  const Made2D zone = Add(BodyKind::Static, {0, 0}, Box({2, 2}, true));
  const Made2D wall = Add(BodyKind::Static, {0, 5}, Box({1, 1}));
  // One description serves both kinematic triggers, since Add works on its own copy.
  Collider2DDesc sensor = Box({0.5f, 0.5f}, true);
  const Made2D kinematicTrigger = Add(BodyKind::Kinematic, {-4, 0.5f}, sensor);
  const Made2D kinematicTrigger2 = Add(BodyKind::Kinematic, {-4, 5}, sensor);
  const Made2D ball = Add(BodyKind::Dynamic, {0.0f, 3.0f}, Circle(0.25f));
  // Same shape and start height as the ball but with nothing below it, so it shows how an
  // undisturbed fall ends.
  const Made2D reference = Add(BodyKind::Dynamic, {10.0f, 3.0f}, Circle(0.25f));
  struct Track {
    Collider2DId a, b;
    const char* name;
    std::vector<ContactPhase> phases;
  };
  Track tracks[] = {{zone.collider, kinematicTrigger.collider, "static trigger / kinematic trigger", {}},
                    {wall.collider, kinematicTrigger2.collider, "static solid / kinematic trigger", {}},
                    {zone.collider, ball.collider, "static trigger / dynamic solid", {}}};
  for (int i = 1; i <= 100; ++i) {
    // Moves 0.08 per step, from -4 to 4 at step 100. The zone's half width 1 plus the sensor's
    // 0.25 gives overlap for |x| < 1.25, roughly steps 35 to 65, so both the entry and the exit
    // fall inside the loop.
    world.MovePosition(kinematicTrigger.body, {-4.0f + 0.08f * float(i), 0.5f});
    world.MovePosition(kinematicTrigger2.body, {-4.0f + 0.08f * float(i), 5.0f});
    world.Step();
    for (Track& t : tracks)
      for (ContactPhase p : Phases(t.a, t.b)) t.phases.push_back(p);
  }
  for (const Track& t : tracks) {
    // Enter, at least one Stay and Exit make three entries. Stopping here on a shorter list also
    // keeps front and back from being called on an empty one.
    ASSERT_GE(t.phases.size(), 3u) << t.name;
    EXPECT_EQ(t.phases.front(), ContactPhase::Enter) << t.name;
    EXPECT_EQ(t.phases.back(), ContactPhase::Exit) << t.name;
  }
  // Exact equality is meant: even a tiny push by the zone would separate two otherwise equal
  // falls.
  EXPECT_EQ(world.Position(ball.body).y, world.Position(reference.body).y) << "the trigger never pushed";
}

TEST_F(Flat, LayersThatDoNotCollideFallThrough) {
  world.layers().SetCollides(3, 0, false);
  const Made2D ground = Add(BodyKind::Static, {0, -0.5f}, Box({40, 1}));
  const Made2D ghost = Add(BodyKind::Dynamic, {0, 1}, Circle(0.25f), 3);
  for (int i = 0; i < 60; ++i) {
    world.Step();
    EXPECT_TRUE(Phases(ground.collider, ghost.collider).empty());
  }
  // The ground spans y -1 to 0, so a centre below -1 has gone right through it.
  EXPECT_LT(world.Position(ghost.body).y, -1.0f);
}

// Uses its own world instead of the fixture's, so that gravity is zero and velocities come only
// from the pusher and the force.
TEST_F(Flat, KinematicMovesPushAndForcesActForOneStep) {
  Physics2DSettings noGravity;
  noGravity.gravity = {0, 0};
  Physics2DWorld w(noGravity);
  Body2DDesc pusherDesc;
  pusherDesc.kind = BodyKind::Kinematic;
  pusherDesc.position = {-2, 0};
  const Body2DId pusher = w.CreateBody(pusherDesc);
  w.AddCollider(pusher, Box({1, 1}));
  Body2DDesc crateDesc;
  const Body2DId crate = w.CreateBody(crateDesc);
  w.AddCollider(crate, Box({1, 1}));
  // The pusher goes from -2 to 0. Two unit boxes touch at a distance of 1, so contact begins near
  // step 20 and the crate must end near x = 1; the check at 0.9 leaves some slack.
  for (int i = 1; i <= 40; ++i) {
    w.MovePosition(pusher, {-2.0f + 0.05f * float(i), 0});
    w.Step();
  }
  EXPECT_NEAR(w.Position(pusher).x, 0.0f, 1e-5f);
  EXPECT_GT(w.Position(crate).x, 0.9f);

  Body2DDesc freeDesc;
  // Far above the other two boxes, so that nothing touches it while the force is measured.
  freeDesc.position = {0, 50};
  freeDesc.angularDrag = 0;
  const Body2DId free = w.CreateBody(freeDesc);
  w.AddCollider(free, Box({1, 1}));  // 1 kg at density 1
  ASSERT_NEAR(w.Mass(free), 1.0f, 1e-5f);
  w.AddForce(free, {10, 0});
  w.Step();
  // A force of 10 on 1 kg adds 10 times the step length to the velocity.
  EXPECT_NEAR(w.Velocity(free).x, 10 * noGravity.fixedStep, 1e-5f);
  w.Step();
  // The second step must leave the velocity as it was: the force is spent after one step and has
  // to be added again to go on pushing.
  EXPECT_NEAR(w.Velocity(free).x, 10 * noGravity.fixedStep, 1e-5f);
}

TEST_F(Flat, BadShapesAreRefusedWithAnError) {
  LogCapture log;
  // One body takes all the attempts, which also shows that a refused collider does not stop a
  // later good one.
  const Body2DId b = world.CreateBody(Body2DDesc{});
  Collider2DDesc line;
  line.kind = Shape2DKind::Polygon;
  // Three points on one line enclose no area.
  line.paths = {{{0, 0}, {1, 0}, {2, 0}}};
  EXPECT_FALSE(world.AddCollider(b, line));
  EXPECT_FALSE(world.AddCollider(b, Box({0, 1})));
  Collider2DDesc triangle;
  triangle.kind = Shape2DKind::Polygon;
  triangle.paths = {{{0, 0}, {1, 0}, {0, 1}}};
  const Collider2DId ok = world.AddCollider(b, triangle);
  EXPECT_TRUE(ok);
  // The triangle's long side is x + y = 1. The first point sums to 0.4 and is inside. The second
  // sums to 1.6 and is outside, although it lies in the triangle's bounding box.
  EXPECT_EQ(world.OverlapPoint({0.2f, 0.2f}), ok);
  EXPECT_FALSE(world.OverlapPoint({0.8f, 0.8f}));
  EXPECT_EQ(log.Count(LogLevel::Error, "physics2d: polygon path 0 refused: "), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "physics2d: box size (0, 1) must be above 1 mm"), 1);
  // The total of two shows that each refusal logs one error and the good triangle none.
  EXPECT_EQ(log.Count(LogLevel::Error, "physics2d:"), 2);
}

}  // namespace
}  // namespace engine
