// Instantiate: copies of scene objects (stored templates or live objects) with all their
// components and field values. References that point inside the copied tree are remapped to the
// copy; references to objects outside it and to assets are kept. The copy is named after the
// original plus " (Clone)".
//
// A copy of an active original runs Awake and OnEnable of its components inside the call, after
// every field is set; a copy of an inactive original is inactive and runs them at its first
// activation. Copies of templates (dormant scene) go into the current engine's scene; copies of
// live objects go into the original's scene.
#pragma once

#include "engine/core/math.h"
#include "engine/core/scene.h"

#include <type_traits>

namespace engine {

// Appended to the name of every copy; code relies on the copy's name containing the original's.
inline constexpr const char* kCloneSuffix = " (Clone)";

// A copy at the top level, at the original's world position and rotation.
SceneObject* Instantiate(const SceneObject& original);
// A copy under `parent` (null: the top level). By default the original's local placement is kept;
// with `worldPositionStays` its world placement.
SceneObject* Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays = false);
// A copy at a world position and rotation, under `parent` when given.
SceneObject* Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                         Transform* parent = nullptr);
// A copy made in `scene` under `parent` with the original's local placement (for tools and tests).
SceneObject* InstantiateInScene(const SceneObject& original, Scene& scene, Transform* parent = nullptr);

namespace detail {
// Where a copy goes: the forms of Instantiate above.
struct CopyPlacement {
  enum class Kind { TopLevelAtOriginal, UnderParent, AtPose } kind = Kind::TopLevelAtOriginal;
  Transform* parent = nullptr;
  bool worldPositionStays = false;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};
// Copies the object of `component` and returns the copy's matching component.
Component* InstantiateComponent(const Component& component, const CopyPlacement& placement);
}  // namespace detail

// The typed forms: copy the object a component of the original is on, and return the copy's
// matching component.
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& component) {
  return dynamic_cast<T*>(detail::InstantiateComponent(component, {}));
}
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& component, Transform* parent, bool worldPositionStays = false) {
  return dynamic_cast<T*>(detail::InstantiateComponent(
      component, {detail::CopyPlacement::Kind::UnderParent, parent, worldPositionStays}));
}
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& component, const Vec3& position, const Quat& rotation, Transform* parent = nullptr) {
  return dynamic_cast<T*>(detail::InstantiateComponent(
      component, {detail::CopyPlacement::Kind::AtPose, parent, false, position, rotation}));
}

}  // namespace engine
