/*
 * Registers canvases with their scene's UISystem while enabled, picks the camera they draw
 * through, and computes scale and group interactivity. Enabling registers; disabling or
 * destruction unregisters through the stored pointer. The hierarchy queries walk parent transforms
 * on each call, with no cached result to refresh after reparenting.
 */
#include "engine/ui/canvas.h"

#include "engine/core/scene_object.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool IsLive(const Component& c) { return c.enabled() && c.sceneObject().activeInHierarchy() && !c.IsDestroyed(); }

Canvas::~Canvas() {
  // Uses the stored pointer, so teardown needs no scene lookup.
  if (registeredWith_) registeredWith_->Unregister(*this);
}

void Canvas::OnEnable() {
  if (UISystem* ui = UISystem::For(sceneObject().scene())) ui->Register(*this);
}

void Canvas::OnDisable() {
  if (registeredWith_) registeredWith_->Unregister(*this);
}

void Canvas::SetCamera(Camera* camera) {
  worldCamera = camera;
  renderMode = camera ? CanvasRenderMode::ScreenSpaceCamera : CanvasRenderMode::ScreenSpaceOverlay;
}

bool Canvas::isRootCanvas() const {
  // Starts at the parent, so the canvas does not find itself.
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->sceneObject().GetComponent<Canvas>()) return false;
  return true;
}

Camera* Canvas::drawCamera() const {
  if (renderMode != CanvasRenderMode::ScreenSpaceCamera) return nullptr;
  Camera* c = worldCamera.get();
  // A disabled, inactive or destroyed camera gives null, just like overlay mode.
  return c && IsLive(*c) ? c : nullptr;
}

void Canvas::Reflect(FieldVisitor& v) {
  v.Field("renderMode", renderMode);
  v.Field("worldCamera", worldCamera);
  v.Field("planeDistance", planeDistance);
  v.Field("sortingOrder", sortingOrder);
  v.Field("overrideSorting", overrideSorting);
}

float CanvasScaler::ComputeScale(const Vec2& pixels) const {
  if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return std::max(scaleFactor, 1e-4f);
  // Non-positive sizes have no usable logarithm, so they fall back to one pixel per unit.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || pixels.x <= 0 || pixels.y <= 0) return 1;
  // Blend in log space, so matching halfway between a 2x wider and a 2x taller screen gives 1.
  const float w = std::log2(pixels.x / referenceResolution.x);
  const float h = std::log2(pixels.y / referenceResolution.y);
  // With reference 1080x1920 and a 2160x1920 canvas, w is 1 and h is 0: match 0 gives 2, match 1
  // gives 1, and 0.5 gives about 1.41.
  return std::exp2(w + (h - w) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

void CanvasScaler::Reflect(FieldVisitor& v) {
  v.Field("uiScaleMode", uiScaleMode);
  v.Field("scaleFactor", scaleFactor);
  v.Field("referenceResolution", referenceResolution);
  v.Field("matchWidthOrHeight", matchWidthOrHeight);
}

void CanvasGroup::Reflect(FieldVisitor& v) {
  v.Field("alpha", alpha);
  v.Field("interactable", interactable);
  v.Field("blocksRaycasts", blocksRaycasts);
  v.Field("ignoreParentGroups", ignoreParentGroups);
}

bool GroupsAllowInteraction(const SceneObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    const CanvasGroup* g = t->sceneObject().GetComponent<CanvasGroup>();
    if (!g) continue;
    // Tested before ignoreParentGroups: a group that ignores its parents can still block with its
    // own flag.
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

}  // namespace engine
