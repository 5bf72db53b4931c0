// CollectibleControllerBase: a flat pick-up on the floor that, once collected, flies into what
// collected it: a flat body (in this game the flat stand-in of a shot, FlatProxy). Its collider
// switches off, its body becomes kinematic, and over `duration` seconds it travels from where it
// was, drifting on with the speed it had (damped every frame), into its target; on arrival the
// concrete pick-up does its part (MovementComplete) and the pick-up is destroyed.
#pragma once

#include "engine/core/math.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/rigidbody2d.h"
#include "src/foundation/small_components.h"

namespace trickshot {

class CollectibleControllerBase : public CommonBehaviour {
 public:
  engine::Handle<engine::Rigidbody2D> rb2d;
  engine::Handle<engine::Collider2D> col;
  float duration = 0.2f;           // s the flight into the target takes
  float velocityDampening = 0.2f;  // the drift speed is multiplied by this every frame
  engine::Handle<engine::Rigidbody2D> target;
  engine::Vec2 startPos{0.0f};
  engine::Vec2 travel{0.0f};
  engine::Vec2 vel{0.0f};
  float t = 0;

  void Reflect(engine::FieldVisitor& v) override;

  void Awake() override { EnsureComponents(); }
  // The body and the collider, looked up on the node when not yet known.
  virtual void EnsureComponents();
  // Starts the flight into `otherRb2d`.
  virtual void MoveToTransform(engine::Rigidbody2D* otherRb2d);
  void Update() override;
  // One frame of the flight; on arrival MovementComplete, then the pick-up's node is destroyed.
  virtual void UpdateMovement();
  // What the pick-up does once it has arrived.
  virtual void MovementComplete() = 0;
  bool IsCollected() const { return static_cast<bool>(target); }
};

}  // namespace trickshot
