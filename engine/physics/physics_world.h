// PhysicsWorld: one 3D rigid-body world over Bullet, driven in fixed steps. Bodies own colliders;
// solid colliders of a body form its shape, trigger colliders follow it and only report. Every
// change is visible to the next query at once; the world is deterministic for the same calls.
//
// Lifetimes: ids are generation-checked and never dangle (a stale id reads as nothing). What the
// world returns by value (poses, hits, id lists) is the caller's. Spans and pointers view the
// world's own storage: the contact spans until the next Step(), Desc() until its collider is
// removed; copy what you keep longer. settings() and layers() live as long as the world.
#pragma once

#include "engine/physics/physics_layers.h"
#include "engine/physics/physics_types.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// World-wide tunables, read once when the world is made.
struct PhysicsWorldSettings {
  // m/s^2, any finite vector; SetGravity changes it later. The game scales it at start.
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  // s, > 0 (else 0.02 with an error): the length of one Step; force modes and drag act over it.
  float fixedStep = 0.02f;
  // Sequential-impulse iterations per step, >= 1 (lower values are raised to 1). More: stiffer
  // stacks and joints, slower steps.
  int solverIterations = 10;
  // m/s, >= 0: a body slower than this (and than sleepAngularSpeed) is at rest; per-body
  // thresholds: SetSleepThresholds.
  float sleepLinearSpeed = 0.2f;
  // rad/s, >= 0: the angular half of the rest test.
  float sleepAngularSpeed = 0.3f;
  // s, >= 0: rest time before an island sleeps. Bullet keeps it process-wide: the last world made
  // sets it for every world.
  float sleepTime = 0.5f;
  // m, >= 0: contact points closer than this count as touching (events and callbacks).
  float contactOffset = 0.01f;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const PhysicsWorldSettings& settings = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The settings in use (after the corrections above); lives as long as the world.
  const PhysicsWorldSettings& settings() const;

  // --- world ---
  Vec3 gravity() const;
  // Changes gravity for every body that uses it, sleeping ones included.
  void SetGravity(const Vec3& gravity);
  // The layer names and collision matrix; lives as long as the world.
  LayerTable& layers();
  const LayerTable& layers() const;
  // Re-applies the layer table after SetCollides calls (pairs that no longer collide end).
  void ApplyLayerMatrix();
  // Advances the world by settings().fixedStep and gathers this step's contact events.
  void Step();
  // Steps taken since creation.
  int64_t stepCount() const;
  // True when the last step was at rest (nothing awake in the world, no velocity set) and so
  // repeated the step before's contacts: every pair stays, none enters or leaves.
  bool contactsRepeated() const;
  // Bodies that did not read as asleep (IsSleeping) after the last step.
  size_t awakeBodyCount() const;

  // --- bodies ---
  // A new body; kinematic and static bodies ignore mass, drag and gravity.
  BodyId CreateBody(const BodyDesc& desc);
  // Removes the body, its colliders and its joints (their pairs end without exit events).
  void DestroyBody(BodyId body);
  bool IsValid(BodyId body) const;
  // A disabled body leaves the simulation and every query (and reads as asleep).
  void SetBodyEnabled(BodyId body, bool enabled);
  bool IsBodyEnabled(BodyId body) const;
  // The desc's `user` pointer as given (the world never reads it); null for a stale id.
  void* BodyUser(BodyId body) const;

  BodyKind Kind(BodyId body) const;
  // Switches between kinematic and dynamic (static bodies stay static; refused with a warning).
  void SetKind(BodyId body, BodyKind kind);
  bool IsKinematic(BodyId body) const { return Kind(body) == BodyKind::Kinematic; }
  void SetLayer(BodyId body, int layer);
  int Layer(BodyId body) const;

  float Mass(BodyId body) const;
  void SetMass(BodyId body, float kg);
  float Drag(BodyId body) const;
  void SetDrag(BodyId body, float perSecond);
  float AngularDrag(BodyId body) const;
  void SetAngularDrag(BodyId body, float perSecond);
  bool UseGravity(BodyId body) const;
  void SetUseGravity(BodyId body, bool on);
  bool Interpolates(BodyId body) const;
  void SetInterpolate(BodyId body, bool on);
  bool Continuous(BodyId body) const;
  void SetContinuous(BodyId body, bool on);
  uint32_t Freeze(BodyId body) const;
  void SetFreeze(BodyId body, uint32_t freezeFlags);
  // Overrides the automatic centre of mass (body frame); nullopt restores the automatic one.
  void SetCenterOfMass(BodyId body, std::optional<Vec3> local);
  // Centre of mass in the body's frame and in the world.
  Vec3 LocalCenterOfMass(BodyId body) const;
  Vec3 WorldCenterOfMass(BodyId body) const;

  // The body object's pose after the last step (or write).
  Pose GetPose(BodyId body) const;
  // Writes the pose at once (a teleport): no sweep, no push, interpolation restarts from here.
  void SetPose(BodyId body, const Pose& pose);
  // Moves the body to the pose over the next step: kinematic bodies push what they meet on the
  // way; dynamic bodies are placed at the start of the step (an interpolated teleport).
  void MovePosition(BodyId body, const Vec3& position);
  void MoveRotation(BodyId body, const Quat& rotation);
  // Places a kinematic body at once (queries see it) while the next step still sees the motion
  // from its last stepped pose, so it pushes what it meets. Other bodies: SetPose.
  void SetKinematicTarget(BodyId body, const Pose& pose);
  // The pose between the previous and the last step (alpha 0..1); the last pose for bodies
  // without interpolation.
  Pose InterpolatedPose(BodyId body, float alpha) const;

  Vec3 LinearVelocity(BodyId body) const;    // m/s
  Vec3 AngularVelocity(BodyId body) const;   // rad/s, world axes
  // Velocity writes wake the body; kinematic bodies ignore them.
  void SetLinearVelocity(BodyId body, const Vec3& v);
  void SetAngularVelocity(BodyId body, const Vec3& w);
  // Velocity of the body's material at a world point.
  Vec3 PointVelocity(BodyId body, const Vec3& worldPoint) const;

  // Forces wake the body. Kinematic and static bodies ignore them.
  void AddForce(BodyId body, const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(BodyId body, const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(BodyId body, const Vec3& force, const Vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  // Pushes along centre-of-explosion to centre-of-mass with force x (1 - d / radius); nothing at
  // or beyond the radius. The direction is taken from the centre moved down by upwardsModifier.
  void AddExplosionForce(BodyId body, float force, const Vec3& center, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  // Sleeping: a resting body sleeps after settings().sleepTime; disabled bodies read as asleep.
  bool IsSleeping(BodyId body) const;
  void WakeUp(BodyId body);
  void Sleep(BodyId body);
  // Per-body sleep thresholds (m/s, rad/s); the world's settings are the default.
  void SetSleepThresholds(BodyId body, float linearSpeed, float angularSpeed);

  // --- colliders ---
  ColliderId AddCollider(BodyId body, const ColliderDesc& desc);
  void RemoveCollider(ColliderId collider);
  bool IsValid(ColliderId collider) const;
  BodyId BodyOf(ColliderId collider) const;
  void* ColliderUser(ColliderId collider) const;
  // The collider's description as the world holds it (sizes clamped, rotation normalised), or null
  // for a stale id. Points into the world: valid until the collider is removed (RemoveCollider,
  // DestroyBody, the world's end); later SetCollider* calls show through it.
  const ColliderDesc* Desc(ColliderId collider) const;
  void SetColliderEnabled(ColliderId collider, bool enabled);
  void SetColliderTrigger(ColliderId collider, bool isTrigger);
  void SetColliderLayer(ColliderId collider, int layer);
  void SetColliderShape(ColliderId collider, const ShapeDesc& shape, const Pose& localPose);
  // Takes effect for the contacts of the next step; no shape rebuild.
  void SetColliderMaterial(ColliderId collider, const PhysicsMaterialDesc& material);
  // World-space bounding box of an enabled collider (min, max); nullopt when disabled or invalid.
  std::optional<std::pair<Vec3, Vec3>> ColliderBounds(ColliderId collider) const;
  // The point of the collider (convex ones) nearest to `point`; the point itself when inside.
  Vec3 ClosestPoint(ColliderId collider, const Vec3& point) const;

  // --- joints ---
  JointId CreateJoint(const JointDesc& desc);
  void DestroyJoint(JointId joint);
  bool IsValid(JointId joint) const;
  // True once the joint broke (exceeded its break force or torque); it no longer acts.
  bool IsBroken(JointId joint) const;

  // --- queries (maxDistance is clamped to 1e6 m) ---
  // The nearest hit along a ray; colliders that contain or touch the origin are not reported.
  std::optional<QueryHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    uint32_t layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide) const;
  // Every collider the ray crosses, one hit each (its nearest), unsorted.
  std::vector<QueryHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide) const;
  // Every collider a box swept from `center` along `direction` meets, one hit each, unsorted.
  // Colliders overlapping the box at the start are reported at distance 0.
  std::vector<QueryHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                     const Vec3& direction, float maxDistance,
                                     uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide) const;
  // Every collider overlapping the sphere, each once, in a stable order.
  std::vector<ColliderId> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::Collide) const;

  // --- contacts of the last step: triggers first, then solid contacts, each by collider pair ---
  // The spans view buffers that the next Step() refills: read them before stepping again and
  // copy what you keep. Removing bodies or colliders leaves them as they are (ids in them may
  // then be stale). Empty before the first step.
  std::span<const ContactEvent> contactEvents() const;
  std::span<const ContactPoint> contactPoints() const;
  // The points of one event of this step (empty for exits, and for an event of another step
  // whose range no longer fits).
  std::span<const ContactPoint> PointsOf(const ContactEvent& event) const;

  // Bodies and colliders alive (for tests and tools).
  size_t bodyCount() const;
  size_t colliderCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
