// Camera: a perspective view of the scene. The world is left-handed (+Z forward); the camera looks
// along its object's +Z with +Y up. Viewport coordinates run 0..1 from the bottom-left corner of
// the camera's rect; screen coordinates are pixels of the render target, origin bottom left.
// For viewport and screen points, z is the distance in front of the camera along its forward axis.
#pragma once

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class RenderSystem;

// A half-line: origin and unit direction.
struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An infinite plane: the points p with dot(normal, p) + distance = 0.
struct Plane {
  Vec3 normal{0, 1, 0};  // unit length
  float distance = 0;
  // The plane with this normal through `point`.
  static Plane Through(const Vec3& normal, const Vec3& point) {
    const Vec3 n = glm::normalize(normal);
    return {n, -glm::dot(n, point)};
  }
  // Where `ray` meets the plane: true with `enter` the distance along the ray; false when the ray
  // runs parallel to it or points away from it.
  bool Raycast(const Ray& ray, float& enter) const {
    const float facing = glm::dot(ray.direction, normal);
    if (std::abs(facing) < 1e-6f) {
      enter = 0;
      return false;
    }
    enter = -(glm::dot(ray.origin, normal) + distance) / facing;
    return enter >= 0;
  }
};

// A rectangle by its bottom-left corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const Rect&) const = default;
};

enum class CameraClear { SolidColor, DepthOnly, Nothing };

class Camera : public Component {
  TRICKSHOT_TYPE(Camera)
 public:
  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;     // parallel projection (the 2D follow camera)
  float orthographicSize = 5;    // half the view's height in world units, when orthographic
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  uint32_t cullingMask = 0xffffffffu;  // bit n: draw layer n
  float depth = 0;                     // lower depths draw first
  // Drawn after the user interface (in depth order among such cameras), for effects that must
  // show in front of the screens, such as the victory confetti. Clear only depth (DepthOnly) with these.
  bool drawOverUI = false;
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  Rect rect{0, 0, 1, 1};               // the part of the target it draws to, in 0..1

  // The render target's size in pixels (set by the render system; 540x1170 until then).
  Vec2 targetSize() const { return targetSize_; }
  void SetTargetSize(const Vec2& size) { targetSize_ = size; }
  // The camera's own rectangle on the target, in pixels.
  Rect pixelRect() const;
  int pixelWidth() const { return int(pixelRect().width); }
  int pixelHeight() const { return int(pixelRect().height); }
  float aspect() const;

  // World to GL eye space (right-handed: the Z flip from our left-handed world happens here).
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  // --- conversions ---
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  // The ray from the near plane through a viewport point (z ignored).
  Ray ViewportPointToRay(const Vec3& viewport) const;
  // The ray from the near plane through a screen point in pixels (z ignored).
  Ray ScreenPointToRay(const Vec3& screen) const;

  // The first enabled camera tagged "MainCamera" in the current engine's scene, else null.
  static Camera* main();

  void Reflect(FieldVisitor& v) override;

 private:
  friend class RenderSystem;
  Vec2 targetSize_{540, 1170};
  RenderSystem* registeredWith_ = nullptr;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::CameraClear, "SolidColor", "DepthOnly", "Nothing")
