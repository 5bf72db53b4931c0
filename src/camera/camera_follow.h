// CameraFollow: a 2D orthographic follow camera with timed view locks. It frames its target (and
// its alternative targets) in a part of the screen, eases towards that frame every physics step,
// and can be locked onto a target or a position for a while, blending in and out. Nothing in the
// game's own flow creates it; it serves flat-shape levels.
#pragma once

#include "engine/core/component.h"
#include "engine/physics2d/rigidbody2d.h"
#include "engine/render/camera.h"

#include <vector>

namespace trickshot {

class CameraFollow : public engine::Behaviour {
  TRICKSHOT_TYPE(CameraFollow)
 public:
  // A view lock: the camera pulled to a position (or a target) and a size for a while.
  struct LockedView {
    engine::Handle<engine::Rigidbody2D> target;  // when set, the position follows it
    engine::Vec2 position{0};
    float ortho = 5;
    float duration = 0;
    float fadeInDuration = 0;
    float fadeOutDuration = 0;
    int priority = 0;
    float time = 0;    // seconds since the lock began
    float weight = 0;  // 0..1: how much the lock pulls now
    bool boundToTarget = false;

    // Advances the lock by `dt`; false once it has faded out.
    bool Update(float dt);
    engine::Vec2 Position() const;
  };

  engine::Handle<engine::Rigidbody2D> target;
  std::vector<engine::Handle<engine::Rigidbody2D>> altTargets;
  float targetRadius = 3;
  engine::Vec2 center{0};
  engine::Vec2 targetArea{0.8f, 0.8f};  // fractions of the screen the targets should fill
  bool showGUI = true;
  float orthoDamp = 0.2f;
  float followDampX = 0.2f;
  float followDampY = 0.2f;
  float ceilingHeight = 400;
  std::vector<LockedView> lockedViews;
  engine::Vec2 orthoLimits{15, 15};  // smallest and largest orthographic size
  engine::Handle<engine::Camera> cam;
  engine::Handle<engine::Rigidbody2D> rb2d;
  engine::Vec2 shakeOffset{0};
  engine::Rect currentScreenArea{0, 0, 0, 0};

  // Takes the camera and the 2D body, and the limits and damping of the camera settings.
  void EnsureComponents();
  void Awake() override { EnsureComponents(); }
  void FixedUpdate() override;

  void LockViewOnTarget(float ortho, float duration, float fadeInDuration, float fadeOutDuration, int priority);
  void LockViewAtPosition(const engine::Vec2& position, float ortho, float duration, float fadeInDuration,
                          float fadeOutDuration, int priority);
  void ClearAllViewLocks() { lockedViews.clear(); }
  // The position and size with every locked view blended in, by priority.
  void GetBlendedPosAndOrtho(engine::Vec2& position, float& ortho) const;

  void Reflect(engine::FieldVisitor& v) override;

 private:
  float Aspect() const;
  void AddLock(LockedView view);
};

}  // namespace trickshot
