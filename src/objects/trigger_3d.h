// Trigger3D: a relay that turns the trigger callbacks of its node's collider into one event
// (enter, stay every step, exit), with the other collider and the relay itself.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace trickshot {

class Trigger3D : public engine::Behaviour {
  TRICKSHOT_TYPE(Trigger3D)
 public:
  enum class EventType : int { Enter = 0, Stay = 1, Exit = 2 };

  engine::Event<EventType, engine::Collider*, Trigger3D*> onTriggerEvent;

  // The node's collider, looked up when not yet known.
  engine::Collider* col();

  // Keeps the first collider of kind T on the node (adding one when there is none) and destroys
  // the others; makes it a convex trigger on the layer "Trigger".
  template <class T>
  T* EnsureCollider() {
    T* kept = nullptr;
    for (engine::Collider* c : sceneObject().GetComponents<engine::Collider>()) {
      if (T* wanted = dynamic_cast<T*>(c); wanted && !kept) kept = wanted;
      else sceneObject().scene().Destroy(c);
    }
    if (!kept) kept = sceneObject().AddComponent<T>();
    MakeConvexTrigger(*kept);
    if (const int layer = engine::Physics::NameToLayer("Trigger"); layer >= 0) sceneObject().SetLayer(layer);
    col_ = kept;
    return kept;
  }

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override { Raise(EventType::Enter, other); }
  void OnTriggerStay(engine::Collider& other) override { Raise(EventType::Stay, other); }
  void OnTriggerExit(engine::Collider& other) override { Raise(EventType::Exit, other); }

 private:
  static void MakeConvexTrigger(engine::Collider& collider);
  void Raise(EventType type, engine::Collider& other);
  engine::Handle<engine::Collider> col_;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::Trigger3D::EventType, "Enter", "Stay", "Exit")
