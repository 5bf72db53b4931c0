/*
 * Resets transforms to a neutral pose and walks their children; collecting the children is the
 * same walk with an action that stores each pointer.
 */
#include "src/foundation/transform_extensions.h"

namespace trickshot {

void TransformExtensions::ResetLocal(engine::Transform& t, const engine::Vec3& pos) {
  t.SetLocalPosition(pos);
  t.SetLocalRotation(engine::Quat(1, 0, 0, 0));
  t.SetLocalScale(engine::Vec3(1));
}

void TransformExtensions::ResetWorld(engine::Transform& t) {
  t.SetPosition(engine::Vec3(0));
  t.SetRotation(engine::Quat(1, 0, 0, 0));
  // Only the local scale can be set, so it cancels the parent's: a parent scale of (2, 4, 0) gives
  // (0.5, 0.25, 1), the zero axis falling back to 1.
  engine::Vec3 parentScale = t.parent() ? t.parent()->lossyScale() : engine::Vec3(1);
  auto inverse = [](float s) { return s != 0 ? 1.0f / s : 1.0f; };
  t.SetLocalScale({inverse(parentScale.x), inverse(parentScale.y), inverse(parentScale.z)});
}

std::vector<engine::Transform*> TransformExtensions::GetAllChildren(engine::Transform& t, bool recursive) {
  std::vector<engine::Transform*> out;
  ActionOnChildren(t, [&](engine::Transform& c) { out.push_back(&c); }, recursive);
  return out;
}

void TransformExtensions::ActionOnChildren(engine::Transform& t,
                                           const std::function<void(engine::Transform&)>& action, bool recursive) {
  std::vector<engine::Transform*> children = t.children();  // the action may re-parent
  for (engine::Transform* c : children) action(*c);
  if (!recursive) return;
  // Descends through the copied list, so a child that the action moved elsewhere still has its own
  // children visited.
  for (engine::Transform* c : children) ActionOnChildren(*c, action, true);
}

}  // namespace trickshot
