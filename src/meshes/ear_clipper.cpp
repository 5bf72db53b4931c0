#include "src/meshes/ear_clipper.h"

#include "engine/physics2d/polygon2d.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

namespace {

float Cross(const Vector2z& u, const Vector2z& v) { return u.x * v.z - u.z * v.x; }
float SquaredLength(const Vector2z& v) { return v.x * v.x + v.z * v.z; }

// Twice the signed area, positive when the outline runs counter-clockwise in x-z.
float SignedArea2(std::span<const Vector2z> p) {
  float area2 = 0;
  for (size_t i = 0; i < p.size(); ++i) area2 += Cross(p[i], p[(i + 1) % p.size()]);
  return area2;
}

// The turn at b from a to c in degrees, signed by the side c lies on: negative at a reflex corner of
// a counter-clockwise outline. A straight or undefined corner (an edge without length) reads as 0.
float TurnAngle(const Vector2z& a, const Vector2z& b, const Vector2z& c) {
  const float ab = std::sqrt(SquaredLength(a - b));
  const float bc = std::sqrt(SquaredLength(b - c));
  if (!(ab > 0.0f) || !(bc > 0.0f)) return 0.0f;
  const float cosine = (SquaredLength(a - c) - ab * ab - bc * bc) / (2.0f * ab * bc);
  const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * engine::math::kRad2Deg;
  return EarClipper::Sign(a, b, c) >= 0.0f ? angle : -angle;
}

void Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
}

}  // namespace

float EarClipper::Sign(const Vector2z& p1, const Vector2z& p2, const Vector2z& p3) {
  return (p1.x - p3.x) * (p2.z - p3.z) - (p2.x - p3.x) * (p1.z - p3.z);
}

int EarClipper::Sign(float n) { return n > 0.0f ? 1 : (n < 0.0f ? -1 : 0); }

bool EarClipper::IntersectsTriangle2(const Vector2z& A, const Vector2z& B, const Vector2z& C, const Vector2z& P) {
  const int s1 = Sign(Cross(A - P, B - P));
  const int s2 = Sign(Cross(B - P, C - P));
  const int s3 = Sign(Cross(C - P, A - P));
  return s1 == s2 && s2 == s3;
}

bool EarClipper::IntersectsTriangle(const Vector2z& A, const Vector2z& B, const Vector2z& C, const Vector2z& P) {
  const float d1 = Sign(P, A, B), d2 = Sign(P, B, C), d3 = Sign(P, C, A);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

std::vector<int> EarClipper::Triangulate(std::span<const Vector2z> points, std::string* error) {
  const int n = int(points.size());
  if (n < 3) {
    Fail(error, "fewer than 3 points");
    return {};
  }
  // Points that are not finite, repeated or on one line, and crossing edges, are refused up front:
  // clipping would go on regardless and lay triangles over each other.
  std::vector<engine::Vec2> flat;
  flat.reserve(points.size());
  for (const Vector2z& p : points) flat.push_back(p.vector2());
  std::string why;
  if (!engine::CheckOutline(flat, why)) {
    Fail(error, why);
    return {};
  }
  const float area2 = SignedArea2(points);
  // Ears are cut from a counter-clockwise walk, so a clockwise outline is walked backwards.
  std::vector<int> ring(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ring[size_t(i)] = area2 > 0 ? i : n - 1 - i;
  std::vector<int> result;
  result.reserve(size_t(3 * (n - 2)));
  while (ring.size() >= 4) {
    const size_t m = ring.size();
    bool cut = false;
    for (size_t i = 0; i < m && !cut; ++i) {
      const int a = ring[i], b = ring[(i + 1) % m], c = ring[(i + 2) % m];
      const Vector2z &pa = points[size_t(a)], &pb = points[size_t(b)], &pc = points[size_t(c)];
      if (TurnAngle(pa, pb, pc) < 0.0f) continue;
      bool holdsCorner = false;
      for (int k : ring)
        if (k != a && k != b && k != c && IntersectsTriangle2(pa, pb, pc, points[size_t(k)])) {
          holdsCorner = true;
          break;
        }
      if (holdsCorner) continue;
      result.insert(result.end(), {a, b, c});
      ring.erase(ring.begin() + std::ptrdiff_t((i + 1) % m));
      cut = true;
    }
    // Every pass sees the same ring, so a pass without an ear would find none again.
    if (!cut) {
      Fail(error, "no corner can be cut off (the outline crosses itself)");
      return {};
    }
  }
  result.insert(result.end(), {ring[0], ring[1], ring[2]});
  std::reverse(result.begin(), result.end());
  return result;
}

}  // namespace trickshot
