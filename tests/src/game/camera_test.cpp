/*
 * Checks two follow cameras by running whole engine frames of 0.02 s and reading back the
 * transform, body and lens. The 3D tests cover the distance to the focus point and a shake that
 * must wear off by itself. The 2D tests share a fixture with a kinematic camera body and a
 * kinematic target body, and cover the eased framing of the target and the timed locks that take
 * over the view.
 */
#include "engine/core/engine.h"
#include "src/camera/camera_follow_3d.h"
#include "src/game/game_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trickshot;

namespace {

TEST(CameraFollow3DTest, DistanceIsAlongTheViewDirectionFromTheFocus) {
  engine::Engine engine;
  auto* object = engine::CreateObject("Main Camera");
  object->transform().SetEulerAngles({54.711f, 0, 0});
  auto* follow = object->AddComponent<CameraFollow3D>();
  follow->UpdateCameraDistance(37);
  engine::Vec3 focus = GameSettings::CameraFocus().cameraPosition;
  engine::Vec3 offset = focus - object->transform().position();
  EXPECT_NEAR(glm::length(offset), 37, 1e-3f);
  // The length alone would also pass with the camera on the wrong side. A dot product of 1 between
  // unit vectors means the focus lies straight ahead.
  EXPECT_NEAR(glm::dot(glm::normalize(offset), object->transform().forward()), 1, 1e-5f);
}

TEST(CameraFollow3DTest, ShakeStepsByZeroOrMinusPowerAndEndsAtRest) {
  engine::Engine engine;
  auto* object = engine::CreateObject("Main Camera");
  object->transform().SetPosition({1, 2, 3});
  auto* follow = object->AddComponent<CameraFollow3D>();
  // Records the resting place once the object has been positioned; the offsets below are measured
  // from it.
  follow->UpdateStartPosition();
  engine.RunFrame(0.02f);
  // At this scale a frame advances game time by only 0.001 s, so a shake of 0.5 s timed by it
  // would take 500 frames and outlast the 40 run below.
  engine::Time::SetTimeScale(0.05f);  // slow motion must not stretch it
  follow->StartCameraShake(0.3f, 0.5f);
  bool sawMove = false;
  int shakenFrames = 0;
  for (int k = 1; k <= 40; ++k) {
    engine.RunFrame(0.02f);
    // The power falls by 0.1 per second of real time: 0.298 on frame 1 and 0.25 on frame 25.
    const float power = 0.3f - 0.1f * 0.02f * float(k);  // the power before this frame's decay
    engine::Vec3 d = object->transform().position() - follow->startPosition;
    for (float axis : {d.x, d.y}) EXPECT_TRUE(std::fabs(axis) < 1e-5f || std::fabs(axis + power) < 1e-4f) << k << ": " << axis;
    EXPECT_NEAR(d.z, 0, 1e-6f);
    if (d != engine::Vec3(0)) {
      sawMove = true;
      // Keeps the last frame that was off its rest position. A frame in mid-shake may have a zero
      // step on both axes, so one still frame does not mean the end.
      shakenFrames = k;
    }
  }
  EXPECT_LE(shakenFrames, 25);  // 0.5 s of real time at 50 frames a second
  EXPECT_TRUE(sawMove);
  EXPECT_EQ(follow->shakeOffset, engine::Vec3(0));
  EXPECT_EQ(object->transform().position(), engine::Vec3(1, 2, 3));
}

}  // namespace

#include "engine/physics2d/physics2d_system.h"
#include "src/camera/camera_follow.h"

namespace {

// A 2D follow camera with its own body over a world with a target body.
class CameraFollow2DTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the engine has to stay ahead of the
  // system and objects below that are created from it.
  engine::Engine engine;
  engine::Physics2DSystem* physics = &engine.AddSystem<engine::Physics2DSystem>(engine);
  engine::SceneObject* camObject = engine::CreateObject("Camera2D");
  engine::Camera* cam = camObject->AddComponent<engine::Camera>();
  engine::Rigidbody2D* camBody = nullptr;
  engine::Rigidbody2D* targetBody = nullptr;
  CameraFollow* follow = nullptr;
  void SetUp() override {
    cam->orthographic = true;
    cam->orthographicSize = 15;
    camBody = camObject->AddComponent<engine::Rigidbody2D>();
    camBody->SetBodyType(engine::RigidbodyType2D::Kinematic);
    auto* t = engine::CreateObject("target");
    t->transform().SetPosition({30, 12, 0});
    targetBody = t->AddComponent<engine::Rigidbody2D>();
    targetBody->SetBodyType(engine::RigidbodyType2D::Kinematic);
    follow = camObject->AddComponent<CameraFollow>();
    follow->target = targetBody;
  }
};

TEST_F(CameraFollow2DTest, EasesTowardsTheFramedTarget) {
  for (int i = 0; i < 200; ++i) engine.RunFrame(0.02f);
  const engine::Rect area = follow->currentScreenArea;
  ASSERT_GT(area.height, 0);
  EXPECT_NEAR(cam->orthographicSize, area.height / 2, 0.05f);  // the damped size reached the frame
  const engine::Vec2 centre{area.x + area.width / 2, area.y + area.height / 2};
  // The orthographic size is half the view height, so size times aspect is half the width. The
  // camera's x does not go below that, which keeps the left edge of the view at or right of x = 0.
  EXPECT_NEAR(camBody->position().x, std::max(centre.x, cam->orthographicSize * cam->aspect()), 0.1f);
  EXPECT_NEAR(camBody->position().y, centre.y, 0.1f);
  EXPECT_GE(area.height, 2 * follow->orthoLimits.x * follow->targetArea.y);
}

TEST_F(CameraFollow2DTest, ViewLocksSnapBlendAndRelease) {
  // Without a target, only the locks steer the view.
  follow->target.Reset();
  follow->LockViewAtPosition({50, 50}, 8, 0.2f, -1, 0, 0);  // negative fade-in: snap
  EXPECT_EQ(cam->orthographicSize, 8);
  EXPECT_NEAR(camObject->transform().position().x, 50, 1e-4f);
  // 0.1 s in all, still inside the lock's 0.2 s.
  for (int i = 0; i < 5; ++i) engine.RunFrame(0.02f);
  EXPECT_NEAR(cam->orthographicSize, 8, 1e-3f);
  for (int i = 0; i < 20; ++i) engine.RunFrame(0.02f);  // past the lock's 0.2 s
  EXPECT_TRUE(follow->lockedViews.empty());
  // One frame covers 0.02 s of the 0.5 s fade-in, so the weight must lie strictly between 0 and 1.
  follow->LockViewAtPosition({0, 0}, 4, 1.0f, 0.5f, 0.5f, 1);
  engine.RunFrame(0.02f);
  ASSERT_EQ(follow->lockedViews.size(), 1u);
  EXPECT_GT(follow->lockedViews[0].weight, 0);
  EXPECT_LT(follow->lockedViews[0].weight, 1);  // still fading in
  follow->ClearAllViewLocks();
  EXPECT_TRUE(follow->lockedViews.empty());
}

}  // namespace
