// Transform: the placement of a scene object and its place in the tree. Local values are stored;
// world values are derived through the parents and cached until something above changes.
#pragma once

#include "engine/core/math.h"

#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& sceneObject() const { return *owner_; }

  // --- hierarchy ---
  Transform* parent() const { return parent_; }
  // Moves this object under `parent` (null: the scene's top level). With worldPositionStays the
  // world pose is kept, otherwise the local values are. Cycles are refused with a warning.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;  // null when out of range
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Moves every child to the top level, keeping world poses.
  void DetachChildren();
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  // True when this is `other` or lies below it.
  bool IsChildOf(const Transform* other) const;

  // --- local placement ---
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }

  // --- world placement ---
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  // World scale, exact without rotated non-uniform parents, approximate otherwise.
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * math::Forward(); }
  Vec3 up() const { return rotation() * math::Up(); }
  Vec3 right() const { return rotation() * math::Right(); }
  void SetForward(const Vec3& f) { SetRotation(math::LookRotation(f)); }

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 TransformVector(const Vec3& v) const;
  Vec3 InverseTransformVector(const Vec3& v) const;

  void Translate(const Vec3& delta, Space space = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
  void LookAt(const Vec3& worldTarget, const Vec3& worldUp = math::Up());

  // Grows whenever this object's world pose may have changed (its own write or one above it).
  // Systems that mirror poses (physics, rendering) compare it with the value they last saw.
  uint64_t version() const { return version_; }
  // The latest version handed to any transform: unchanged means no transform anywhere changed.
  static uint64_t latestVersion();
  // Grows whenever any transform gets another parent (for systems that cache what is above).
  static uint64_t hierarchyChanges();

 private:
  friend class SceneObject;
  friend class Scene;
  void MarkDirty();
  void UpdateWorld() const;
  void RemoveFromParentList();

  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
};

}  // namespace engine
