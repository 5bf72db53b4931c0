// Plain types of the 3D physics world: typed ids, descriptions of bodies, colliders, materials and
// joints, query hits and contact events. Units are metres, kilograms, seconds; angles in degrees
// except angular velocities (radians per second, as the solver integrates them).
#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace engine {

// A generation-checked reference to a world record; a default id refers to nothing.
template <class Tag>
struct PhysicsId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: none
  bool valid() const { return generation != 0; }
  explicit operator bool() const { return valid(); }
  bool operator==(const PhysicsId&) const = default;
  auto operator<=>(const PhysicsId&) const = default;
};
using BodyId = PhysicsId<struct BodyTag>;
using ColliderId = PhysicsId<struct ColliderTag>;
using JointId = PhysicsId<struct JointTag>;

// Static bodies never move unless written; kinematic ones move only when told and push dynamic
// ones; dynamic ones are simulated.
enum class BodyKind { Static, Kinematic, Dynamic };

// How AddForce interprets its vector. Force and Acceleration act over one fixed step
// (velocity change = F x step / mass, or a x step); Impulse and VelocityChange act at once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

// How two materials' values combine for a contact. When the two colliders ask for different
// modes, the later one in this list wins (Maximum over Multiply over Minimum over Average).
enum class CombineMode { Average, Minimum, Multiply, Maximum };

enum class ShapeKind { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

// Frozen axes, world space: a frozen position axis keeps its coordinate, a frozen rotation axis
// stops turning about that world axis.
enum FreezeFlags : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezePositionZ = 1u << 2,
  kFreezeRotationX = 1u << 3,
  kFreezeRotationY = 1u << 4,
  kFreezeRotationZ = 1u << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

// A placement: position in metres, rotation as a unit quaternion.
struct Pose {
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
};

// Surface response of a collider.
struct PhysicsMaterialDesc {
  float dynamicFriction = 0.6f;  // Coulomb coefficient used by the solver, >= 0
  float staticFriction = 0.6f;   // kept for data; the solver has one coefficient (dynamicFriction)
  float bounciness = 0.0f;       // restitution, 0 (no bounce) .. 1 (elastic)
  CombineMode frictionCombine = CombineMode::Average;
  CombineMode bounceCombine = CombineMode::Average;
};

// The geometry of one collider in its own frame (sizes already scaled into metres).
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vec3 halfExtents{0.5f};           // Box: half size per axis
  float radius = 0.5f;              // Sphere, Capsule
  float height = 2.0f;              // Capsule: total height including both caps (>= 2 x radius)
  int axis = 1;                     // Capsule: 0 = x, 1 = y, 2 = z
  std::vector<Vec3> vertices;       // ConvexMesh: hull points; TriangleMesh: corners
  std::vector<uint32_t> indices;    // TriangleMesh: three corner indices per triangle
};

// One collider of a body. Trigger colliders report overlaps and never push.
struct ColliderDesc {
  ShapeDesc shape;
  Pose localPose;                   // in the body's frame (the body object's pose), metres
  PhysicsMaterialDesc material;
  bool isTrigger = false;
  bool enabled = true;
  int layer = 0;                    // 0..31; filters queries and trigger pairs
  void* user = nullptr;             // the owner's back reference (never read by the world)
};

// A body: the colliders attached to it move with it. Static bodies are the home of colliders
// that no rigid body owns.
struct BodyDesc {
  BodyKind kind = BodyKind::Dynamic;
  Pose pose;                        // of the body's object (not of its centre of mass)
  float mass = 1.0f;                // kg, > 0 (dynamic)
  float drag = 0.0f;                // 1/s: per step v *= 1 / (1 + step x drag)
  float angularDrag = 0.05f;        // 1/s: per step w *= 1 / (1 + step x angularDrag)
  bool useGravity = true;
  bool interpolate = false;         // keep the previous step's pose for render interpolation
  bool continuous = false;          // swept-sphere continuous collision (single-collider bodies)
  uint32_t freeze = kFreezeNone;    // FreezeFlags
  int layer = 0;                    // 0..31; filters the body's solid contacts
  std::optional<Vec3> centerOfMass; // in the body's frame; automatic from the colliders if unset
  void* user = nullptr;
};

enum class JointKind { Fixed, Hinge, ConeTwist, Spring };

// A joint between body A and body B (or the world when B is none). Anchors and axes are in A's
// frame; B's matching anchor is taken from the poses at creation unless given.
struct JointDesc {
  JointKind kind = JointKind::Fixed;
  BodyId bodyA;
  BodyId bodyB;                          // none: attached to the world
  Vec3 anchor{0.0f};                     // metres, A's frame
  Vec3 axis{1, 0, 0};                    // Hinge: turning axis; ConeTwist: twist axis (A's frame)
  Vec3 swingAxis{0, 1, 0};               // ConeTwist: the first swing axis (A's frame)
  std::optional<Vec3> connectedAnchor;   // metres, B's frame (world when B is none)
  bool enableCollision = false;          // whether A and B still collide with each other
  // Hinge
  bool useLimits = false;
  float lowerLimit = -90.0f;             // degrees
  float upperLimit = 90.0f;              // degrees
  // ConeTwist (the character joint of ragdolls)
  float swingLimit1 = 45.0f;             // degrees about swingAxis
  float swingLimit2 = 45.0f;             // degrees about axis x swingAxis
  float twistLimit = 30.0f;              // degrees about axis (symmetric)
  // Spring: pulls B's anchor towards A's anchor
  float spring = 10.0f;                  // N/m
  float damper = 0.2f;                   // N s/m
  float minDistance = 0.0f;              // metres: no pull closer than this
  float maxDistance = 0.0f;              // metres: free up to this distance (0: pulls always)
  // Breaking: the joint disables itself when its impulse over one step exceeds force x step.
  float breakForce = std::numeric_limits<float>::infinity();   // N
  float breakTorque = std::numeric_limits<float>::infinity();  // N m
};

// One hit of a query.
struct QueryHit {
  Vec3 point{0.0f};     // world
  Vec3 normal{0.0f};    // world, the surface normal facing the caster
  float distance = 0;   // metres along the cast
  ColliderId collider;
  BodyId body;
};

enum class ContactPhase { Enter, Stay, Exit };

// One contact point of a touching pair. The normal points from B towards A.
struct ContactPoint {
  Vec3 point{0.0f};      // world, on the surface between the two
  Vec3 normal{0.0f};     // unit, towards A
  float separation = 0;  // metres, negative when penetrating
  float impulse = 0;     // N s along the normal in this step
};

// A change or continuation of a touching (or, for triggers, overlapping) pair of colliders.
// A and B are ordered by collider index; the points of Enter and Stay events are in
// PhysicsWorld::contactPoints() at [firstPoint, firstPoint + pointCount).
struct ContactEvent {
  ContactPhase phase = ContactPhase::Enter;
  bool trigger = false;          // at least one of the two colliders is a trigger
  ColliderId colliderA, colliderB;
  BodyId bodyA, bodyB;
  uint32_t firstPoint = 0;
  uint32_t pointCount = 0;
  Vec3 impulse{0.0f};            // total normal impulse on A in this step (N s)
  Vec3 relativeVelocity{0.0f};   // velocity of B minus velocity of A before the step (m/s)
};

}  // namespace engine
