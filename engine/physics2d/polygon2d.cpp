/*
 * Turns a flat outline into convex pieces that Box2D can take. Prepare cleans the points, rejects
 * unusable outlines and leaves the corners counter-clockwise, the winding that the convexity, ear
 * and merge tests depend on. DecomposeOutline then returns a small convex outline whole, or cuts
 * it into triangles and joins neighbours back together while they stay convex. Until the last step
 * pieces are lists of indices into the cleaned corners, so a shared edge is found by comparing
 * integers, not positions. CheckOutline stops after Prepare.
 */
#include "engine/physics2d/polygon2d.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Box2D welds corners closer than half its linear slop (2.5 mm); ours is a little wider so a
// piece we hand over never collapses inside Box2D.
constexpr float kWeldDistance = 0.003f;  // m
constexpr float kMinPieceArea2 = 1e-5f;  // m^2 x 2: smaller slivers add nothing and trip Box2D

float Cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }
float Turn(const Vec2& a, const Vec2& b, const Vec2& c) { return Cross(b - a, c - b); }

// Whether the turn at b is a straight line (relative to the edge lengths).
bool Straight(const Vec2& a, const Vec2& b, const Vec2& c) {
  // The cross product is divided, in effect, by both edge lengths, so the limit is on the sine of
  // the turn whatever the scale. A zero-length edge or a spike that doubles straight back also
  // counts as straight.
  return std::fabs(Turn(a, b, c)) <= 1e-6f * glm::length(b - a) * glm::length(c - b);
}

// Drops repeated corners and corners on a straight line, wrapping around.
std::vector<Vec2> Clean(std::span<const Vec2> in) {
  std::vector<Vec2> pts;
  for (const Vec2& p : in)
    if (pts.empty() || glm::length(p - pts.back()) > kWeldDistance) pts.push_back(p);
  while (pts.size() > 1 && glm::length(pts.front() - pts.back()) <= kWeldDistance) pts.pop_back();
  // Removing a corner changes its neighbours' turns, and the erase makes the loop skip the corner
  // that slides into its place, so passes repeat until one removes nothing.
  bool changed = true;
  while (changed && pts.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
      const size_t n = pts.size();
      if (Straight(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n])) {
        pts.erase(pts.begin() + std::ptrdiff_t(i));
        changed = true;
      }
    }
  }
  return pts;
}

bool SegmentsTouch(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
  auto side = [](const Vec2& p, const Vec2& q, const Vec2& r) { return Cross(q - p, r - p); };
  auto within = [](const Vec2& p, const Vec2& q, const Vec2& r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  // Each sign tells which side of one segment an end of the other lies on; opposite signs on both
  // segments mean a true crossing.
  const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // A zero means an end lies on the other's line, where the box test decides whether it is within
  // the segment. This also catches collinear overlaps.
  return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) || (d3 == 0 && within(a, b, c)) ||
         (d4 == 0 && within(a, b, d));
}

bool CrossesItself(const std::vector<Vec2>& p) {
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
      if (SegmentsTouch(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
    }
  return false;
}

bool StrictlyConvex(const std::vector<Vec2>& p) {
  const size_t n = p.size();
  // Checks turns alone, which proves convexity for a counter-clockwise outline that winds round
  // once; a five-pointed star would pass too. The negated comparison also refuses NaN.
  for (size_t i = 0; i < n; ++i)
    if (!(Turn(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) > 0.0f)) return false;
  return true;
}

bool InsideOrOn(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  return Cross(b - a, p - a) >= 0.0f && Cross(c - b, p - b) >= 0.0f && Cross(a - c, p - c) >= 0.0f;
}

// Ear clipping of a counter-clockwise simple outline into triangles (corner indices).
bool Triangulate(const std::vector<Vec2>& p, std::vector<std::vector<int>>& triangles) {
  std::vector<int> ring(p.size());
  for (size_t i = 0; i < p.size(); ++i) ring[i] = int(i);
  while (ring.size() > 3) {
    const size_t n = ring.size();
    bool clipped = false;
    for (size_t i = 0; i < n && !clipped; ++i) {
      const int a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
      if (!(Turn(p[size_t(a)], p[size_t(b)], p[size_t(c)]) > 0.0f)) continue;
      bool empty = true;
      // A corner on the triangle's border blocks the ear as well, so a cut never runs through
      // another corner.
      for (int k : ring)
        if (k != a && k != b && k != c && InsideOrOn(p[size_t(k)], p[size_t(a)], p[size_t(b)], p[size_t(c)])) {
          empty = false;
          break;
        }
      if (!empty) continue;
      triangles.push_back({a, b, c});
      // Cutting the ear drops its tip b; a and c become neighbours. An outline of n corners ends
      // as n - 2 triangles.
      ring.erase(ring.begin() + std::ptrdiff_t(i));
      clipped = true;
    }
    if (!clipped) return false;
  }
  triangles.push_back(ring);
  return true;
}

std::vector<Vec2> Corners(const std::vector<Vec2>& p, const std::vector<int>& piece) {
  std::vector<Vec2> out;
  for (int i : piece) out.push_back(p[size_t(i)]);
  return out;
}

// Joins two pieces across a shared edge when the result stays convex and small enough.
bool TryMerge(const std::vector<Vec2>& p, const std::vector<int>& a, const std::vector<int>& b,
              std::vector<int>& merged) {
  const size_t na = a.size(), nb = b.size();
  for (size_t ia = 0; ia < na; ++ia) {
    const int u = a[ia], v = a[(ia + 1) % na];
    for (size_t jb = 0; jb < nb; ++jb) {
      // Both pieces run counter-clockwise, so a shared edge goes u to v in one and v to u in the
      // other. Triangles 0 1 2 and 0 2 3 meet at u = 2, v = 0 and merge into 0 1 2 3.
      if (b[jb] != v || b[(jb + 1) % nb] != u) continue;
      merged.clear();
      for (size_t k = 0; k < na; ++k) merged.push_back(a[(ia + 1 + k) % na]);        // v .. u
      for (size_t k = 2; k < nb; ++k) merged.push_back(b[(jb + k) % nb]);            // after u .. before v
      // Corners on a straight line are not corners of the convex result.
      for (size_t k = 0; k < merged.size() && merged.size() > 3;) {
        const size_t n = merged.size();
        if (Straight(p[size_t(merged[(k + n - 1) % n])], p[size_t(merged[k])], p[size_t(merged[(k + 1) % n])]))
          merged.erase(merged.begin() + std::ptrdiff_t(k));
        else
          ++k;
      }
      return int(merged.size()) <= kMaxConvexCorners && StrictlyConvex(Corners(p, merged));
    }
  }
  return false;
}

bool UsablePiece(const std::vector<Vec2>& piece) {
  // The area is signed, so a clockwise piece fails here too.
  if (piece.size() < 3 || SignedArea2(piece) < kMinPieceArea2) return false;
  // Compares every pair, since corners that aren't neighbours can also lie within the weld
  // distance in a narrow piece.
  for (size_t i = 0; i < piece.size(); ++i)
    for (size_t j = i + 1; j < piece.size(); ++j)
      if (glm::length(piece[i] - piece[j]) <= kWeldDistance) return false;
  return true;
}

}  // namespace

float SignedArea2(std::span<const Vec2> outline) {
  float area2 = 0;
  // The shoelace sum: the unit square taken counter-clockwise gives 2. An empty outline gives 0.
  for (size_t i = 0; i < outline.size(); ++i) area2 += Cross(outline[i], outline[(i + 1) % outline.size()]);
  return area2;
}

namespace {

// The outline cleaned and turned counter-clockwise, or false with the reason.
bool Prepare(std::span<const Vec2> outline, std::vector<Vec2>& p, std::string& error) {
  for (const Vec2& q : outline)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
      error = "a point is not finite";
      return false;
    }
  p = Clean(outline);
  if (p.size() < 3) {
    error = "fewer than 3 distinct corners";
    return false;
  }
  const float area2 = SignedArea2(p);
  // A symmetric bow-tie is refused here, before the crossing test, because its two halves cancel:
  // (0,0), (1,1), (1,0), (0,1) sums to 0.
  if (std::fabs(area2) < kMinPieceArea2) {
    error = "the outline has no area";
    return false;
  }
  if (area2 < 0) std::reverse(p.begin(), p.end());
  if (CrossesItself(p)) {
    error = "the outline crosses itself";
    return false;
  }
  return true;
}

}  // namespace

bool CheckOutline(std::span<const Vec2> outline, std::string& error) {
  std::vector<Vec2> p;
  return Prepare(outline, p, error);
}

bool DecomposeOutline(std::span<const Vec2> outline, std::vector<std::vector<Vec2>>& pieces, std::string& error) {
  pieces.clear();
  std::vector<Vec2> p;
  if (!Prepare(outline, p, error)) return false;
  // A convex outline with more than 8 corners goes on to be split as well.
  if (int(p.size()) <= kMaxConvexCorners && StrictlyConvex(p)) {
    if (!UsablePiece(p)) {
      error = "the outline is too thin";
      return false;
    }
    pieces.push_back(p);
    return true;
  }
  std::vector<std::vector<int>> parts;
  if (!Triangulate(p, parts)) {
    error = "the outline could not be triangulated";
    return false;
  }
  std::vector<int> merged;
  // Greedy: the search restarts after each join because the indices and neighbours have changed.
  // Each join removes one part, so the loop ends.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < parts.size() && !joined; ++i)
      for (size_t j = i + 1; j < parts.size() && !joined; ++j)
        if (TryMerge(p, parts[i], parts[j], merged)) {
          parts[i] = merged;
          parts.erase(parts.begin() + std::ptrdiff_t(j));
          joined = true;
        }
  }
  for (const std::vector<int>& part : parts) {
    std::vector<Vec2> corners = Corners(p, part);
    // Slivers are left out without an error as long as one usable piece remains.
    if (UsablePiece(corners)) pieces.push_back(std::move(corners));
  }
  if (pieces.empty()) {
    error = "every piece of the outline is too thin";
    return false;
  }
  return true;
}

}  // namespace engine
