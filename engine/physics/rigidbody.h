// Rigidbody: puts its object under physics. The colliders on the object and on descendants
// without a body of their own form its shape. Values can be set before the body exists; they
// apply when the physics system picks the body up (at the next step or query).
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

#include <optional>

namespace engine {

class PhysicsSystem;

enum class CollisionDetection { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

class Rigidbody : public Component {
  TRICKSHOT_TYPE(Rigidbody)

 public:
  ~Rigidbody() override;
  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // --- settings ---
  float mass() const { return mass_; }
  void SetMass(float kg);                       // > 0; default 1 kg
  float drag() const { return drag_; }
  void SetDrag(float perSecond);                // default 0; v *= 1 / (1 + step x drag) per step
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float perSecond);         // default 0.05
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);                  // default on
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool on);                   // default off
  bool interpolate() const { return interpolate_; }
  void SetInterpolate(bool on);                 // default off: render poses between steps
  CollisionDetection collisionDetection() const { return collisionDetection_; }
  void SetCollisionDetection(CollisionDetection mode);  // any continuous mode sweeps (dynamic only)
  uint32_t constraints() const { return constraints_; }
  void SetConstraints(uint32_t freezeFlags);    // FreezeFlags, world axes

  // --- state (read from the simulation) ---
  Vec3 velocity() const;                        // m/s
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;                 // rad/s
  void SetAngularVelocity(const Vec3& w);
  Vec3 position() const;                        // the body's pose after the last step, not interpolated
  Quat rotation() const;
  void SetPosition(const Vec3& p);              // teleports body and object
  void SetRotation(const Quat& q);
  void MovePosition(const Vec3& p);             // reached at the end of the next step; kinematic bodies push
                                                // (a kinematic body otherwise follows its object)
  void MoveRotation(const Quat& q);
  Vec3 centerOfMass() const;                    // local to the object
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();                     // back to automatic
  Vec3 worldCenterOfMass() const;

  // --- forces (each wakes the body) ---
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  // --- sleep (an inactive or disabled body reads as asleep) ---
  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  BodyId bodyId() const { return body_; }

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;
  // The body id, asking the system to create it first when needed; none without a system.
  BodyId Body() const;

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool interpolate_ = false;
  CollisionDetection collisionDetection_ = CollisionDetection::Discrete;
  int constraintsField_ = 0;  // the serialised form of constraints_
  uint32_t constraints_ = 0;
  std::optional<Vec3> centerOfMass_;

  // Owned by the physics system.
  BodyId body_;
  PhysicsSystem* system_ = nullptr;
  uint64_t seenVersion_ = 0;
  int seenLayer_ = -1;
  bool seenActive_ = false;
  // A kinematic body follows its object; only one moved by MovePosition or MoveRotation writes its
  // pose back (so a kinematic child of a moving body keeps its place under it).
  bool moveRequested_ = false;  // asked since the last write-back
  bool movePending_ = false;    // asked before the last write-back: reached in this step
  bool movedLastStep_ = false;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::CollisionDetection, "Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative")
