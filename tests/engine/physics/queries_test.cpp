// Ray casts, all-hits ray casts, box casts and sphere overlaps: hits, order, filters, conventions.
#include "engine/core/log.h"
#include "tests/engine/physics/world_fixture.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace engine::test {
namespace {

using Queries = WorldFixture;

// Three unit boxes in a row along +Z at z = 5, 10, 15 (layers 1, 2, 3), the middle one a trigger.
struct Row {
  Made near, middle, far;
};
// The half extents of 0.5 put the front faces at z = 4.5, 9.5 and 14.5, the distances expected
// from a ray starting at the origin. Each box has its own layer so that a mask can pick out any of
// them.
Row MakeRow(WorldFixture& f) {
  return {f.StaticBox({0, 0, 5}, Vec3(0.5f), 1), f.StaticBox({0, 0, 10}, Vec3(0.5f), 2, true),
          f.StaticBox({0, 0, 15}, Vec3(0.5f), 3)};
}

TEST_F(Queries, RaycastReportsTheNearestHitWithPointNormalDistanceColliderAndBody) {
  Row row = MakeRow(*this);
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, row.near.collider);
  EXPECT_EQ(hit->body, row.near.body);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  // The ray travels along +Z and the normal of the face it meets points back at it, hence -1.
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

TEST_F(Queries, RaycastHonoursMaxDistanceMaskAndTriggerChoice) {
  Row row = MakeRow(*this);
  struct Case {
    const char* name;
    uint32_t mask;
    QueryTriggers triggers;
    float maxDistance;
    ColliderId expected;  // none: no hit
  };
  // A reach of 4.0 ends half a metre before the near box. ~(1u << 1) clears only the near box's
  // layer, so the trigger behind it is hit next; with triggers ignored as well, the ray goes on to
  // the far box.
  const Case cases[] = {
      {"too short", kAllLayers, QueryTriggers::Collide, 4.0f, {}},
      {"near layer masked out hits trigger", ~(1u << 1), QueryTriggers::Collide, 100, row.middle.collider},
      {"near masked and triggers ignored", ~(1u << 1), QueryTriggers::Ignore, 100, row.far.collider},
      {"only the far layer", 1u << 3, QueryTriggers::Collide, 100, row.far.collider},
      {"nothing selected", 0u, QueryTriggers::Collide, 100, {}},
  };
  for (const Case& c : cases) {
    auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(hit) << c.name;
    } else {
      // ASSERT and not EXPECT, because the next line reads through hit.
      ASSERT_TRUE(hit) << c.name;
      EXPECT_EQ(hit->collider, c.expected) << c.name;
    }
  }
}

TEST_F(Queries, RaycastAllGivesOneHitPerColliderWithItsNearestDistance) {
  Row row = MakeRow(*this);
  // A closed triangle-mesh cube at z = 20: the ray crosses two of its faces (four triangles).
  BodyDesc meshBody;
  meshBody.kind = BodyKind::Static;
  meshBody.pose.position = {0, 0, 20};
  const BodyId cubeBody = world.CreateBody(meshBody);
  ColliderDesc cube;
  cube.shape.kind = ShapeKind::TriangleMesh;
  cube.shape.vertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Twelve triangles, two for each face. Both z faces are split along the diagonal x = y, which
  // matters for the ray below.
  cube.shape.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                        3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  const ColliderId cubeCollider = world.AddCollider(cubeBody, cube);
  ASSERT_TRUE(cubeCollider);

  // At x = y = 0.1 the ray meets the diagonal shared by both triangles of each z face, so it can
  // touch four triangles of the mesh. A total of four hits therefore needs the mesh to count once,
  // beside the three boxes.
  std::vector<QueryHit> hits = world.RaycastAll({0.1f, 0.1f, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(hits.size(), 4u);
  // Looks a collider up by id, so the test does not depend on the order of the hits. A missing
  // collider gives -1, which fails the distance checks.
  auto distanceOf = [&](ColliderId id) {
    auto it = std::find_if(hits.begin(), hits.end(), [&](const QueryHit& h) { return h.collider == id; });
    return it == hits.end() ? -1.0f : it->distance;
  };
  EXPECT_NEAR(distanceOf(row.near.collider), 4.5f, 1e-3f);
  EXPECT_NEAR(distanceOf(row.middle.collider), 9.5f, 1e-3f);
  EXPECT_NEAR(distanceOf(row.far.collider), 14.5f, 1e-3f);
  // The front face lies at 20 - 1 = 19; the back face at 21 must not be the one reported.
  EXPECT_NEAR(distanceOf(cubeCollider), 19.0f, 1e-3f);

  std::vector<QueryHit> solid = world.RaycastAll({0.1f, 0.1f, 0}, {0, 0, 1}, 100, kAllLayers, QueryTriggers::Ignore);
  EXPECT_EQ(solid.size(), 3u);
  // distanceOf still searches hits, the list taken with triggers, and so confirms that the middle
  // box was there to be left out of solid.
  EXPECT_EQ(distanceOf(row.middle.collider) > 0, true);
  for (const QueryHit& h : solid) EXPECT_NE(h.collider, row.middle.collider);
}

TEST_F(Queries, ARayStartingInsideOrOnAColliderDoesNotReportIt) {
  const Made box = StaticBox({0, 0, 0}, Vec3(1.0f));
  const Made sphere = Add(BodyKind::Static, {0, 0, 10}, SphereCollider(1.0f));
  // The top at y = -5 is where the upward ray of the fifth case starts, and is far enough down to
  // stay out of the other rays, which run level.
  const Made floor = Floor(-5.0f);
  const Made beyond = StaticBox({0, 0, 20}, Vec3(0.5f));
  ColliderDesc capsuleDesc;
  capsuleDesc.shape.kind = ShapeKind::Capsule;
  capsuleDesc.shape.radius = 0.5f;
  // The ray starts at y = 0.8, above the radius of 0.5, and so is inside only because the capsule
  // stands along y.
  capsuleDesc.shape.height = 3.0f;
  const Made capsule = Add(BodyKind::Static, {10, 0, 0}, capsuleDesc);
  ColliderDesc hullDesc;
  hullDesc.shape.kind = ShapeKind::ConvexMesh;
  // At z = 0 and x = 0 this tetrahedron reaches from y = -0.6 to 0.6 (the base shrunk by 0.6 on
  // the way to the tip), so the start at y = -0.2 is inside.
  hullDesc.shape.vertices = {{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1.5f}};
  const Made hull = Add(BodyKind::Static, {-10, 0, 0}, hullDesc);
  const Made hullTarget = StaticBox({-10, 0, 5}, Vec3(0.5f));
  struct Case {
    const char* name;
    Vec3 origin, direction;
    ColliderId notReported;
    ColliderId firstHit;
  };
  // An empty last id means that nothing at all may be hit. The others name the collider behind the
  // one skipped: from the centre of the box, or from its face at z = -1, the ray must go on to the
  // sphere.
  const Case cases[] = {
      {"inside a box", {0, 0, 0}, {0, 0, 1}, box.collider, sphere.collider},
      {"inside a sphere", {0, 0, 10}, {0, 0, 1}, sphere.collider, beyond.collider},
      {"on a box face, going in", {0, 0, -1}, {0, 0, 1}, box.collider, sphere.collider},
      {"on the floor, going up", {0, -5, -3}, {0, 1, 0}, floor.collider, {}},
      {"inside a capsule", {10, 0.8f, 0}, {0, 0, 1}, capsule.collider, {}},
      {"inside a convex mesh", {-10, -0.2f, 0}, {0, 0, 1}, hull.collider, hullTarget.collider},
  };
  for (const Case& c : cases) {
    // Both queries are checked, since the rule must hold for the full list as well as for the
    // single nearest hit.
    std::vector<QueryHit> all = world.RaycastAll(c.origin, c.direction, 100);
    for (const QueryHit& h : all) EXPECT_NE(h.collider, c.notReported) << c.name;
    auto hit = world.Raycast(c.origin, c.direction, 100);
    if (c.firstHit) {
      ASSERT_TRUE(hit) << c.name;
      EXPECT_EQ(hit->collider, c.firstHit) << c.name;
    } else {
      EXPECT_FALSE(hit) << c.name;
    }
  }
}

TEST_F(Queries, HitsOnACompoundBodyNameTheChildColliderThatWasHit) {
  BodyDesc desc;
  desc.pose.position = {0, 0, 10};
  desc.useGravity = false;
  const BodyId body = world.CreateBody(desc);
  ColliderDesc left = BoxCollider(Vec3(0.5f));
  // The children span x = -2.5 to -1.5 and 1.5 to 2.5, so a ray at x = 0 passes between them. The
  // two hits share the body and differ in collider only.
  left.localPose.position = {-2, 0, 0};
  ColliderDesc right = BoxCollider(Vec3(0.5f));
  right.localPose.position = {2, 0, 0};
  const ColliderId l = world.AddCollider(body, left);
  const ColliderId r = world.AddCollider(body, right);
  auto hitRight = world.Raycast({2, 0, 0}, {0, 0, 1}, 100);
  auto hitLeft = world.Raycast({-2, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hitRight && hitLeft);
  EXPECT_EQ(hitRight->collider, r);
  EXPECT_EQ(hitLeft->collider, l);
  EXPECT_EQ(hitRight->body, body);
  EXPECT_NEAR(hitRight->distance, 9.5f, 1e-3f);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100)) << "the gap between the children is empty";
}

TEST_F(Queries, BoxCastReportsStartOverlapsAtZeroAndSweptHitsAtTheirDistance) {
  // This box spans z = 0 to 1 and the cast box starts from -0.5 to 0.5, so they overlap before any
  // movement, which must give a distance of exactly 0.
  const Made overlapping = StaticBox({0, 0, 0.5f}, Vec3(0.5f));
  const Made ahead = StaticBox({0, 0, 10}, Vec3(0.5f));
  const Made trigger = StaticBox({0, 0, 6}, Vec3(0.5f), 0, true);
  const Made aside = StaticBox({5, 0, 10}, Vec3(0.5f));
  std::vector<QueryHit> hits = world.BoxCastAll({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {0, 0, 1}, 20);
  // Captures hits by reference, so after the second cast is assigned it searches the new list. The
  // pointers it returns lead into hits and must not be kept across that assignment.
  auto find = [&](ColliderId id) -> const QueryHit* {
    for (const QueryHit& h : hits)
      if (h.collider == id) return &h;
    return nullptr;
  };
  ASSERT_EQ(hits.size(), 3u);
  ASSERT_TRUE(find(overlapping.collider));
  EXPECT_EQ(find(overlapping.collider)->distance, 0.0f);
  ASSERT_TRUE(find(ahead.collider));
  // The distance is how far the cast box moves until the faces meet: 10 - 0.5 - 0.5 = 9, and 6 -
  // 0.5 - 0.5 = 5 for the trigger. The box at x = 5 is well outside the swept path.
  EXPECT_NEAR(find(ahead.collider)->distance, 9.0f, 0.05f);
  ASSERT_TRUE(find(trigger.collider));
  EXPECT_NEAR(find(trigger.collider)->distance, 5.0f, 0.05f);
  EXPECT_FALSE(find(aside.collider));

  hits = world.BoxCastAll({0, 0, 0}, Vec3(0.5f), Quat(1, 0, 0, 0), {0, 0, 1}, 20, kAllLayers, QueryTriggers::Ignore);
  EXPECT_EQ(hits.size(), 2u);
  EXPECT_FALSE(find(trigger.collider));
}

TEST_F(Queries, BoxCastUsesItsOrientation) {
  // A long thin box turned 90 degrees about Y reaches sideways to a collider at x = 2.
  const Made side = StaticBox({2.2f, 0, 5}, Vec3(0.3f));
  const Quat turned = math::AngleAxis(90.0f, {0, 1, 0});
  const Vec3 half{0.1f, 0.1f, 2.5f};  // 5 m long along its own z
  // The control: unturned, the box reaches only 0.1 m sideways, and the target's near face is at
  // 2.2 - 0.3 = 1.9. Turned, its 2.5 m half length lies along x and reaches past that face.
  EXPECT_TRUE(world.BoxCastAll({0, 0, 0}, half, Quat(1, 0, 0, 0), {0, 0, 1}, 10).empty());
  std::vector<QueryHit> hits = world.BoxCastAll({0, 0, 0}, half, turned, {0, 0, 1}, 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].collider, side.collider);
}

TEST_F(Queries, OverlapSphereFindsEachOverlappingColliderOnceWithFilters) {
  // The sphere of radius 1 reaches b and t because their near faces are 0.9 m from the centre,
  // although their own centres are 1.4 m away.
  const Made a = StaticBox({0, 0, 0}, Vec3(0.5f), 1);
  const Made b = StaticBox({1.4f, 0, 0}, Vec3(0.5f), 2);
  const Made t = StaticBox({-1.4f, 0, 0}, Vec3(0.5f), 1, true);
  StaticBox({5, 0, 0}, Vec3(0.5f), 1);  // out of reach
  // A body with two children inside the sphere counts each child once.
  BodyDesc desc;
  desc.pose.position = {0, 1.0f, 0};
  desc.useGravity = false;
  const BodyId twin = world.CreateBody(desc);
  ColliderDesc c1 = BoxCollider(Vec3(0.2f), 1);
  c1.localPose.position = {-0.3f, 0, 0};
  ColliderDesc c2 = BoxCollider(Vec3(0.2f), 1);
  c2.localPose.position = {0.3f, 0, 0};
  // The nearest point of each child is (0.1, 0.8, 0) or its mirror image, about 0.81 m from the
  // centre and so within the radius.
  const ColliderId t1 = world.AddCollider(twin, c1);
  const ColliderId t2 = world.AddCollider(twin, c2);

  auto found = world.OverlapSphere({0, 0, 0}, 1.0f);
  std::vector<ColliderId> expected{a.collider, b.collider, t.collider, t1, t2};
  // OverlapSphere returns its ids in ascending order, so the expected list is sorted and compared
  // whole; a collider listed twice would fail.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, 1u << 2), std::vector<ColliderId>{b.collider});
  auto solid = world.OverlapSphere({0, 0, 0}, 1.0f, 1u << 1, QueryTriggers::Ignore);
  EXPECT_EQ(std::count(solid.begin(), solid.end(), t.collider), 0);
  // Layer 1 holds a, t and the two children within reach; leaving out the trigger t gives three.
  EXPECT_EQ(solid.size(), 3u);
  // A tiny sphere (a point test) inside one box.
  EXPECT_EQ(world.OverlapSphere({0, 0.2f, 0}, 0.001f), std::vector<ColliderId>{a.collider});
}

TEST_F(Queries, ChangesAreVisibleToTheNextQueryAtOnce) {
  const Made box = StaticBox({0, 0, 5}, Vec3(0.5f), 1);
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100));
  // From here to the falling sphere no step runs, so each query has to see the change made just
  // before it.
  world.SetColliderEnabled(box.collider, false);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100)) << "disabled collider";
  world.SetColliderEnabled(box.collider, true);
  world.SetColliderLayer(box.collider, 4);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 1)) << "moved off the layer";
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 4)) << "moved onto the layer";
  world.SetPose(box.body, Pose{{0, 0, 8}, Quat(1, 0, 0, 0)});
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7.5f, 1e-3f) << "teleported static";
  // A collider added at run time, and a dynamic body that fell during a step.
  const Made added = StaticBox({0, 0, 2}, Vec3(0.5f));
  // The new box stands in front of the teleported one at z = 8, so it must now be the nearest hit.
  hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, added.collider);
  const Made falling = DynamicSphere({0, 10, 20}, 0.5f);
  Steps(25);
  const float y = world.GetPose(falling.body).position.y;
  // The ray starts at the height the sphere has fallen to, and at z = 15, past both boxes, so only
  // the sphere's new place can give the hit.
  hit = world.Raycast({0, y, 15}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, falling.collider);
}

// Each change after a query has already seen the world: the second ray runs where only the box
// after the change lies, so a box kept from the first query would hide the hit.
TEST_F(Queries, EveryKindOfChangeIsSeenByTheQueryAfterAnEarlierOne) {
  struct Case {
    const char* name;
    std::function<void(PhysicsWorld&, const Made&)> change;
    Vec3 origin;                    // of the second ray, along +Z
    std::optional<float> distance;  // its hit; none: no hit
  };
  // Distances follow from the new front face: 9 - 0.5 = 8.5, 7 - 0.5 = 6.5, and 5 - 2 = 3 for the
  // grown box, which the ray at x = 1.5 would have missed before. The kinematic target counts at
  // once, without a step.
  const std::vector<Case> cases = {
      {"kinematic target", [](PhysicsWorld& w, const Made& m) { w.SetKinematicTarget(m.body, Pose{{3, 0, 9}, Quat(1, 0, 0, 0)}); },
       {3, 0, 0}, 8.5f},
      {"pose set", [](PhysicsWorld& w, const Made& m) { w.SetPose(m.body, Pose{{-3, 0, 7}, Quat(1, 0, 0, 0)}); }, {-3, 0, 0}, 6.5f},
      {"shape grown", [](PhysicsWorld& w, const Made& m) { w.SetColliderShape(m.collider, BoxCollider(Vec3(2.0f)).shape, Pose{}); },
       {1.5f, 0, 0}, 3.0f},
      {"collider removed", [](PhysicsWorld& w, const Made& m) { w.RemoveCollider(m.collider); }, {0, 0, 0}, std::nullopt},
      {"body destroyed", [](PhysicsWorld& w, const Made& m) { w.DestroyBody(m.body); }, {0, 0, 0}, std::nullopt},
      {"body disabled", [](PhysicsWorld& w, const Made& m) { w.SetBodyEnabled(m.body, false); }, {0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case keeps a change from leaking into the next one.
    PhysicsWorld w;
    BodyDesc desc;
    desc.kind = BodyKind::Kinematic;
    desc.pose.position = {0, 0, 5};
    Made box;
    box.body = w.CreateBody(desc);
    box.collider = w.AddCollider(box.body, BoxCollider(Vec3(0.5f)));
    auto before = w.Raycast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(before);
    EXPECT_NEAR(before->distance, 4.5f, 1e-3f);
    // The cases that take the box away repeat the first ray, which does hit beforehand, so this
    // check applies only to rays moved aside.
    if (c.origin != Vec3(0.0f)) {
      EXPECT_FALSE(w.Raycast(c.origin, {0, 0, 1}, 100)) << "the second ray misses the box as it was";
    }
    c.change(w, box);
    const auto after = w.Raycast(c.origin, {0, 0, 1}, 100);
    // Hit or no hit must agree first; after that, a set distance means that after can be read.
    ASSERT_EQ(after.has_value(), c.distance.has_value());
    if (c.distance) {
      EXPECT_NEAR(after->distance, *c.distance, 1e-3f);
    }
  }
}

TEST_F(Queries, BadArgumentsAreReportedAndGiveNoHits) {
  StaticBox({0, 0, 5}, Vec3(0.5f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each lambda turns its query's result, an optional or a vector, into the same yes or no, so one
  // loop can run them all.
  const struct {
    const char* what;
    std::function<bool()> noHits;
    const char* warning;  // "" when the query is quietly empty
  } cases[] = {
      {"zero direction", [&] { return !world.Raycast({0, 0, 0}, {0, 0, 0}, 100); }, "physics: query with a zero direction"},
      {"non-finite origin", [&] { return world.RaycastAll({nan, 0, 0}, {0, 0, 1}, 100).empty(); },
       "physics: query with a non-finite origin, direction or distance"},
      {"negative distance", [&] { return world.RaycastAll({0, 0, 0}, {0, 0, 1}, -1).empty(); }, ""},
      {"flat box", [&] { return world.BoxCastAll({0, 0, 0}, {0, 0.5f, 0.5f}, Quat(1, 0, 0, 0), {0, 0, 1}, 10).empty(); },
       "physics: box cast half extents (0, 0.5, 0.5) must be at least 0.0005 m"},
      {"negative radius", [&] { return world.OverlapSphere({0, 0, 0}, -1.0f).empty(); },
       "physics: sphere overlap needs a finite centre and a radius >= 0 (radius -1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case counts only that query's lines. Exactly one line is allowed in
    // total, so a second message of any kind fails too.
    LogCapture log;
    EXPECT_TRUE(c.noHits());
    if (*c.warning) {
      EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1);
      EXPECT_EQ(log.Lines().size(), 1u);
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
  // Infinity is accepted as a distance, unlike the NaN in the origin above, so callers can ask for
  // a ray without an end.
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity())) << "infinite reach";
}

}  // namespace
}  // namespace engine::test
