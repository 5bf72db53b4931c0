// KatanaColliders: the katana's hit detector. Its blade colliders (a trigger that finds
// characters and a solid box that meets props) are live while a swing lasts; each contact
// becomes a projectile hit of type Katana, each prop at most once per swing, along the cut.
#pragma once

#include "engine/core/component.h"
#include "src/objects/collision_relay.h"

#include <vector>

namespace trickshot {

class BaseObject;
class Katana;

class KatanaColliders : public engine::Behaviour {
  TRICKSHOT_TYPE(KatanaColliders)
 public:
  engine::Handle<engine::SceneObject> katanaTransform;  // the blade: its up axis gives the cut
  std::vector<engine::Handle<CollisionRelay>> relays;    // on the blade's collider objects
  std::vector<engine::Handle<BaseObject>> targetsHit;    // props hit in this swing
  int attackIndex = 0;                                   // 1: a swing from the left

  // A new swing: the hit list is cleared and the blade's colliders go live until it ends.
  void SwingKatana(int aAttackIdx);
  // The cut's direction for trigger contacts: the blade's up axis, flat.
  engine::Vec3 CutDirection() const;

  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Reflect(engine::FieldVisitor&) override {}

 private:
  void OnCollision(const engine::Collision& collision, CollisionRelay::EventType type);
  void OnTrigger(engine::Collider& other, CollisionRelay::EventType type);
  // The prop not hit yet in this swing (null when it was, or when there is none).
  BaseObject* NewTarget(BaseObject* prop);
  std::vector<std::pair<engine::SubscriptionId, engine::SubscriptionId>> subscriptions_;
  engine::Handle<Katana> katana_;
};

}  // namespace trickshot
