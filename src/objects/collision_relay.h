// CollisionRelay: forwards the contact and trigger callbacks of its object to subscribers, so a
// component elsewhere (the katana's hit detector) can act on contacts of colliders it does not
// sit beside. Trigger callbacks arrive as Enter whether they enter, stay or leave.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"

namespace trickshot {

class CollisionRelay : public engine::Behaviour {
  TRICKSHOT_TYPE(CollisionRelay)
 public:
  enum class EventType { Enter = 0, Stay = 1, Exit = 2 };

  engine::Event<const engine::Collision&, EventType> onCollisionEvent;
  engine::Event<engine::Collider&, EventType> onTriggerEvent;

  void OnCollisionEnter(const engine::Collision& c) override { onCollisionEvent(c, EventType::Enter); }
  void OnCollisionStay(const engine::Collision& c) override { onCollisionEvent(c, EventType::Stay); }
  void OnCollisionExit(const engine::Collision& c) override { onCollisionEvent(c, EventType::Exit); }
  void OnTriggerEnter(engine::Collider& other) override { onTriggerEvent(other, EventType::Enter); }
  void OnTriggerStay(engine::Collider& other) override { onTriggerEvent(other, EventType::Enter); }
  void OnTriggerExit(engine::Collider& other) override { onTriggerEvent(other, EventType::Enter); }
  void Reflect(engine::FieldVisitor&) override {}
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::CollisionRelay::EventType, "Enter", "Stay", "Exit")
