/*
 * Rewrites the camera's position in every late update as the rest position plus the current shake.
 * A move by UpdateCameraDistance therefore lasts only if UpdateStartPosition stores it before the
 * next late update.
 */
#include "src/camera/camera_follow_3d.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/game/game_settings.h"

namespace trickshot {

void CameraFollow3D::UpdateCameraDistance(float cameraDistance) {
  const engine::Vec3 focus = GameSettings::CameraFocus().cameraPosition;
  transform().SetPosition(focus - transform().forward() * cameraDistance);
}

void CameraFollow3D::UpdateStartPosition() { startPosition = transform().position(); }

void CameraFollow3D::StartCameraShake(float power, float duration) { StartRoutine(CameraShake(power, duration)); }

engine::Routine CameraFollow3D::CameraShake(float power, float duration) {
  float remaining = duration;
  while (remaining > 0) {
    // The whole-number range leaves out its upper end, so each axis gets -1 or 0.
    const int a = engine::Random::Range(-1, 1);
    const int b = engine::Random::Range(-1, 1);
    shakeOffset = engine::Vec3(power * float(a), power * float(b), 0);
    const float dt = engine::Time::unscaledDeltaTime();
    power -= 0.1f * dt;
    remaining -= dt;
    co_await engine::NextFrame{};
  }
  // Without this the last random offset would stay on the camera.
  shakeOffset = engine::Vec3(0);
}

void CameraFollow3D::LateUpdate() { transform().SetPosition(startPosition + shakeOffset); }

}  // namespace trickshot
