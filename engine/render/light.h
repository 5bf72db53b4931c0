// Light: the scene's directional light (the first enabled one is used). It shines along its
// object's +Z. Ambient light and the shadow quality are render-system settings.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class RenderSystem;

class Light : public Component {
  TRICKSHOT_TYPE(Light)
 public:
  ~Light() override;
  void OnEnable() override;
  void OnDisable() override;

  Color color = Color::White();
  float intensity = 1;
  bool shadows = true;         // casts a shadow map (when the shadow quality allows)
  float shadowStrength = 0.6f;  // 0: shadows invisible, 1: only ambient light in shadow

  void Reflect(FieldVisitor& v) override;

 private:
  friend class RenderSystem;
  RenderSystem* registeredWith_ = nullptr;
};

}  // namespace engine
