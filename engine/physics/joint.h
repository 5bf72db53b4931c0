// Joints as components: each ties the Rigidbody on its object to a connected Rigidbody (or to
// the world when none). Anchors and axes are in the object's local units.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

#include <limits>

namespace engine {

class PhysicsSystem;
class Rigidbody;

class Joint : public Component {
 public:
  ~Joint() override;
  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Handle<Rigidbody> connectedBody;            // none: the world
  Vec3 anchor{0.0f};                          // local to this object
  Vec3 axis{1, 0, 0};                         // local to this object
  bool autoConfigureConnectedAnchor = true;   // take the connected anchor from the poses at creation
  Vec3 connectedAnchor{0.0f};                 // local to the connected object (world when none)
  bool enableCollision = false;
  float breakForce = std::numeric_limits<float>::infinity();   // N
  float breakTorque = std::numeric_limits<float>::infinity();  // N m

  // True once the joint broke; it no longer acts.
  bool broken() const;
  // Re-creates the joint from the current fields and poses (after changing fields at run time).
  void Rebuild();

 protected:
  // Fills the kind-specific part of the description.
  virtual void Describe(JointDesc& desc) const = 0;

 private:
  friend class PhysicsSystem;
  JointId joint_;
  PhysicsSystem* system_ = nullptr;
  bool pending_ = true;
};

class FixedJoint : public Joint {
  TRICKSHOT_TYPE(FixedJoint)

 protected:
  void Describe(JointDesc& desc) const override { desc.kind = JointKind::Fixed; }
};

class HingeJoint : public Joint {
  TRICKSHOT_TYPE(HingeJoint)

 public:
  void Reflect(FieldVisitor& v) override;
  bool useLimits = false;
  float minLimit = -90.0f;  // degrees
  float maxLimit = 90.0f;   // degrees

 protected:
  void Describe(JointDesc& desc) const override;
};

// The ragdoll joint: twist about `axis`, swing about `swingAxis` and about their cross product.
class CharacterJoint : public Joint {
  TRICKSHOT_TYPE(CharacterJoint)

 public:
  void Reflect(FieldVisitor& v) override;
  Vec3 swingAxis{0, 1, 0};
  float swing1Limit = 40.0f;  // degrees
  float swing2Limit = 40.0f;  // degrees
  float twistLimit = 20.0f;   // degrees either way

 protected:
  void Describe(JointDesc& desc) const override;
};

class SpringJoint : public Joint {
  TRICKSHOT_TYPE(SpringJoint)

 public:
  void Reflect(FieldVisitor& v) override;
  float spring = 10.0f;  // N/m
  float damper = 0.2f;   // N s/m

 protected:
  void Describe(JointDesc& desc) const override;
};

}  // namespace engine
