/*
 * Turns the table of named layers into collision rules for the 3D and flat physics, and into the
 * layer numbers and bit masks the game uses. PhysicsLayers pushes names and ignored pairs to
 * whichever physics systems exist; LayerManager::Init looks its numbers up in the same table. Init
 * must run before the masks built from those numbers are read, because until then each number is
 * 0.
 */
#include "src/game/layer_manager.h"

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"

namespace trickshot {

namespace {
// A shift by a negative count or by 32 and more is undefined, so such layers give an empty mask:
// Bit(8) is 256, Bit(-1) is 0.
uint32_t Bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
}  // namespace

// Exact, case-sensitive match; with duplicate names the first entry wins. The index is returned as
// stored, without a range check.
int PhysicsLayers::IndexOf(std::string_view name) const {
  for (const Layer& layer : layers)
    if (layer.name == name) return layer.index;
  return -1;
}

namespace {

// Names the layers and sets the matrix of one physics facade (3D or flat).
template <class Facade>
void ApplyTable(const PhysicsLayers& table, bool warn) {
  for (const PhysicsLayers::Layer& layer : table.layers) {
    if (layer.index < 0 || layer.index > 31) {
      if (warn) engine::Log::Warning("PhysicsLayers: layer {} has index {} outside 0..31", layer.name, layer.index);
      continue;
    }
    Facade::SetLayerName(layer.index, layer.name);
  }
  // Clears every pair first, a layer with itself included, so a rerun drops pairs no longer in the
  // table.
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b) Facade::IgnoreLayerCollision(a, b, false);
  for (const PhysicsLayers::IgnoredPair& pair : table.ignoredPairs) {
    int a = table.IndexOf(pair.a);
    int b = table.IndexOf(pair.b);
    if (a < 0 || b < 0) {
      if (warn) engine::Log::Warning("PhysicsLayers: unknown layer in the pair {} / {}", pair.a, pair.b);
      continue;
    }
    Facade::IgnoreLayerCollision(a, b, true);
  }
}

}  // namespace

void PhysicsLayers::ApplyToPhysics() const {
  // Both worlds read one table, so the flat pass warns only when there is no 3D pass to do it.
  const bool solid = engine::Physics::System() != nullptr;
  if (solid) ApplyTable<engine::Physics>(*this, true);
  // The flat world shares the layer names and the matrix.
  if (engine::Physics2D::System()) ApplyTable<engine::Physics2D>(*this, !solid);
}

void LayerManager::Init() {
  PhysicsLayers* table = PhysicsLayers::Instance();
  auto layer = [table](const char* name) {
    int n = table ? table->IndexOf(name) : -1;
    // A missing name falls back to 0, itself a valid layer, so masks using it get bit 0.
    if (n < 0) {
      engine::Log::Warning("LayerManager: no layer named {}", name);
      return 0;
    }
    return n;
  };
  defaultLayer = layer("Default");
  bulletLayer = layer("Bullet");
  characterLayer = layer("Character");
  dynamicLayer = layer("Dynamic");
  bombLayer = layer("Bomb");
  triggerLayer = layer("Trigger");
  groundLayer = layer("Ground");
  noObjectCollision = layer("NoObjectCollision");
  cameraIgnoreLayer = layer("CameraIgnore");
  characterPart = layer("CharacterPart");
  destructibleLayer = layer("Destructible");
  uiLayer = layer("UI");
  playerLayer = layer("Player");
}

bool LayerManager::ContainsLayer(uint32_t layerGroup, int layer) { return (layerGroup & Bit(layer)) != 0; }
uint32_t LayerManager::KillTargetLayerCollision() const {
  return Bit(characterLayer) | Bit(dynamicLayer) | Bit(bombLayer);
}
uint32_t LayerManager::KillTargetLayerTrigger() const { return Bit(bulletLayer) | Bit(dynamicLayer); }
uint32_t LayerManager::GunRayCastIgnoreLayers() const {
  return Bit(characterLayer) | Bit(characterPart) | Bit(dynamicLayer) | Bit(bulletLayer) | Bit(bombLayer) |
         Bit(triggerLayer) | Bit(destructibleLayer);
}
uint32_t LayerManager::BulletRayCastIgnoreLayers() const {
  return Bit(defaultLayer) | Bit(bulletLayer) | Bit(triggerLayer);
}
uint32_t LayerManager::RPGBoxCastIgnoreLayer() const { return Bit(bulletLayer) | Bit(triggerLayer); }
// Asks the table on each call, so it works before Init, and a missing layer gives 0 rather than
// bit 0.
uint32_t LayerManager::CharacterLayerMask() const {
  PhysicsLayers* table = PhysicsLayers::Instance();
  return Bit(table ? table->IndexOf("Character") : -1);
}
// Every bit except one: layer 3 would give 0xFFFFFFF7.
uint32_t LayerManager::SlowMotionCameraIgnore() const { return ~Bit(cameraIgnoreLayer); }
// Of the thirteen numbers only playerLayer is left out.
uint32_t LayerManager::MainCameraLayers() const {
  return Bit(dynamicLayer) | Bit(defaultLayer) | Bit(characterLayer) | Bit(bulletLayer) | Bit(bombLayer) |
         Bit(triggerLayer) | Bit(groundLayer) | Bit(noObjectCollision) | Bit(characterPart) |
         Bit(destructibleLayer) | Bit(uiLayer) | Bit(cameraIgnoreLayer);
}

}  // namespace trickshot
