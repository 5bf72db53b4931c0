// Physics2DWorld: flat rigid bodies over Box2D for the flat shape props, in the x-y plane, with
// the same conventions as the 3D world: layers with a collision matrix, triggers that report and
// never push (for every pair of body kinds), enter/stay/exit events sorted triggers first.
#pragma once

#include "engine/physics/physics_layers.h"
#include "engine/physics/physics_types.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {

using Body2DId = PhysicsId<struct Body2DTag>;
using Collider2DId = PhysicsId<struct Collider2DTag>;

enum class Shape2DKind { Box, Circle, Polygon };

struct Physics2DSettings {
  Vec2 gravity{0.0f, -9.81f};  // m/s^2
  float fixedStep = 0.02f;      // s per Step
  int velocityIterations = 8;
  int positionIterations = 3;
};

struct Body2DDesc {
  BodyKind kind = BodyKind::Dynamic;
  Vec2 position{0.0f};        // m
  float angle = 0.0f;         // degrees about +z
  float gravityScale = 1.0f;
  float drag = 0.0f;          // 1/s (Box2D's linear damping)
  float angularDrag = 0.05f;  // 1/s
  bool fixedRotation = false;
  bool continuous = false;    // Box2D's bullet flag: sweeps against dynamic bodies too
  int layer = 0;
  void* user = nullptr;
};

struct Collider2DDesc {
  Shape2DKind kind = Shape2DKind::Box;
  Vec2 size{1.0f};             // Box: full size, m
  float radius = 0.5f;         // Circle
  Vec2 offset{0.0f};           // Box and Circle: centre in the body's frame
  std::vector<Vec2> points;    // Polygon: convex outline, 3..8 points, body frame
  bool isTrigger = false;
  int layer = 0;
  float density = 1.0f;        // kg/m^2: mass comes from the area ("automatic mass")
  float friction = 0.4f;
  float bounciness = 0.0f;
  void* user = nullptr;
};

struct Contact2DPoint {
  Vec2 point{0.0f};
  Vec2 normal{0.0f};  // towards A
  float impulse = 0;  // N s along the normal
};

// As ContactEvent in 3D; points are in Physics2DWorld::contactPoints().
struct Contact2DEvent {
  ContactPhase phase = ContactPhase::Enter;
  bool trigger = false;
  Collider2DId colliderA, colliderB;
  Body2DId bodyA, bodyB;
  uint32_t firstPoint = 0, pointCount = 0;
  Vec2 impulse{0.0f};  // on A
};

class Physics2DWorld {
 public:
  explicit Physics2DWorld(const Physics2DSettings& settings = {});
  ~Physics2DWorld();
  Physics2DWorld(const Physics2DWorld&) = delete;
  Physics2DWorld& operator=(const Physics2DWorld&) = delete;

  LayerTable& layers();
  // Re-applies the layer table after SetCollides calls.
  void ApplyLayerMatrix();
  Vec2 gravity() const;
  void SetGravity(const Vec2& g);
  // Advances one fixed step and gathers this step's events.
  void Step();

  Body2DId CreateBody(const Body2DDesc& desc);
  void DestroyBody(Body2DId body);
  bool IsValid(Body2DId body) const;
  void* BodyUser(Body2DId body) const;
  void SetKind(Body2DId body, BodyKind kind);  // kinematic <-> dynamic
  void SetLayer(Body2DId body, int layer);
  Vec2 Position(Body2DId body) const;
  float Angle(Body2DId body) const;  // degrees
  // A teleport.
  void SetPose(Body2DId body, const Vec2& position, float angleDegrees);
  // Reached at the end of the next step; kinematic bodies push on the way.
  void MovePosition(Body2DId body, const Vec2& position);
  void MoveRotation(Body2DId body, float angleDegrees);  // along the shorter arc
  Vec2 Velocity(Body2DId body) const;
  void SetVelocity(Body2DId body, const Vec2& v);
  float AngularVelocity(Body2DId body) const;  // degrees per second
  void SetAngularVelocity(Body2DId body, float degreesPerSecond);
  void SetGravityScale(Body2DId body, float scale);
  float Mass(Body2DId body) const;
  // Force mode: velocity change = F x step / mass; Impulse: F / mass at once.
  void AddForce(Body2DId body, const Vec2& force, ForceMode mode = ForceMode::Force);
  bool IsSleeping(Body2DId body) const;
  void WakeUp(Body2DId body);

  Collider2DId AddCollider(Body2DId body, const Collider2DDesc& desc);
  void RemoveCollider(Collider2DId collider);
  bool IsValid(Collider2DId collider) const;
  void* ColliderUser(Collider2DId collider) const;
  void SetColliderEnabled(Collider2DId collider, bool enabled);
  void SetColliderTrigger(Collider2DId collider, bool isTrigger);

  // The collider under a point (first found in collider order), triggers included or not.
  Collider2DId OverlapPoint(const Vec2& point, uint32_t layerMask = kAllLayers,
                            QueryTriggers triggers = QueryTriggers::Collide) const;

  std::span<const Contact2DEvent> contactEvents() const;
  std::span<const Contact2DPoint> contactPoints() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
