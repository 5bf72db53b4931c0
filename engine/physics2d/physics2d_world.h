// Physics2DWorld: flat rigid bodies over Box2D for the flat shape props, in the x-y plane, with
// the same conventions as the 3D world: layers with a collision matrix, triggers that report and
// never push (for every pair of body kinds), enter/stay/exit events sorted triggers first.
//
// Lifetimes as in 3D: ids are generation-checked; values returned are the caller's; the contact
// spans view buffers that the next Step() refills.
#pragma once

#include "engine/physics/physics_layers.h"
#include "engine/physics/physics_types.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

using Body2DId = PhysicsId<struct Body2DTag>;
using Collider2DId = PhysicsId<struct Collider2DTag>;

enum class Shape2DKind { Box, Circle, Polygon };

// World-wide tunables, read once when the world is made.
struct Physics2DSettings {
  Vec2 gravity{0.0f, -9.81f};  // m/s^2, any finite vector
  float fixedStep = 0.02f;      // s per Step, > 0 (else 0.02 with an error)
  int velocityIterations = 8;   // Box2D's velocity iterations per step, >= 1: stiffer contacts when higher
  int positionIterations = 3;   // Box2D's position iterations per step, >= 1: less overlap when higher
  // The world plane the flat world lies in, as the turn from the plane's frame into the world: the
  // flat point (x, y) is the world point plane x (x, y, 0), flat angles turn about plane x +z, and
  // an object's offset along plane x +z (its depth) is kept. The world itself knows nothing of it;
  // the 2D physics system maps objects through it. Identity: the world x-y plane.
  Quat plane{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Body2DDesc {
  BodyKind kind = BodyKind::Dynamic;
  Vec2 position{0.0f};        // m
  float angle = 0.0f;         // degrees about +z
  float gravityScale = 1.0f;
  float drag = 0.0f;          // 1/s (Box2D's linear damping)
  float angularDrag = 0.05f;  // 1/s
  std::optional<float> mass;  // kg, > 0; unset: from the colliders' area x density
  bool fixedRotation = false;
  bool continuous = false;    // Box2D's bullet flag: sweeps against dynamic bodies too
  int layer = 0;
  void* user = nullptr;
};

struct Collider2DDesc {
  Shape2DKind kind = Shape2DKind::Box;
  Vec2 size{1.0f};             // Box: full size, m
  float angle = 0.0f;          // Box: turn in the body's frame, degrees
  float radius = 0.5f;         // Circle
  Vec2 offset{0.0f};           // Box and Circle: centre in the body's frame
  // Polygon: outlines in the body's frame, each simple (concave allowed, either winding), split
  // into convex pieces; overlapping outlines add up, none cuts a hole.
  std::vector<std::vector<Vec2>> paths;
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
  Vec2 impulse{0.0f};           // on A
  Vec2 relativeVelocity{0.0f};  // B's velocity minus A's before the step (m/s)
};

// The nearest hit of a ray.
struct Raycast2DHit {
  Vec2 point{0.0f};
  Vec2 normal{0.0f};   // the surface normal facing the ray's origin
  float distance = 0;  // m from the origin
  float fraction = 0;  // distance / the ray's length
  Collider2DId collider;
  Body2DId body;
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
  // Dynamic and kinematic bodies (a kinematic body then moves at that velocity); static ones refuse.
  void SetVelocity(Body2DId body, const Vec2& v);
  float AngularVelocity(Body2DId body) const;  // degrees per second
  void SetAngularVelocity(Body2DId body, float degreesPerSecond);
  void SetGravityScale(Body2DId body, float scale);
  float Mass(Body2DId body) const;
  // A fixed mass in kg (> 0), or none for area x density. Kept when colliders change.
  void SetMass(Body2DId body, std::optional<float> kg);
  void SetDrag(Body2DId body, float perSecond);
  void SetAngularDrag(Body2DId body, float perSecond);
  void SetFixedRotation(Body2DId body, bool fixed);
  void SetContinuous(Body2DId body, bool continuous);
  // A disabled body leaves the simulation (no contacts, no queries) and keeps its state.
  void SetBodyEnabled(Body2DId body, bool enabled);
  // Force mode: velocity change = F x step / mass; Impulse: F / mass at once.
  void AddForce(Body2DId body, const Vec2& force, ForceMode mode = ForceMode::Force);
  // Torque in N m about +z; the same modes (Acceleration and VelocityChange in degrees/s^2, degrees/s).
  void AddTorque(Body2DId body, float torque, ForceMode mode = ForceMode::Force);
  // A disabled body reads as asleep.
  bool IsSleeping(Body2DId body) const;
  void WakeUp(Body2DId body);
  void Sleep(Body2DId body);

  Collider2DId AddCollider(Body2DId body, const Collider2DDesc& desc);
  void RemoveCollider(Collider2DId collider);
  bool IsValid(Collider2DId collider) const;
  void* ColliderUser(Collider2DId collider) const;
  void SetColliderEnabled(Collider2DId collider, bool enabled);
  void SetColliderTrigger(Collider2DId collider, bool isTrigger);
  void SetColliderLayer(Collider2DId collider, int layer);
  // Replaces the geometry and surface values (kind, sizes, offset, paths, density, friction,
  // bounciness, trigger, layer) keeping the collider's id and its pairs; false, with an error,
  // when the new shape cannot be made (the collider then has no shape until a good one comes).
  bool SetColliderShape(Collider2DId collider, const Collider2DDesc& desc);
  Body2DId BodyOf(Collider2DId collider) const;
  // Whether the world point lies inside the collider (false when disabled or shapeless).
  bool ColliderContains(Collider2DId collider, const Vec2& point) const;

  // The collider under a point (first found in collider order), triggers included or not.
  Collider2DId OverlapPoint(const Vec2& point, uint32_t layerMask = kAllLayers,
                            QueryTriggers triggers = QueryTriggers::Collide) const;
  // Every collider overlapping the circle, in collider order.
  std::vector<Collider2DId> OverlapCircle(const Vec2& center, float radius, uint32_t layerMask = kAllLayers,
                                          QueryTriggers triggers = QueryTriggers::Collide) const;
  // The nearest collider along the ray; a collider containing the origin is not reported.
  std::optional<Raycast2DHit> Raycast(const Vec2& origin, const Vec2& direction, float maxDistance,
                                      uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide) const;

  // The events and points of the last step; valid until the next Step(), which refills them.
  std::span<const Contact2DEvent> contactEvents() const;
  std::span<const Contact2DPoint> contactPoints() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
