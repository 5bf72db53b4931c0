/*
 * Prepares a node's collider as a trigger and passes its callbacks on as one event, raised only
 * when someone listens.
 */
#include "src/objects/trigger_3d.h"

namespace trickshot {

engine::Collider* Trigger3D::col() {
  if (!col_) col_ = GetComponent<engine::Collider>();
  return col_.get();
}

void Trigger3D::MakeConvexTrigger(engine::Collider& collider) {
  // Only mesh colliders need this; it comes before the trigger flag is set.
  if (auto* mesh = dynamic_cast<engine::MeshCollider*>(&collider)) mesh->SetConvex(true);
  collider.SetTrigger(true);
}

void Trigger3D::Awake() {
  if (engine::Collider* c = col()) MakeConvexTrigger(*c);
}

void Trigger3D::Raise(EventType type, engine::Collider& other) {
  if (onTriggerEvent.Count() > 0) onTriggerEvent(type, &other, this);
}

}  // namespace trickshot
