// 2D colliders: box, circle and polygon outlines in the x-y plane of their object, seen in the flat
// world's plane (Physics2DSettings::plane). A collider
// belongs to the nearest active Rigidbody2D on its object or above it; without one it is static.
// Sizes and points are in the object's local units and follow its scale; the layer is the
// object's.
#pragma once

#include "engine/core/component.h"
#include "engine/physics2d/physics2d_world.h"

#include <vector>

namespace engine {

class Physics2DSystem;
class Rigidbody2D;
class Transform;

// Maps points of a collider's object (local x-y) into the frame of the body it belongs to.
struct BodyFrame2D {
  const Transform* object = nullptr;  // the collider's object
  Vec2 bodyPosition{0.0f};            // on the flat plane, m
  float bodyAngle = 0.0f;             // degrees about the plane's normal
  Quat planeInverse{1.0f, 0.0f, 0.0f, 0.0f};  // from the world into the flat plane's frame
  // A local point of the collider's object in the body's frame.
  Vec2 ToBody(const Vec2& local) const;
  // The collider object's z angle relative to the body, degrees.
  float AngleToBody() const;
  // The object's world scale in x and y.
  Vec2 Scale() const;
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;
  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);
  Vec2 offset() const { return offset_; }
  void SetOffset(const Vec2& local);             // local units; default (0, 0)
  float density() const { return density_; }
  void SetDensity(float kgPerSquareMetre);       // default 1; for bodies with auto mass
  float friction() const { return friction_; }
  void SetFriction(float coefficient);           // default 0.4
  float bounciness() const { return bounciness_; }
  void SetBounciness(float restitution);         // 0..1, default 0

  // The body this collider moves with (null when static).
  Rigidbody2D* attachedRigidbody() const;
  // Whether the world point lies inside this collider (false when it is not in the world).
  bool OverlapPoint(const Vec2& point) const;

  Collider2DId colliderId() const { return collider_; }
  // The geometry in the body's frame (kind, sizes, offset, angle, paths); false when it cannot be made.
  virtual bool BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const = 0;

 protected:
  void Changed();

 private:
  friend class Physics2DSystem;
  Physics2DSystem* System() const;

  bool isTrigger_ = false;
  Vec2 offset_{0.0f};
  float density_ = 1.0f;
  float friction_ = 0.4f;
  float bounciness_ = 0.0f;

  // Owned by the 2D physics system.
  Physics2DSystem* system_ = nullptr;
  Collider2DId collider_;
  Body2DId staticBody_;            // its own static body when no Rigidbody2D owns it
  Rigidbody2D* owner_ = nullptr;   // the Rigidbody2D it was attached to
  uint64_t seenVersion_ = 0;
  uint64_t seenOwnerVersion_ = 0;
  bool shapeDirty_ = true;
  bool shapeFailed_ = false;       // the last shape was refused; wait for a change
  Collider2DDesc seenDesc_;
};

class BoxCollider2D : public Collider2D {
  TRICKSHOT_TYPE(BoxCollider2D)

 public:
  void Reflect(FieldVisitor& v) override;
  Vec2 size() const { return size_; }
  void SetSize(const Vec2& size);  // full size, local units; default (1, 1)
  bool BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const override;

 private:
  Vec2 size_{1.0f};
};

class CircleCollider2D : public Collider2D {
  TRICKSHOT_TYPE(CircleCollider2D)

 public:
  void Reflect(FieldVisitor& v) override;
  float radius() const { return radius_; }
  void SetRadius(float r);  // local units, scaled by the larger of the x and y scales; default 0.5
  bool BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const override;

 private:
  float radius_ = 0.5f;
};

// One or more closed outlines ("paths"); path 0 is the outline `points`. Each path may be concave
// and of any length; it is split into convex pieces. Paths add up: none cuts a hole in another.
class PolygonCollider2D : public Collider2D {
  TRICKSHOT_TYPE(PolygonCollider2D)

 public:
  void Reflect(FieldVisitor& v) override;
  // Path 0 (empty when there are no paths).
  const std::vector<Vec2>& points() const;
  void SetPoints(std::vector<Vec2> points);  // replaces path 0
  int pathCount() const { return int(paths_.size()); }
  void SetPathCount(int count);              // new paths are empty, extra ones are dropped
  // The path at `index` (an empty one when out of range).
  const std::vector<Vec2>& GetPath(int index) const;
  // Replaces the path at `index`; false (and a warning) when out of range.
  bool SetPath(int index, std::vector<Vec2> points);
  // Makes path 0 a regular polygon of `sides` corners, of radius 0.5 (the default shape).
  void CreatePrimitive(int sides, const Vec2& scale = Vec2(1.0f), const Vec2& center = Vec2(0.0f));
  bool BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const override;

 private:
  std::vector<std::vector<Vec2>> paths_{{{0.0f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}};
};

}  // namespace engine
