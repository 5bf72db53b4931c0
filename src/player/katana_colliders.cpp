/*
 * Turns contacts of the katana's blade into projectile hits. Awake subscribes to a relay on the
 * colliders' objects, and SwingKatana clears the hit list and activates this object. While it is
 * active, OnCollision and OnTrigger pass what they meet through NewTarget, whose shared list
 * limits a prop to one hit per swing. FixedUpdate switches the object off again once the Katana no
 * longer reports a swing, so that Katana must be started first.
 */
#include "src/player/katana_colliders.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "src/objects/base_object.h"
#include "src/player/katana.h"
#include "src/replay/replay_manager.h"

#include <algorithm>

namespace trickshot {

using engine::Vec3;

void KatanaColliders::Awake() {
  katana_ = GetComponentInParent<Katana>(true);
  // The blade's colliders report contacts on their own objects: a relay on each forwards them here.
  for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) {
    CollisionRelay* relay = c->sceneObject().EnsureComponent<CollisionRelay>();
    // Several colliders on one object share a relay; a second subscription would report its
    // contacts twice.
    if (std::any_of(relays.begin(), relays.end(), [&](auto& h) { return h.get() == relay; })) continue;
    relays.push_back(relay);
    subscriptions_.emplace_back(
        relay->onCollisionEvent.Subscribe([this](const engine::Collision& hit, CollisionRelay::EventType t) { OnCollision(hit, t); }),
        relay->onTriggerEvent.Subscribe([this](engine::Collider& o, CollisionRelay::EventType t) { OnTrigger(o, t); }));
  }
}

void KatanaColliders::OnDestroy() {
  // Awake appends a relay and its pair of subscription ids together, so the same index is used for
  // both lists.
  for (size_t i = 0; i < relays.size() && i < subscriptions_.size(); ++i)
    if (CollisionRelay* relay = relays[i].get()) {
      relay->onCollisionEvent.Unsubscribe(subscriptions_[i].first);
      relay->onTriggerEvent.Unsubscribe(subscriptions_[i].second);
    }
  subscriptions_.clear();
}

void KatanaColliders::SwingKatana(int aAttackIdx) {
  targetsHit.clear();
  attackIndex = aAttackIdx;
  if (!katana_) katana_ = GetComponentInParent<Katana>(true);
  sceneObject().SetActive(true);
}

void KatanaColliders::FixedUpdate() {
  // The blade cuts only while the swing lasts.
  if (!katana_ || !katana_->IsSwinging()) sceneObject().SetActive(false);
}

BaseObject* KatanaColliders::NewTarget(BaseObject* prop) {
  if (!prop || prop->objectType == ObjectType::Player) return nullptr;
  // A prop that is accepted is also recorded here, so callers must do their own filtering before
  // they ask.
  if (std::any_of(targetsHit.begin(), targetsHit.end(), [&](auto& h) { return h.get() == prop; })) return nullptr;
  targetsHit.push_back(prop);
  return prop;
}

Vec3 KatanaColliders::CutDirection() const {
  const engine::SceneObject* blade = katanaTransform.get();
  Vec3 d = blade ? blade->transform().up() : transform().up();
  // Index 1 cuts along the blade's up axis, other indices the opposite way. Dropping y afterwards
  // leaves a tilted blade with a vector shorter than 1.
  if (attackIndex != 1) d = -d;
  d.y = 0;
  return d;
}

void KatanaColliders::OnCollision(const engine::Collision& collision, CollisionRelay::EventType type) {
  if (type != CollisionRelay::EventType::Enter || ReplayManager::isPlayingReplay() || !collision.collider) return;
  BaseObject* prop = NewTarget(collision.collider->GetComponentInParent<BaseObject>());
  if (!prop) return;
  Vec3 direction = transform().up();
  if (attackIndex != 1) direction = -direction;
  const engine::ContactPoint contact = collision.GetContact(0);
  prop->HitByBullet(contact.point, -contact.normal, direction, BulletType::Katana);
}

void KatanaColliders::OnTrigger(engine::Collider& other, CollisionRelay::EventType type) {
  if (type != CollisionRelay::EventType::Enter || ReplayManager::isPlayingReplay()) return;
  BaseObject* found = other.GetComponentInParent<BaseObject>();
  // Tested before NewTarget, so a prop that is merely touched by the trigger is not recorded and
  // can still be hit by a solid contact.
  if (!found || found->objectType != ObjectType::Character) return;
  BaseObject* prop = NewTarget(found);
  if (!prop) return;
  const Vec3 d = CutDirection();
  // A trigger overlap carries no contact point or normal, so the other object's position and the
  // cut direction stand in for them.
  prop->HitByBullet(other.transform().position(), d, d, BulletType::Katana);
}

}  // namespace trickshot
