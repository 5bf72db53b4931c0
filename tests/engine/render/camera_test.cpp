// Camera conversions: viewport, screen and world points, rays, edges, handedness.
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Absolute, not relative, so it suits the small coordinates these tests use. Checks in pixels or
// at larger distances pass their own tolerance.
constexpr float kTol = 1e-4f;

// Compares one component at a time, so a failure shows which axis is off. The checks are
// non-fatal: the calling test goes on after a mismatch.
void ExpectNear(const Vec3& a, const Vec3& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Members are initialised in declaration order, so engine must stay above render, whose reference
// comes from a call on engine. The camera is made in SetUp, once both exist.
struct CameraFixture : ::testing::Test {
  Engine engine;
  RenderSystem& render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
  Camera* camera = nullptr;
  void SetUp() override {
    SceneObject* o = engine.scene().CreateObject("Camera");
    o->SetTag("MainCamera");
    camera = o->AddComponent<Camera>();
    camera->fieldOfView = 90;
    camera->nearClipPlane = 0.5f;
    // A square target gives aspect 1. With a 90 degree field of view the half-extent at depth d is
    // d * tan(45 deg) = d on both axes, which the round numbers in the tests rely on.
    render.SetTargetSize(400, 400);
  }
};

// Each case is checked in both directions, so the two conversions must be inverses. Viewport z
// carries the depth in world units, not a 0..1 value: at depth 3 the edge is at 3, so {3,3,3}
// gives {1,1,3}. Off the edges, {0.5,-0.25,1} gives 0.5 + 0.5/2 = 0.75 and 0.5 - 0.25/2 = 0.375.
TEST_F(CameraFixture, PointsOnTheFrustumEdgesMapToViewportEdges) {
  // Identity camera, 90 degree field of view, square target: at distance 1 the edges are at +-1.
  struct Case {
    Vec3 world;
    Vec3 viewport;
  } cases[] = {
      {{0, 0, 1}, {0.5f, 0.5f, 1}},  {{1, 0, 1}, {1, 0.5f, 1}},   {{-1, 0, 1}, {0, 0.5f, 1}},
      {{0, 1, 1}, {0.5f, 1, 1}},     {{0, -1, 1}, {0.5f, 0, 1}},  {{-2, -2, 2}, {0, 0, 2}},
      {{3, 3, 3}, {1, 1, 3}},        {{0.5f, -0.25f, 1}, {0.75f, 0.375f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "world " << c.world.x << "," << c.world.y << "," << c.world.z);
    ExpectNear(camera->WorldToViewportPoint(c.world), c.viewport);
    ExpectNear(camera->ViewportToWorldPoint(c.viewport), c.world);
  }
}

TEST_F(CameraFixture, ScreenOriginIsBottomLeftAndFollowsTheTargetSize) {
  render.SetTargetSize(300, 600);  // portrait: aspect 0.5
  EXPECT_FLOAT_EQ(camera->aspect(), 0.5f);
  ExpectNear(camera->ScreenToViewportPoint({0, 600, 4}), {0, 1, 4});  // top left
  ExpectNear(camera->ViewportToScreenPoint({1, 0, 2}), {300, 0, 2});  // bottom right
  // With aspect 0.5 the horizontal half-extent at distance 1 is 0.5.
  ExpectNear(camera->WorldToScreenPoint({0.5f, 0, 1}), {300, 300, 1});
  // At depth 2 the vertical half-extent is 2 and the horizontal one 2 * 0.5 = 1, so the bottom
  // left pixel lands at (-1, -2).
  ExpectNear(camera->ScreenToWorldPoint({0, 0, 2}), {-1, -2, 2});
}

TEST_F(CameraFixture, ConversionsRespectTheCameraRect) {
  camera->rect = {0.5f, 0, 0.5f, 1};  // right half of a 400x400 target
  const Rect px = camera->pixelRect();
  EXPECT_EQ(px, (Rect{200, 0, 200, 400}));
  ExpectNear(camera->ViewportToScreenPoint({0, 0, 1}), {200, 0, 1});
  // Screen points count from the whole target's corner, so the rect's offset comes off first: (300
  // - 200) / 200 = 0.5, and 200 / 400 = 0.5.
  ExpectNear(camera->ScreenToViewportPoint({300, 200, 1}), {0.5f, 0.5f, 1});
}

TEST_F(CameraFixture, YawedCameraUsesTheLeftHandedConvention) {
  // Yaw +90 turns +Z into +X: the camera looks along +X and its right is -Z.
  camera->transform().SetEulerAngles({0, 90, 0});
  ExpectNear(camera->WorldToViewportPoint({5, 0, 0}), {0.5f, 0.5f, 5});
  // Depth is now measured along X (5) and the sideways offset along -Z (5). The two are equal, so
  // the point sits on the right edge.
  ExpectNear(camera->WorldToViewportPoint({5, 0, -5}), {1, 0.5f, 5});
  ExpectNear(camera->WorldToViewportPoint({5, 5, 0}), {0.5f, 1, 5});
}

TEST_F(CameraFixture, ScreenRaysStartOnTheNearPlaneAndHitWhatTheyPointAt) {
  camera->transform().SetPosition({0, 30.2f, -16.2f});
  camera->transform().SetEulerAngles({54.711f, 0, 0});
  camera->fieldOfView = 30;
  render.SetTargetSize(540, 1170);
  const Vec3 screenPoints[] = {{0, 0, 0}, {540, 1170, 0}, {270, 585, 0}, {100, 900, 0}, {539, 1, 0}};
  for (const Vec3& s : screenPoints) {
    SCOPED_TRACE(testing::Message() << "screen " << s.x << "," << s.y);
    const Ray ray = camera->ScreenPointToRay(s);
    EXPECT_NEAR(glm::length(ray.direction), 1, kTol);
    // Compares depth, not distance from the camera. A corner ray starts farther than nearClipPlane
    // from the camera and still lies on the near plane.
    EXPECT_NEAR(camera->WorldToViewportPoint(ray.origin).z, camera->nearClipPlane, 1e-3f);
    // Every point along a pixel's ray projects back to that pixel, so the distance of 25 is
    // arbitrary. The tolerance below is in pixels.
    const Vec3 back = camera->WorldToScreenPoint(ray.GetPoint(25));
    EXPECT_NEAR(back.x, s.x, 0.05f);
    EXPECT_NEAR(back.y, s.y, 0.05f);
  }
  // The centre ray meets the ground where the pitch says: z = -16.2 + 30.2 / tan(54.711 deg).
  const Ray centre = camera->ViewportPointToRay({0.5f, 0.5f, 0});
  // Solves origin.y + t * direction.y = 0. The camera pitches down, so direction.y is negative and
  // t positive; a level ray would divide by zero here.
  const float t = -centre.origin.y / centre.direction.y;
  const Vec3 ground = centre.GetPoint(t);
  EXPECT_NEAR(ground.x, 0, 1e-3f);
  // Works out to about -16.2 + 21.37 = 5.17.
  EXPECT_NEAR(ground.z, -16.2f + 30.2f / std::tan(glm::radians(54.711f)), 2e-3f);
}

TEST_F(CameraFixture, PointsBehindTheCameraHaveNegativeDepth) {
  EXPECT_LT(camera->WorldToViewportPoint({0, 0, -3}).z, 0);
}

TEST_F(CameraFixture, MainCameraIsTheEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(), camera);
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // Enabled again before the object is deactivated, so the second null can come only from the
  // inactive object.
  camera->SetEnabled(true);
  camera->sceneObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(PlaneTest, ARayMeetsAPlaneAheadButNotOneBehindOrAlongside) {
  // The normal has length 2 on purpose. Left unscaled, it would fail the length check below.
  const Plane floor = Plane::Through({0, 2, 0}, {5, 1, -3});  // y = 1, normal made unit
  EXPECT_FLOAT_EQ(glm::length(floor.normal), 1);
  struct Case {
    Ray ray;
    bool hits;
    float enter;
  };
  // The slanting ray drops 2 units while falling 1/sqrt(2) per unit of length, so it enters at 2 *
  // sqrt(2), about 2.83.
  const Case cases[] = {
      {{{0, 11, 0}, {0, -1, 0}}, true, 10},                                   // straight down onto it
      {{{0, 3, 0}, glm::normalize(Vec3(1, -1, 0))}, true, 2 * std::sqrt(2.0f)},  // slanting
      {{{0, 3, 0}, {0, 1, 0}}, false, 0},                                     // pointing away
      {{{0, 3, 0}, {1, 0, 0}}, false, 0},                                     // alongside
  };
  for (const Case& c : cases) {
    // Read back only for hits, so the test does not fix what a miss leaves in it.
    float enter = -1;
    EXPECT_EQ(floor.Raycast(c.ray, enter), c.hits);
    if (c.hits) {
      EXPECT_NEAR(enter, c.enter, 1e-4f);
      EXPECT_NEAR(c.ray.GetPoint(enter).y, 1, 1e-4f);
    }
  }
}

}  // namespace
}  // namespace engine
