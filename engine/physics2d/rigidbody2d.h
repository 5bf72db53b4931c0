// Rigidbody2D: puts its object under flat physics in the x-y plane (position x, y and the z angle
// of the object). The 2D colliders on the object and on descendants without a body of their own
// form its shape. Values can be set before the body exists; they apply when the 2D physics system
// picks the body up (at the next step or query).
#pragma once

#include "engine/core/component.h"
#include "engine/physics2d/physics2d_world.h"

namespace engine {

class Physics2DSystem;

// Dynamic bodies are simulated; kinematic ones move only when told (and push dynamic ones);
// static ones stay where their object is put.
enum class RigidbodyType2D { Dynamic, Kinematic, Static };
// Continuous sweeps a fast body against dynamic bodies as well as static ones.
enum class CollisionDetection2D { Discrete, Continuous };

class Rigidbody2D : public Component {
  TRICKSHOT_TYPE(Rigidbody2D)

 public:
  ~Rigidbody2D() override;
  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // --- settings ---
  RigidbodyType2D bodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D type);        // default Dynamic
  bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
  void SetKinematic(bool on);                    // Kinematic, or back to Dynamic
  bool useAutoMass() const { return useAutoMass_; }
  void SetUseAutoMass(bool on);                  // default off: mass from area x density when on
  float mass() const;                            // kg: the body's mass once it exists
  void SetMass(float kg);                        // > 0; default 1 kg (ignored with auto mass)
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);             // default 1
  float drag() const { return drag_; }
  void SetDrag(float perSecond);                 // default 0; v *= 1 / (1 + step x drag) per step
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float perSecond);          // default 0.05
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool on);               // default off
  bool interpolate() const { return interpolate_; }
  void SetInterpolate(bool on);                  // default off: render poses between steps
  CollisionDetection2D collisionDetection() const { return collisionDetection_; }
  void SetCollisionDetection(CollisionDetection2D mode);

  // --- state (read from the simulation) ---
  Vec2 velocity() const;                         // m/s
  void SetVelocity(const Vec2& v);               // dynamic and kinematic bodies
  float angularVelocity() const;                 // degrees/s about +z
  void SetAngularVelocity(float degreesPerSecond);
  Vec2 position() const;                         // the body's pose after the last step, not interpolated
  float rotation() const;                        // degrees about +z
  void SetPosition(const Vec2& p);               // teleports body and object
  void SetRotation(float degrees);
  void MovePosition(const Vec2& p);              // reached at the end of the next step; kinematic bodies push
  void MoveRotation(float degrees);              // along the shorter arc

  // --- forces (each wakes the body; kinematic and static bodies ignore them) ---
  void AddForce(const Vec2& force, ForceMode mode = ForceMode::Force);
  void AddTorque(float torque, ForceMode mode = ForceMode::Force);

  // --- sleep (an inactive or disabled body reads as asleep) ---
  bool IsSleeping() const;
  bool IsAwake() const { return !IsSleeping(); }
  void WakeUp();
  void Sleep();

  Body2DId bodyId() const { return body_; }

 private:
  friend class Physics2DSystem;
  Physics2DSystem* System() const;
  // The body id, asking the system to create it first when needed; none without a system.
  Body2DId Body() const;
  void Apply();

  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  bool useAutoMass_ = false;
  float mass_ = 1.0f;
  float gravityScale_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  bool interpolate_ = false;
  CollisionDetection2D collisionDetection_ = CollisionDetection2D::Discrete;

  // Owned by the 2D physics system.
  Body2DId body_;
  Physics2DSystem* system_ = nullptr;
  RigidbodyType2D madeAs_ = RigidbodyType2D::Dynamic;  // the kind the world body was made with
  uint64_t seenVersion_ = 0;
  Vec2 previousPosition_{0.0f};  // the pose before the last step, for interpolation
  float previousAngle_ = 0.0f;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::RigidbodyType2D, "Dynamic", "Kinematic", "Static")
TRICKSHOT_ENUM_NAMES(engine::CollisionDetection2D, "Discrete", "Continuous")
