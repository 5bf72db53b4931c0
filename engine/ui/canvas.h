// The canvas and its helpers. A Canvas is the root of a UI tree: it covers the screen (overlay
// mode) or a camera's rectangle (camera mode, drawn on a plane `planeDistance` in front of that
// camera, after the scene and depth-tested against it). Its CanvasScaler decides how many pixels a
// canvas unit is. A nested Canvas with overrideSorting draws as its own layer ordered by
// sortingOrder; otherwise it is part of its parent's drawing. CanvasGroup fades and locks a
// subtree; RectMask clips its subtree to its rectangle; SafeAreaFitter keeps a frame inside the
// device's safe area.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"

namespace engine {

class UISystem;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Behaviour {
  TRICKSHOT_TYPE(Canvas)
 public:
  ~Canvas() override;
  void OnEnable() override;
  void OnDisable() override;

  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  Handle<Camera> worldCamera;  // camera mode: the camera to draw through (none: overlay)
  float planeDistance = 1;     // camera mode: world units in front of the camera
  int sortingOrder = 0;        // higher draws later (on top); overlay canvases draw after camera ones
  bool overrideSorting = false;  // nested canvases: draw as an own layer with sortingOrder

  // Camera mode through `camera`, or overlay mode with none.
  void SetCamera(Camera* camera);
  // Pixels per canvas unit, from the last layout.
  float scaleFactor() const { return scaleFactor_; }
  // The canvas size in canvas units, from the last layout.
  Vec2 size() const { return size_; }
  // True when no Canvas lies above this one.
  bool isRootCanvas() const;
  // The camera this canvas draws through, or null in overlay mode (or without a camera).
  Camera* drawCamera() const;

  void Reflect(FieldVisitor& v) override;

 private:
  friend class UISystem;
  UISystem* registeredWith_ = nullptr;
  float scaleFactor_ = 1;
  Vec2 size_{0};
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
  TRICKSHOT_TYPE(CanvasScaler)
 public:
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;                  // constant pixel size: pixels per unit
  Vec2 referenceResolution{1080, 1920};   // scale with screen size: the design resolution
  float matchWidthOrHeight = 0;           // 0: match width, 1: match height, between: a log blend

  // Pixels per canvas unit for a canvas of `pixels`.
  float ComputeScale(const Vec2& pixels) const;

  void Reflect(FieldVisitor& v) override;
};

class CanvasGroup : public Component {
  TRICKSHOT_TYPE(CanvasGroup)
 public:
  float alpha = 1;             // multiplies the alpha of everything below
  bool interactable = true;    // false: controls below ignore input
  bool blocksRaycasts = true;  // false: nothing below is hit by the pointer
  bool ignoreParentGroups = false;

  float GetAlpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }
  void Reflect(FieldVisitor& v) override;
};

// Clips the drawing and the pointer hits of its subtree to its rectangle (axis-aligned on screen).
class RectMask : public Component {
  TRICKSHOT_TYPE(RectMask)
 public:
  void Reflect(FieldVisitor&) override {}
};

// Fits its RectTransform to the device's safe area (notches, rounded corners) each layout.
class SafeAreaFitter : public Component {
  TRICKSHOT_TYPE(SafeAreaFitter)
 public:
  void Reflect(FieldVisitor&) override {}
};

// True when `c` is enabled and its object active in the hierarchy.
bool IsLive(const Component& c);

// The effective interactable flag for an object: false when a CanvasGroup above (up to one that
// ignores its parents) is not interactable.
bool GroupsAllowInteraction(const SceneObject& object);

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::CanvasRenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera")
TRICKSHOT_ENUM_NAMES(engine::CanvasScaleMode, "ConstantPixelSize", "ScaleWithScreenSize")
