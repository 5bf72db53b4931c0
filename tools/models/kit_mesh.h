// KitMesh: the generator's low-poly mesh under construction, in the engine's convention
// (left-handed, +Y up, +Z forward; a front face (a, b, c) has (b - a) x (c - a) pointing out).
// Every face gets its own vertices, so lighting shows each facet; colours are per face.
#pragma once

#include "engine/core/math.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot::models {

using engine::Color;
using engine::Mat4;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

// Colour of face `segment` (around) on band `band` (along a profile), for lathes and rings.
using BandColor = std::function<Color(int band, int segment)>;

struct KitMesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;
  std::vector<uint32_t> indices;

  // A convex planar polygon (corners in order either way round); it is turned to face `outward`.
  void Face(std::vector<Vec3> corners, const Color& color, const Vec3& outward);
  // A box between two corners; `bevel` chamfers every edge (0: sharp).
  void Box(const Vec3& lo, const Vec3& hi, const Color& color, float bevel = 0);
  // A box with its own colour on the top face (floors, tiles, pads).
  void BoxTopColor(const Vec3& lo, const Vec3& hi, const Color& side, const Color& top, float bevel = 0);
  // A convex outline in XY extruded from z0 to z1, its front and back edges chamfered by `bevel`.
  void Prism(const std::vector<Vec2>& outline, float z0, float z1, const Color& color, float bevel = 0,
             const Color* capColor = nullptr);
  // A solid of revolution about +Y: profile points (radius, y) from bottom to top.
  void Lathe(const std::vector<Vec2>& profile, int segments, const BandColor& color, const Vec3& base = Vec3(0),
             float startAngleDegrees = 0);
  // An upright cylinder standing on `base`, with chamfered rims.
  void Cylinder(const Vec3& base, float radius, float height, int segments, const Color& color, float bevel = 0);
  // A low-poly sphere.
  void Sphere(const Vec3& center, float radius, int segments, int rings, const Color& color);
  // Appends another mesh placed by `m` (rotation, translation, scale).
  void Append(const KitMesh& other, const Mat4& m = Mat4(1));
  // Moves every vertex.
  void Translate(const Vec3& delta);
  // Repaints every vertex.
  void Paint(const Color& color);

  bool empty() const { return indices.empty(); }
  void Bounds(Vec3& lo, Vec3& hi) const;
  Vec3 Center() const;
};

// Rotation and translation as a matrix: the part is turned by `euler` (degrees) and then moved.
Mat4 Place(const Vec3& position, const Vec3& eulerDegrees = Vec3(0), const Vec3& scale = Vec3(1));

// A colour shaded by `factor` (1 unchanged, < 1 darker).
Color Shade(const Color& c, float factor);
// "#RRGGBB" as a colour (for palettes written as hex).
Color Hex(const char* rgb);

}  // namespace trickshot::models
