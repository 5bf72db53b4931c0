// CameraFollow3D: places a camera at the level's viewing distance from the focus point and adds a
// decaying random shake on request (on real time, so slow motion shakes at full speed).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace trickshot {

class CameraFollow3D : public engine::Behaviour {
  TRICKSHOT_TYPE(CameraFollow3D)
 public:
  engine::Vec3 startPosition{0};
  engine::Vec3 shakeOffset{0};

  // The camera at the focus point minus its forward times the distance; rotation unchanged.
  void UpdateCameraDistance(float cameraDistance);
  // The rest position := the current position.
  void UpdateStartPosition();
  // Shakes by {0, -power} on x and y each frame, the power falling by 0.1 a second, for `duration`.
  void StartCameraShake(float power, float duration);
  void LateUpdate() override;
  void Reflect(engine::FieldVisitor& v) override {
    v.Field("startPosition", startPosition);
  }

 private:
  engine::Routine CameraShake(float power, float duration);
};

}  // namespace trickshot
