// Physics layers by name. PhysicsLayers (data asset "PhysicsLayers") names the layers and says
// which pairs never touch; LayerManager (data asset "LayerManager") resolves the thirteen layer
// numbers the game uses and builds its masks.
#pragma once

#include "src/foundation/asset_singleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trickshot {

class PhysicsLayers : public SingletonAsset<PhysicsLayers> {
  TRICKSHOT_TYPE(PhysicsLayers)
 public:
  struct Layer {
    std::string name;
    int index = 0;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("name", name);
      v.Field("index", index);
    }
  };
  struct IgnoredPair {
    std::string a, b;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("a", a);
      v.Field("b", b);
    }
  };
  std::vector<Layer> layers;
  std::vector<IgnoredPair> ignoredPairs;  // layer pairs that neither collide nor trigger

  // Applies the table to the running physics; safe to run twice.
  void Init() override { ApplyToPhysics(); }
  // Names the layers and sets the collision matrix of the current physics system (if any).
  void ApplyToPhysics() const;
  // The number of the named layer, or -1.
  int IndexOf(std::string_view name) const;
  void Reflect(engine::FieldVisitor& v) override {
    v.Field("layers", layers);
    v.Field("ignoredPairs", ignoredPairs);
  }
};

class LayerManager : public SingletonAsset<LayerManager> {
  TRICKSHOT_TYPE(LayerManager)
 public:
  int defaultLayer = 0;
  int bulletLayer = 0;
  int characterLayer = 0;
  int dynamicLayer = 0;
  int bombLayer = 0;
  int triggerLayer = 0;
  int groundLayer = 0;
  int noObjectCollision = 0;
  int cameraIgnoreLayer = 0;
  int characterPart = 0;
  int destructibleLayer = 0;
  int uiLayer = 0;
  int playerLayer = 0;

  // Fills the thirteen numbers from the layer names (the layer table is applied first).
  void Init() override;
  void Reflect(engine::FieldVisitor&) override {}

  // Whether bit `layer` of the mask is set.
  static bool ContainsLayer(uint32_t layerGroup, int layer);
  uint32_t KillTargetLayerCollision() const;
  uint32_t KillTargetLayerTrigger() const;
  uint32_t GunRayCastIgnoreLayers() const;
  uint32_t BulletRayCastIgnoreLayers() const;
  uint32_t RPGBoxCastIgnoreLayer() const;
  uint32_t CharacterLayerMask() const;
  uint32_t SlowMotionCameraIgnore() const;
  uint32_t MainCameraLayers() const;
};

}  // namespace trickshot
