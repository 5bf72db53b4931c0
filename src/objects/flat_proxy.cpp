/*
 * Sweeps a flat trigger box along the path of a 3D mover. Follow builds the node with its box
 * disabled; each FixedUpdate projects the mover into the plane, stretches the box from the
 * previous point to the new one and keeps the new one for the next step. While the mover is
 * inactive or `following` returns false, the previous point is dropped, so resuming does not sweep
 * across the gap.
 */
#include "src/objects/flat_proxy.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/physics2d_system.h"

#include <cmath>

namespace trickshot {

using engine::Vec2;
using engine::Vec3;

FlatProxy* FlatProxy::Follow(engine::SceneObject& mover, const std::string& tag, int layer, float width,
                             std::function<bool()> following) {
  if (!engine::Physics2D::System()) return nullptr;
  engine::SceneObject* node = mover.scene().CreateObject(mover.name() + "FlatProxy", mover.transform().parent());
  node->SetTag(tag);
  node->SetLayer(layer);
  auto* body = node->AddComponent<engine::Rigidbody2D>();
  body->SetBodyType(engine::RigidbodyType2D::Kinematic);
  auto* proxy = node->AddComponent<FlatProxy>();
  proxy->mover = &mover;
  proxy->width = width;
  proxy->following = std::move(following);
  auto* box = node->AddComponent<engine::BoxCollider2D>();
  box->SetTrigger(true);
  box->SetEnabled(false);  // until the first step places it
  proxy->box_ = box;
  return proxy;
}

void FlatProxy::FixedUpdate() {
  engine::SceneObject* m = mover.get();
  if (!m) {
    engine::Destroy(&sceneObject());
    return;
  }
  engine::BoxCollider2D* box = box_.get();
  if (!box) return;
  if (!m->activeInHierarchy() || (following && !following())) {
    box->SetEnabled(false);
    hasLast_ = false;
    return;
  }
  const Vec3 at = engine::Physics2D::WorldToPlane(m->transform().position());
  const Vec2 now(at.x, at.y);
  const Vec2 from = hasLast_ ? last_ : now;
  const Vec2 travel = now - from;
  const float length = glm::length(travel);
  const float angle = length > 0 ? std::atan2(travel.y, travel.x) * engine::math::kRad2Deg : 0.0f;
  const Vec2 middle = (from + now) * 0.5f;
  transform().SetPositionAndRotation(engine::Physics2D::PlaneToWorld(Vec3(middle.x, middle.y, at.z)),
                                     engine::Physics2D::PlaneToWorld(engine::math::Euler(0, 0, angle)));
  // A step from (0, 0) to (3, 4) at width 0.2 gives a 5.2 x 0.2 box centred on (1.5, 2) and turned
  // about 53 degrees. The added width reaches half a width past both ends, and a mover at rest
  // gets a plain square.
  box->SetSize({length + width, width});
  box->SetEnabled(true);
  last_ = now;
  hasLast_ = true;
}

}  // namespace trickshot
