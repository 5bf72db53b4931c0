// Colliders: box, sphere, capsule and mesh shapes on scene objects. A collider belongs to the
// nearest active Rigidbody on its object or above it; without one it is static. Sizes are in the
// object's local units and follow its scale.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/physics_types.h"

#include <memory>
#include <optional>
#include <utility>

namespace engine {

class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
 public:
  ~Collider() override;
  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);
  Vec3 center() const { return center_; }
  void SetCenter(const Vec3& local);
  // The material shared with others (null: the default material).
  const AssetPtr<PhysicsMaterial>& sharedMaterial() const { return material_; }
  void SetSharedMaterial(AssetPtr<PhysicsMaterial> material);
  // This collider's own material: made as a copy of the shared one on first use, so changes to it
  // affect this collider only. Changes apply from the next step.
  PhysicsMaterial& material();

  // The body this collider moves with (null when static).
  Rigidbody* attachedRigidbody() const;
  // World bounds (min, max); both zero when the collider is not in the world.
  std::pair<Vec3, Vec3> bounds() const;
  // The point of this collider nearest to `point` (the point itself when inside).
  Vec3 ClosestPoint(const Vec3& point) const;

  ColliderId colliderId() const { return collider_; }
  // The shape in the object's frame, scaled (metres); false when it cannot be made.
  virtual bool BuildShape(const Vec3& lossyScale, ShapeDesc& out) const = 0;

 protected:
  void Changed();

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;

  bool isTrigger_ = false;
  Vec3 center_{0.0f};
  AssetPtr<PhysicsMaterial> material_;
  bool ownMaterial_ = false;

  // Owned by the physics system.
  PhysicsSystem* system_ = nullptr;
  ColliderId collider_;
  BodyId staticBody_;                 // its own static body when no Rigidbody owns it
  Rigidbody* owner_ = nullptr;        // the Rigidbody it was attached to
  // The contact hooks that the components on its object and its body's object listen to, as of
  // Component::instanceChanges() == receiversSeen_ with that body.
  uint8_t receiverHooks_ = 0;
  const Rigidbody* receiverBody_ = nullptr;
  uint64_t receiversSeen_ = ~uint64_t(0);
  uint64_t seenVersion_ = 0;
  int seenLayer_ = -1;
  bool shapeDirty_ = true;
  PhysicsMaterialDesc seenMaterial_;
  ShapeDesc seenShape_;
  Pose seenLocal_;
};

class BoxCollider : public Collider {
  TRICKSHOT_TYPE(BoxCollider)

 public:
  void Reflect(FieldVisitor& v) override;
  Vec3 size() const { return size_; }
  void SetSize(const Vec3& size);  // full size per axis, local units; default 1
  bool BuildShape(const Vec3& lossyScale, ShapeDesc& out) const override;

 private:
  Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
  TRICKSHOT_TYPE(SphereCollider)

 public:
  void Reflect(FieldVisitor& v) override;
  float radius() const { return radius_; }
  void SetRadius(float r);  // local units, scaled by the largest axis scale; default 0.5
  bool BuildShape(const Vec3& lossyScale, ShapeDesc& out) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  TRICKSHOT_TYPE(CapsuleCollider)

 public:
  void Reflect(FieldVisitor& v) override;
  float radius() const { return radius_; }
  void SetRadius(float r);    // default 0.5
  float height() const { return height_; }
  void SetHeight(float h);    // total, caps included; default 2
  int direction() const { return direction_; }
  void SetDirection(int axis);  // 0 = x, 1 = y (default), 2 = z
  bool BuildShape(const Vec3& lossyScale, ShapeDesc& out) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A triangle mesh, convex (its hull: for moving bodies) or not (static and kinematic only; on a
// dynamic body it acts as its hull). The mesh data is given in the object's local units.
class MeshCollider : public Collider {
  TRICKSHOT_TYPE(MeshCollider)

 public:
  void Reflect(FieldVisitor& v) override;
  bool convex() const { return convex_; }
  void SetConvex(bool on);
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  bool BuildShape(const Vec3& lossyScale, ShapeDesc& out) const override;

 private:
  bool convex_ = false;
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
