/*
 * Enrols the light with its scene's RenderSystem while enabled; registeredWith_, which this code
 * only reads, tells OnDisable and the destructor whether there is a system to unregister from.
 */
#include "engine/render/light.h"

#include "engine/core/scene_object.h"
#include "engine/render/render_system.h"

namespace engine {

Light::~Light() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}

void Light::OnEnable() {
  if (RenderSystem* rs = RenderSystem::For(sceneObject().scene())) rs->Register(*this);
}

void Light::OnDisable() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}

void Light::Reflect(FieldVisitor& v) {
  v.Field("color", color);
  v.Field("intensity", intensity);
  v.Field("shadows", shadows);
  v.Field("shadowStrength", shadowStrength);
}

}  // namespace engine
