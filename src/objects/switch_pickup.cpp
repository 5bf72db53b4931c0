/*
 * Sets up a flat token and runs its collection in two stages. Entry of a tagged collider starts
 * the flight towards the shot through MoveToTransform; the targets are acted on only in
 * MovementComplete, so the sound marks the touch and the effect comes later.
 */
#include "src/objects/switch_pickup.h"

#include "engine/core/scene_object.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/game/layer_manager.h"
#include "src/game/level_assets.h"
#include "src/meshes/shape_tool.h"
#include "src/objects/base_object.h"
#include "src/objects/proximity_trigger.h"
#include "src/replay/replay_manager.h"

namespace trickshot {

void SwitchPickup::Reflect(engine::FieldVisitor& v) {
  CollectibleControllerBase::Reflect(v);
  v.Field("targets", targets);
}

void SwitchPickup::EnsureComponents() {
  engine::SceneObject& self = sceneObject();
  if (!rb2d) rb2d = self.EnsureComponent<engine::Rigidbody2D>();
  rb2d->SetBodyType(engine::RigidbodyType2D::Kinematic);
  // The ShapeTool is ensured on each call, but the theme is set and the collider fetched only
  // while col is empty. The trigger flag and the layer below are applied again each time.
  if (ShapeTool* tool = self.EnsureComponent<ShapeTool>(); !col) {
    engine::MaterialPtr material;
    if (LevelAssets* assets = LevelAssets::Instance()) material = assets->shapeMaterial;
    tool->SetTheme(kFillColor, kOutlineColor, material, material, kOutlineThickness, false);
    col = tool->collider();
  }
  if (engine::Collider2D* c = col.get()) c->SetTrigger(true);
  if (LayerManager* layers = LayerManager::Instance()) self.SetLayer(layers->triggerLayer);
}

void SwitchPickup::OnTriggerEnter2D(engine::Collider2D& other) {
  // IsCollected keeps a second shot from taking a token that is already collected.
  if (ReplayManager::isPlayingReplay() || IsCollected() || !other.sceneObject().CompareTag(ProximityTrigger::kPlayerTag))
    return;
  engine::Rigidbody2D* shot = other.sceneObject().GetComponent<engine::Rigidbody2D>();
  // The flight needs a flat body to head for, so a tagged collider without one on its own node
  // leaves the token lying.
  if (!shot) return;
  SoundManager::PlaySound(SoundNames::ButtonToggle);
  MoveToTransform(shot);
}

void SwitchPickup::MovementComplete() {
  for (auto& h : targets)
    if (BaseObject* target = h.get()) target->OnActionFromButton();
}

}  // namespace trickshot
