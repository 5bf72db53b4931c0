/*
 * Swaps an intact prop for its loose pieces when a bullet, an impact or an explosion reaches it.
 * OnValueChanged must run first, since it finds the pivots and pieces that a break uses. Each
 * BreakIntoParts overload then calls SwitchObjectPivot to show the debris and FreeParts to release
 * the pieces; they differ in the push they hand over. FixedUpdate takes pieces that have fallen
 * out of the level off the watch list.
 */
#include "src/objects/destructible.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/characters/character.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/objects/watch_list.h"
#include "src/player/bullet.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"

namespace trickshot {

using engine::Vec3;

void Destructible::Reflect(engine::FieldVisitor& v) {
  v.Field("rb", rb);
  v.Field("debrisPivot", debrisPivot);
  v.Field("objectPivot", objectPivot);
  v.Field("parts", parts);
  v.Field("physicsSettingName", physicsSettingName);
  v.Field("minimumImpactForce", minimumImpactForce);
  v.Field("replayCtrl", replayCtrl);
}

void Destructible::OnValueChanged() {
  replayCtrl = GetComponent<ReplayController>();
  EnsureRigidbody();
  engine::Transform* object = transform().Find("ObjectPivot");
  engine::Transform* debris = transform().Find("DebrisObjectPivot");
  objectPivot = object ? &object->sceneObject() : nullptr;
  debrisPivot = debris ? &debris->sceneObject() : nullptr;
  // Rebuilt from empty, so repeated calls do not list a piece twice.
  parts.clear();
  if (debris)
    for (DestructiblePart* part : debris->sceneObject().GetComponentsInChildren<DestructiblePart>(true)) parts.push_back(part);
  // An empty name is replaced in the field itself, by the first preset there is.
  if (physicsSettingName.empty())
    if (std::vector<std::string> names = GameSettings::GetDynamicPhysicsSettingsNames(); !names.empty())
      physicsSettingName = names.front();
  const DynamicPhysicsSettings* preset = GameSettings::GetDynamicPhysicsSettings(physicsSettingName);
  // Without a preset the pieces get neither settings nor Init, but the pivots and parts are
  // already filled in.
  if (!preset) {
    engine::Log::Warning("Destructible {}: no physics preset named {}; the pieces keep theirs", sceneObject().name(),
                         physicsSettingName);
    return;
  }
  for (auto& h : parts)
    if (DestructiblePart* part = h.get()) {
      part->SetPhysicsSettings(*preset);
      part->Init();
    }
}

engine::Rigidbody* Destructible::EnsureRigidbody() {
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = sceneObject().AddComponent<engine::Rigidbody>();
  // Applied to a body that was already there too, so the intact prop stays put whatever that
  // body's earlier settings were.
  rb->SetKinematic(true);
  rb->SetUseGravity(false);
  return rb.get();
}

template <class Push>
void Destructible::FreeParts(Push push) {
  for (auto& h : parts) {
    DestructiblePart* part = h.get();
    if (!part) continue;
    engine::Rigidbody* body = part->EnsureRigidbody();
    part->EnableCollider();
    push(*body);
    WatchBody(body);
  }
}

void Destructible::BreakIntoParts(const Vec3& force) {
  // Set first: from here ImpactForce and OnTriggerEnter turn down further hits, even while the
  // pieces are still being freed.
  isDestroyed = true;
  SwitchObjectPivot();
  // Every piece receives the whole force, not a share of it.
  FreeParts([&](engine::Rigidbody& body) { body.AddForce(force, engine::ForceMode::Force); });
}

void Destructible::BreakIntoParts(const engine::Collider& bullet) {
  SwitchObjectPivot();
  // The pieces are watched here too (a break by force does the same): the bullet that broke
  // the prop dies with the break, and flying pieces that may still hit a target must keep the
  // level open.
  const Vec3 at = bullet.transform().position();
  FreeParts([&](engine::Rigidbody& body) { body.AddExplosionForce(kBulletBreakForce, at, kBulletBreakRadius); });
}

void Destructible::BreakIntoParts() {
  SwitchObjectPivot();
  FreeParts([](engine::Rigidbody&) {});
}

void Destructible::SwitchObjectPivot() {
  // Runs before FreeParts, so the debris pivot is active by the time its pieces are pushed.
  if (engine::SceneObject* object = objectPivot.get()) object->SetActive(false);
  if (engine::SceneObject* debris = debrisPivot.get()) debris->SetActive(true);
  if (!replayCtrl) replayCtrl = GetComponent<ReplayController>();
  if (ReplayController* recorder = replayCtrl.get()) {
    if (objectPivot) recorder->AddToggleGo(objectPivot.get(), false);
    if (debrisPivot) recorder->AddToggleGo(debrisPivot.get(), true);
  }
  SoundManager::PlaySound(SoundNames::DestructableHit);
}

void Destructible::SetDebrisLayer() {
  LayerManager* layers = LayerManager::Instance();
  if (!layers) return;
  for (auto& h : parts)
    if (DestructiblePart* part = h.get()) part->sceneObject().SetLayer(layers->dynamicLayer);
}

std::optional<Vec3> Destructible::ImpactForce(const engine::Collision& collision) const {
  const engine::SceneObject* other = collision.sceneObject;
  if (!other || isDestroyed) return std::nullopt;
  if (LayerManager* layers = LayerManager::Instance(); layers && other->layer() == layers->destructibleLayer)
    return std::nullopt;  // destructibles do not break each other
  // A living enemy bumping into the prop leaves it whole; its ragdoll does not.
  if (const Character* character = other->GetComponentInParent<Character>(true); character && !character->HasBeenHit())
    return std::nullopt;
  // The threshold applies before the cap. At the default 200, an impulse of length 4 gives 16 x 10
  // = 160 and is too soft; 5 gives 250 and breaks with 250; 10 gives 1000 and breaks with 500.
  const float strength = glm::dot(collision.impulse, collision.impulse) * kImpactForceScale;
  if (strength < minimumImpactForce) return std::nullopt;
  // With no contacts the result is a zero vector, not nothing, so the prop still breaks, only
  // without a push.
  const Vec3 normal = collision.contacts.empty() ? Vec3(0) : collision.contacts.front().normal;
  Vec3 force = normal * strength;
  if (const float length = glm::length(force); length > kMaxImpactForce) force *= kMaxImpactForce / length;
  return force;
}

void Destructible::OnTriggerEnter(engine::Collider& other) {
  if (ReplayManager::isPlayingReplay() || isDestroyed) return;
  LayerManager* layers = LayerManager::Instance();
  if (!layers || other.sceneObject().layer() != layers->bulletLayer) return;
  // The break comes before Kill because it reads the position from the bullet's collider.
  BreakIntoParts(other);
  if (Bullet* bullet = other.sceneObject().GetComponent<Bullet>()) bullet->Kill();
}

void Destructible::OnCollisionEnter(const engine::Collision& collision) {
  if (ReplayManager::isPlayingReplay()) return;
  if (std::optional<Vec3> force = ImpactForce(collision)) BreakIntoParts(*force);
}

void Destructible::FixedUpdate() {
  for (auto& h : parts) {
    DestructiblePart* part = h.get();
    // World height: a piece at y = -21 is unwatched, one at exactly -20 is not. The call repeats
    // each physics step while the piece stays below.
    if (part && part->transform().position().y < kFallenHeight) UnwatchBody(part->GetRigidbody());
  }
}

}  // namespace trickshot
