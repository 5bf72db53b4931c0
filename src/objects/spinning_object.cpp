/*
 * Keeps a body pinned to an axle and turns bullet entries into pushes on it. The rebuild makes the
 * body and hinge first, then lays a named preset over them, which also supplies the push strength
 * used later by the trigger callback. Both contact callbacks end by reporting the body to the
 * level controller, which is looked up when first needed and then kept in a handle.
 */
#include "src/objects/spinning_object.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/player/bullet.h"

#include <cmath>

namespace trickshot {

using engine::Vec3;

void SpinningObject::Reflect(engine::FieldVisitor& v) {
  v.Field("rb", rb);
  v.Field("boxCollider", boxCollider);
  v.Field("physicsSettingName", physicsSettingName);
  v.Field("moveForce", moveForce);
  v.Field("spinAxis", spinAxis);
}

Vec3 SpinningObject::Axis() const {
  const float length = glm::length(spinAxis);
  // The length is tested before the division: a zero vector would give NaN, and one that already
  // holds NaN or infinity fails the finite test. An axis of (0, 0, 2) comes back as (0, 0, 1).
  if (!std::isfinite(length) || length < 1e-6f) return kDefaultAxis;
  return spinAxis / length;
}

void SpinningObject::OnValueChanged() {
  engine::Rigidbody* body = EnsureRigidbody();
  if (!boxCollider) boxCollider = GetComponentInChildren<engine::BoxCollider>(true);
  // The body and axle exist by now, so leaving here or at the missing preset still gives a working
  // hinge, with drag, mass, surface and moveForce left as they were.
  if (physicsSettingName.empty()) return;
  const DynamicPhysicsSettings* preset = GameSettings::GetDynamicPhysicsSettings(physicsSettingName);
  if (!preset) {
    engine::Log::Warning("SpinningObject {}: no physics preset named {}", sceneObject().name(), physicsSettingName);
    return;
  }
  body->SetAngularDrag(preset->angularDrag);
  // A preset mass of zero or less means the body keeps its own mass.
  if (preset->mass > 0) body->SetMass(preset->mass);
  for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) c->SetSharedMaterial(preset->physicMaterial);
  moveForce = preset->moveForce;
}

engine::Rigidbody* SpinningObject::EnsureRigidbody() {
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = sceneObject().AddComponent<engine::Rigidbody>();
  engine::Rigidbody* body = rb.get();
  body->SetUseGravity(false);
  body->SetKinematic(false);
  body->SetInterpolate(true);
  // The physics sweeps only bodies of one convex collider about their own centre; a spinner turns
  // about its axle through several paddles, so it is stepped discretely (it never travels).
  body->SetCollisionDetection(engine::CollisionDetection::Discrete);
  // No axis is frozen on the body, because the hinge alone limits its movement.
  body->SetConstraints(engine::kFreezeNone);
  body->SetCenterOfMass(Vec3(0));
  // The axle: a hinge to the world about the spinner's own axis, so it turns about that axis
  // only, however the prop is turned in the level.
  if (!axle_) axle_ = GetComponent<engine::HingeJoint>();
  if (!axle_) axle_ = sceneObject().AddComponent<engine::HingeJoint>();
  engine::HingeJoint* hinge = axle_.get();
  hinge->anchor = Vec3(0);
  hinge->axis = Axis();
  // An empty connected body ties the hinge to the world, so the spinner cannot drift away with
  // another object.
  hinge->connectedBody.Reset();
  return body;
}

void SpinningObject::CleanUp() {
  // The hinge goes before the body it acts on. When a handle is empty the component is looked up
  // on the node, so parts that were never cached are removed too.
  if (engine::HingeJoint* hinge = axle_ ? axle_.get() : GetComponent<engine::HingeJoint>()) engine::Destroy(hinge);
  if (engine::Rigidbody* body = rb ? rb.get() : GetComponent<engine::Rigidbody>()) engine::Destroy(body);
  axle_.Reset();
  rb.Reset();
}

GameController* SpinningObject::Controller() {
  if (!gameController) {
    if (GameManager::HasInstance()) gameController = GameManager::Instance()->gameController;
    // The scene search is the fallback for a missing manager or one without a controller.
    if (!gameController) gameController = engine::FindObjectOfType<GameController>();
  }
  return gameController.get();
}

void SpinningObject::Start() {
  Controller();
  if (glm::length(spinAxis) < 1e-6f || !std::isfinite(glm::length(spinAxis)))
    engine::Log::Warning("{}: SpinningObject.spinAxis ({}, {}, {}) has no direction; it turns about its x axis", Where(),
                         spinAxis.x, spinAxis.y, spinAxis.z);
}

void SpinningObject::AddRigidbodyToList() {
  GameController* controller = Controller();
  if (!controller || !rb) return;
  controller->AddActiveRigidbody(rb.get());
}

void SpinningObject::OnTriggerEnter(engine::Collider& other) {
  LayerManager* layers = LayerManager::Instance();
  if (!layers || other.sceneObject().layer() != layers->bulletLayer) return;
  if (const Bullet* bullet = other.GetComponentInParent<Bullet>())
    if (engine::Rigidbody* body = rb.get())
      body->AddForceAtPosition(bullet->MoveDirection() * moveForce, other.transform().position());
  // Reached for whatever enters on the bullet layer, even when no Bullet was found and no push
  // given.
  AddRigidbodyToList();
}

void SpinningObject::OnCollisionEnter(const engine::Collision&) { AddRigidbodyToList(); }

}  // namespace trickshot
