// Outline decomposition for polygon colliders: Box2D takes only convex polygons of up to 8
// corners, while flat props are drawn from any simple outline (concave, many points).
#pragma once

#include "engine/core/math.h"

#include <span>
#include <string>
#include <vector>

namespace engine {

// The most corners Box2D accepts in one convex polygon.
constexpr int kMaxConvexCorners = 8;

// Splits a simple outline (either winding, open or closed, 3 or more distinct corners) into convex
// pieces of at most kMaxConvexCorners corners, each counter-clockwise, that together cover it.
// Repeated and collinear points are dropped first. Returns false with `error` set for an outline
// with fewer than 3 corners, no area, or edges that cross.
bool DecomposeOutline(std::span<const Vec2> outline, std::vector<std::vector<Vec2>>& pieces, std::string& error);

// Whether a closed outline is simple enough to fill or collide: finite points, 3 or more distinct
// corners once repeated and collinear points are dropped, some area, and no edges that cross or
// touch. False with `error` set (the same words as DecomposeOutline) otherwise.
bool CheckOutline(std::span<const Vec2> outline, std::string& error);

// Twice the signed area of a closed outline (positive when counter-clockwise).
float SignedArea2(std::span<const Vec2> outline);

}  // namespace engine
