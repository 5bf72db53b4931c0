// SpinningObject: the behaviour of a spinner prop (a paddle wheel, a hanging flap): a body that
// stays where it is and only turns about one axis of its own, through the prop's origin (the
// axle of the models). A bullet that enters it pushes it along the bullet's flight at the
// bullet's position (the preset's moveForce, over one step), so it turns; as it turns it strikes
// what it meets (characters die, dynamic props are pushed). Every push and contact puts the body
// on the level controller's watch list, so the level stays open while it spins. Contacts count
// during a replay as well.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "src/objects/custom_behaviour.h"

#include <string>

namespace trickshot {

class GameController;

class SpinningObject : public CustomBehaviour {
  TRICKSHOT_TYPE(SpinningObject)
 public:
  // The axis a spinner turns about when none is given: the prop's own x axis (the models' axle).
  static constexpr engine::Vec3 kDefaultAxis{1, 0, 0};

  engine::Handle<engine::Rigidbody> rb;
  engine::Handle<engine::BoxCollider> boxCollider;  // the first box collider below the prop
  engine::Handle<GameController> gameController;
  std::string physicsSettingName = "Spinner";  // a DynamicPhysicsSettings record (authored)
  float moveForce = 0;                         // from that record
  // The turning axis in the prop's own frame (authored). A zero axis is reported and read as x.
  engine::Vec3 spinAxis = kDefaultAxis;

  void Reflect(engine::FieldVisitor& v) override;

  // The body and its axle, then the preset's angular drag, mass, surface and push strength.
  void OnValueChanged() override;
  // Removes the body and its axle.
  void CleanUp() override;
  // Finds or adds the node's body (dynamic without gravity, interpolated) and its axle.
  engine::Rigidbody* EnsureRigidbody();
  // Adds the body to the level controller's watch list (once).
  void AddRigidbodyToList();
  // The turning axis in the prop's frame, normalised (x for a zero or broken axis).
  engine::Vec3 Axis() const;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  GameController* Controller();
  engine::Handle<engine::HingeJoint> axle_;
};

}  // namespace trickshot
