// EarClipper: fills a simple polygon of Vector2z points with triangles by cutting off one "ear"
// (a convex corner whose triangle holds no other corner) at a time. It takes either winding and
// always returns triangles of one facing: clockwise in x-z, which is a front face towards -z for
// a flat mesh of vertices (x, z, 0) and so towards the viewer of a flat shape.
#pragma once

#include "engine/core/math.h"
#include "src/meshes/vector2z.h"

#include <span>
#include <string>
#include <vector>

namespace trickshot {

// A triangle of the clipper's points with its bounding rectangle (kept for callers; the clipper
// itself does not use it).
struct EarClipTriangle {
  Vector2z a, b, c;
  Vector2z boundsMin, boundsMax;
};

class EarClipper {
 public:
  // Corner indices, three per triangle: n - 2 triangles for a simple outline of n points in either
  // winding (a corner on a straight line gives a triangle without area). Empty for fewer than
  // three points, a point that is not finite, an outline without area (fewer than three distinct
  // corners off one line) or one whose edges cross; `error`, when given, then says why.
  static std::vector<int> Triangulate(std::span<const Vector2z> points, std::string* error = nullptr);

  // (p1.x - p3.x)(p2.z - p3.z) - (p2.x - p3.x)(p1.z - p3.z): positive when p1, p2, p3 turn
  // counter-clockwise in x-z.
  static float Sign(const Vector2z& p1, const Vector2z& p2, const Vector2z& p3);
  // +1, -1 or 0.
  static int Sign(float n);
  // Whether P lies strictly inside the triangle A, B, C: a point on an edge's line is outside.
  static bool IntersectsTriangle2(const Vector2z& A, const Vector2z& B, const Vector2z& C, const Vector2z& P);
  // Whether P lies inside the triangle or on its edges.
  static bool IntersectsTriangle(const Vector2z& A, const Vector2z& B, const Vector2z& C, const Vector2z& P);
};

}  // namespace trickshot
