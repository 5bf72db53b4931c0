// Vector2z: a point of the horizontal x-z plane, the triangulator's point type. Its second
// coordinate is called z (and y, for code that thinks of the plane as flat 2D).
#pragma once

#include "engine/core/math.h"

namespace trickshot {

struct Vector2z {
  float x = 0;
  float z = 0;

  constexpr Vector2z() = default;
  constexpr Vector2z(float x_, float z_) : x(x_), z(z_) {}
  // From a flat point: (x, y) becomes (x, z).
  explicit constexpr Vector2z(const engine::Vec2& v) : x(v.x), z(v.y) {}
  // From a 3D point: its x and z.
  explicit constexpr Vector2z(const engine::Vec3& v) : x(v.x), z(v.z) {}

  static constexpr Vector2z zero() { return {}; }

  // The second coordinate by its flat name.
  constexpr float y() const { return z; }
  constexpr void SetY(float v) { z = v; }
  // (x, z) as a flat point.
  constexpr engine::Vec2 vector2() const { return {x, z}; }
  constexpr void SetVector2(const engine::Vec2& v) {
    x = v.x;
    z = v.y;
  }
  // (x, 0, z).
  constexpr engine::Vec3 vector3() const { return {x, 0, z}; }
  constexpr void SetVector3(const engine::Vec3& v) {
    x = v.x;
    z = v.z;
  }

  // Component by component.
  friend constexpr Vector2z operator+(const Vector2z& a, const Vector2z& b) { return {a.x + b.x, a.z + b.z}; }
  friend constexpr Vector2z operator-(const Vector2z& a, const Vector2z& b) { return {a.x - b.x, a.z - b.z}; }
  friend constexpr Vector2z operator*(const Vector2z& a, const Vector2z& b) { return {a.x * b.x, a.z * b.z}; }
  friend constexpr Vector2z operator/(const Vector2z& a, const Vector2z& b) { return {a.x / b.x, a.z / b.z}; }
  friend constexpr bool operator==(const Vector2z&, const Vector2z&) = default;

  // From a to b, t clamped to 0..1.
  static Vector2z Lerp(const Vector2z& a, const Vector2z& b, float t) {
    const float u = engine::math::Clamp01(t);
    return {a.x + (b.x - a.x) * u, a.z + (b.z - a.z) * u};
  }
};

}  // namespace trickshot
