// Shortcuts on transforms and vectors shared across the game.
#pragma once

#include "engine/core/transform.h"

#include <functional>
#include <vector>

namespace trickshot {

class TransformExtensions {
 public:
  // Local position := pos, local rotation := identity, local scale := 1.
  static void ResetLocal(engine::Transform& t, const engine::Vec3& pos);
  // World position := 0, rotation := identity, local scale so that the world scale is 1.
  static void ResetWorld(engine::Transform& t);
  // Direct children first, then (when recursive) each child's own list in index order.
  static std::vector<engine::Transform*> GetAllChildren(engine::Transform& t, bool recursive);
  // Calls `action` on every direct child in index order, then descends into each child.
  static void ActionOnChildren(engine::Transform& t, const std::function<void(engine::Transform&)>& action,
                               bool recursive);
};

class VectorExtensions {
 public:
  static engine::Vec2 XY(const engine::Vec3& v) { return {v.x, v.y}; }
  static engine::Vec2 XZ(const engine::Vec3& v) { return {v.x, v.z}; }
  static engine::Vec2 YZ(const engine::Vec3& v) { return {v.y, v.z}; }
};

}  // namespace trickshot
