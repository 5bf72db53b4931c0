// RectTransform: the rectangle of a UI element inside its parent's rectangle. Anchors (min, max)
// are fractions of the parent rectangle; the pivot is a fraction of the element's own rectangle;
// the anchored position moves the pivot from its anchor point and the size delta grows the
// rectangle beyond the anchors' span. The UI system lays elements out every frame and writes the
// resulting local position into the object's Transform (rotation and scale stay the Transform's).
//
// Units are canvas units (pixels divided by the canvas scale factor), y up.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"

#include <array>

namespace engine {

enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Component {
  TRICKSHOT_TYPE(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // The element's rectangle relative to its pivot, from the last layout.
  const Rect& rect() const { return rect_; }
  // The parent's rectangle the last layout used.
  const Rect& parentRect() const { return parentRect_; }

  // Lower-left and upper-right corners relative to their anchors.
  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1) - pivot); }
  void SetOffsetMin(const Vec2& v);
  void SetOffsetMax(const Vec2& v);
  // Fills the parent: anchors 0..1, no offsets.
  void Stretch();
  // Sets the size along one axis keeping the anchors (as the size delta that gives it).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  // Places the pivot at `local` in the parent's space (the anchored position that gives it).
  void SetLocalPosition(const Vec3& local);

  // Computes rect() and the local position inside `parentRect`; the UI system calls it.
  void Layout(const Rect& parentRect);

  // From canvas units of this element to target pixels, from the last layout.
  const Mat4& pixelMatrix() const { return pixelMatrix_; }
  // The rectangle's corners in target pixels: lower left, upper left, upper right, lower right.
  std::array<Vec2, 4> GetScreenCorners() const;
  // The axis-aligned pixel rectangle around the corners.
  Rect ScreenRect() const;
  // The point in this element's local space under a target pixel (the element's plane).
  Vec2 ScreenToLocal(const Vec2& pixel) const;
  // True when the pixel lies inside the rectangle.
  bool ContainsScreenPoint(const Vec2& pixel) const;

  void Reflect(FieldVisitor& v) override;

 private:
  friend class UISystem;
  Rect rect_{-50, -50, 100, 100};
  Rect parentRect_{0, 0, 0, 0};
  Mat4 pixelMatrix_{1};
};

// A new active UI object under `parent` (which may be null) with a RectTransform.
SceneObject* CreateUIObject(std::string name, Transform* parent = nullptr);
// The RectTransform of an object, added when it has none.
RectTransform& RectOf(SceneObject& object);

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::RectAxis, "Horizontal", "Vertical")
