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
  EXPECT_NEAR(glm::dot(glm::normalize(offset), object->transform().forward()), 1, 1e-5f);
}

TEST(CameraFollow3DTest, ShakeStepsByZeroOrMinusPowerAndEndsAtRest) {
  engine::Engine engine;
  auto* object = engine::CreateObject("Main Camera");
  object->transform().SetPosition({1, 2, 3});
  auto* follow = object->AddComponent<CameraFollow3D>();
  follow->UpdateStartPosition();
  engine.RunFrame(0.02f);
  engine::Time::SetTimeScale(0.05f);  // slow motion must not stretch it
  follow->StartCameraShake(0.3f, 0.5f);
  bool sawMove = false;
  int shakenFrames = 0;
  for (int k = 1; k <= 40; ++k) {
    engine.RunFrame(0.02f);
    const float power = 0.3f - 0.1f * 0.02f * float(k);  // the power before this frame's decay
    engine::Vec3 d = object->transform().position() - follow->startPosition;
    for (float axis : {d.x, d.y}) EXPECT_TRUE(std::fabs(axis) < 1e-5f || std::fabs(axis + power) < 1e-4f) << k << ": " << axis;
    EXPECT_NEAR(d.z, 0, 1e-6f);
    if (d != engine::Vec3(0)) {
      sawMove = true;
      shakenFrames = k;
    }
  }
  EXPECT_LE(shakenFrames, 25);  // 0.5 s of real time at 50 frames a second
  EXPECT_TRUE(sawMove);
  EXPECT_EQ(follow->shakeOffset, engine::Vec3(0));
  EXPECT_EQ(object->transform().position(), engine::Vec3(1, 2, 3));
}

}  // namespace
