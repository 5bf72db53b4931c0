/*
 * Checks the rotation and colour helpers, then the transform hierarchy built on them. The maths
 * tests fix the axis and angle conventions: +Z is forward, +X right, +Y up, with angles in
 * degrees. The transform tests rely on these when they compare world poses, reparenting, sibling
 * order and change versions. Only the transform tests need an Engine, which their fixture
 * supplies.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Compares each component against an absolute tolerance, so angle checks, which are in degrees,
// pass a wider one.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, YawOfNinetyTurnsForwardIntoRight) {
  ExpectNear(math::Euler(0, 90, 0) * Vec3(0, 0, 1), Vec3(1, 0, 0));
  ExpectNear(math::Euler(90, 0, 0) * Vec3(0, 0, 1), Vec3(0, -1, 0));  // pitch down
  ExpectNear(math::Euler(0, 0, 90) * Vec3(1, 0, 0), Vec3(0, 1, 0));
}

TEST(MathTest, EulerAnglesRoundTripInZxyOrder) {
  const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {45, 0, 300}, {350, 100, 5}, {89, 10, 0}};
  for (const Vec3& e : cases) {
    Quat q = math::Euler(e);
    Vec3 back = math::EulerAngles(q);
    // Compares the rotations first, as different angles can describe the same turn. The check on
    // the angles themselves also holds because each case lies in the form EulerAngles returns, for
    // example 350 and not -10.
    EXPECT_LT(math::Angle(q, math::Euler(back)), 0.05f) << e.x << " " << e.y << " " << e.z;
    ExpectNear(back, e, 0.05f);
  }
  // Z first, then X, then Y: the same as applying the three turns one after another.
  Quat composed = math::AngleAxis(20, {0, 1, 0}) * math::AngleAxis(10, {1, 0, 0}) * math::AngleAxis(30, {0, 0, 1});
  // The rightmost quaternion acts first, so the product turns by 30 about Z, then 10 about X, then
  // 20 about Y.
  EXPECT_LT(math::Angle(composed, math::Euler(10, 20, 30)), 0.01f);
}

TEST(MathTest, LookRotationPointsForwardAlongTheDirection) {
  Vec3 dir = glm::normalize(Vec3(1, 0, 1));
  Quat q = math::LookRotation(dir);
  ExpectNear(q * Vec3(0, 0, 1), dir);
  ExpectNear(q * Vec3(0, 1, 0), Vec3(0, 1, 0));
  EXPECT_NEAR(math::EulerAngles(q).y, 45.0f, 1e-3f);
  // A zero vector has no direction, so the result is the identity rotation; the quaternion
  // constructor takes w first.
  EXPECT_EQ(math::LookRotation(Vec3(0)), Quat(1, 0, 0, 0));
  // With the direction along up there is no unique sideways axis, yet forward must still follow
  // the direction.
  ExpectNear(math::LookRotation(Vec3(0, 1, 0)) * Vec3(0, 0, 1), Vec3(0, 1, 0));  // parallel to up
}

TEST(MathTest, RoundToIntRoundsHalfToEven) {
  // Both 2.5 and 1.5 would round to 2 under this rule, while adding 0.5 and cutting off would give
  // 3 here.
  EXPECT_EQ(math::RoundToInt(2.5f), 2);
  EXPECT_EQ(math::RoundToInt(3.5f), 4);
  EXPECT_EQ(math::RoundToInt(-0.5f), 0);
  EXPECT_EQ(math::RoundToInt(1.4f), 1);
}

TEST(MathTest, ColorHexRoundTripAndRejectsBadText) {
  Color c;
  ASSERT_TRUE(Color::FromHex("#FF800040", c));
  EXPECT_EQ(c.ToHex(), "#FF800040");
  Color unchanged = c;
  EXPECT_FALSE(Color::FromHex("FF8000", c));
  EXPECT_FALSE(Color::FromHex("#GG8000", c));
  // Text without the leading # and text with digits that are not hexadecimal must leave the output
  // colour as it was.
  EXPECT_EQ(c, unchanged);
}

class TransformTest : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
  SceneObject* parent = CreateObject("p");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  SceneObject* child = CreateObject("c", &parent->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  // The local point (0,0,1) is scaled to (0,0,2), turned by the yaw of 90 into (2,0,0), then moved
  // by (10,0,0).
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});
  ExpectNear(child->transform().lossyScale(), {2, 2, 2});
  child->transform().SetPosition({10, 0, -4});
  // The same steps undone: subtracting the parent's position gives (0,0,-4), undoing the yaw gives
  // (4,0,0), and dividing by the scale of 2 gives (2,0,0).
  ExpectNear(child->transform().localPosition(), {2, 0, 0});
  ExpectNear(parent->transform().InverseTransformPoint({10, 0, -4}), {2, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOrLocalValues) {
  SceneObject* a = CreateObject("a");
  a->transform().SetPosition({5, 1, 0});
  a->transform().SetEulerAngles({0, 45, 0});
  SceneObject* b = CreateObject("b");
  b->transform().SetPosition({1, 2, 3});
  b->transform().SetEulerAngles({0, 30, 0});

  // With true the world pose is kept and the local values are recomputed against the new parent.
  b->transform().SetParent(&a->transform(), true);
  ExpectNear(b->transform().position(), {1, 2, 3});
  EXPECT_NEAR(b->transform().eulerAngles().y, 30, 1e-3f);

  b->transform().SetParent(nullptr, false);  // keeps local values: the pose changes
  // A root has no parent to combine with, so its world position equals its local one.
  ExpectNear(b->transform().position(), b->transform().localPosition());
  EXPECT_EQ(engine.scene().roots().size(), 2u);
}

TEST_F(TransformTest, CyclesAreRefusedAndSiblingOrderIsKept) {
  SceneObject* a = CreateObject("a");
  SceneObject* b = CreateObject("b", &a->transform());
  SceneObject* c = CreateObject("c", &a->transform());
  {
    LogCapture log;
    // A loop in the hierarchy would make any walk up through the parents endless, so the call
    // warns and changes nothing.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Cannot parent a under its own descendant b"), 1);
  }
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(a->transform().GetChild(0), &b->transform());
  c->transform().SetAsFirstSibling();
  EXPECT_EQ(a->transform().GetChild(0), &c->transform());
  // Moving c to the front pushes b from index 0 to 1.
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
  EXPECT_EQ(a->transform().Find("b"), &b->transform());
  EXPECT_EQ(a->transform().Find("x"), nullptr);
  EXPECT_TRUE(b->transform().IsChildOf(&a->transform()));
  EXPECT_FALSE(a->transform().IsChildOf(&b->transform()));
}

TEST_F(TransformTest, ParentingUnderAnInactiveObjectDisablesTheChild) {
  SceneObject* off = CreateObject("off");
  off->SetActive(false);
  SceneObject* child = CreateObject("child");
  child->transform().SetParent(&off->transform());
  // Only the inherited state changes. The child's own flag stays on, so it becomes active again
  // once it leaves the inactive parent.
  EXPECT_FALSE(child->activeInHierarchy());
  child->transform().SetParent(nullptr);
  EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(TransformTest, VersionGrowsOnWritesAboveAndNotOnReads) {
  SceneObject* a = CreateObject("a");
  SceneObject* b = CreateObject("b", &a->transform());
  uint64_t v = b->transform().version();
  (void)b->transform().position();
  // Reading the pose may work out cached values, but that must not look like a change to code that
  // compares versions.
  EXPECT_EQ(b->transform().version(), v);
  a->transform().SetPosition({1, 0, 0});
  EXPECT_GT(b->transform().version(), v);
  v = b->transform().version();
  a->transform().SetPosition({2, 0, 0});  // a second write before any read still shows
  // Nothing has read the pose since the first write, so a version raised only when an up-to-date
  // pose becomes outdated would miss this one.
  EXPECT_GT(b->transform().version(), v);
}

TEST_F(TransformTest, LookAtAndRotate) {
  SceneObject* a = CreateObject("a");
  // The object sits at the origin, so the target lies straight along -Z.
  a->transform().LookAt({0, 0, -5});
  ExpectNear(a->transform().forward(), {0, 0, -1});
  a->transform().SetRotation(Quat(1, 0, 0, 0));
  a->transform().Rotate({0, 1, 0}, 90);
  ExpectNear(a->transform().forward(), {1, 0, 0});
}

}  // namespace
