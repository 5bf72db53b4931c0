// FlatProxy: the stand-in of a 3D mover in the flat world, so flat triggers notice it. It lives on
// a node of its own beside the mover, with a kinematic flat body and a trigger box that covers the
// stretch the mover travelled in the last physics step: a fast shot cannot skip a trigger between
// two steps. The proxy follows while its mover is there and `following` says so (a shot that has
// stopped no longer reaches anything), and goes with the mover.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/rigidbody2d.h"

#include <functional>
#include <string>

namespace trickshot {

class FlatProxy : public engine::Behaviour {
  TRICKSHOT_TYPE(FlatProxy)
 public:
  // The width of a shot's stand-in, m.
  static constexpr float kShotWidth = 0.2f;

  engine::Handle<engine::SceneObject> mover;
  float width = kShotWidth;
  std::function<bool()> following;  // not saved: proxies are made at run time

  // A proxy of `mover`, named after it, beside it (same parent), tagged `tag`, on the flat layer
  // `layer`. Null without a flat physics system (nothing flat could see it).
  static FlatProxy* Follow(engine::SceneObject& mover, const std::string& tag, int layer, float width,
                           std::function<bool()> following);

  void FixedUpdate() override;
  void Reflect(engine::FieldVisitor&) override {}

 private:
  engine::Handle<engine::BoxCollider2D> box_;
  engine::Vec2 last_{0.0f};
  bool hasLast_ = false;
};

}  // namespace trickshot
