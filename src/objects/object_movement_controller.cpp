/*
 * Moves a kinematic flat body between two poses in the plane's frame, spins it, or hands it to the
 * physics as a falling body. Start records the resting pose, then either starts the movement or
 * places a box whose trigger event starts it later. StartMovement works once: hasMoved blocks
 * another start until ReviveReset clears it. It leads either to falling_ or to movementActivated,
 * and FixedUpdate reads these to choose between the fall check and the state machine. Poses are
 * read through PlanePosition and PlaneAngle, so they come from the body whenever there is one.
 */
#include "src/objects/object_movement_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d_system.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/objects/proximity_trigger.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

using engine::Vec2;
using engine::Vec3;

namespace {

// Does not clamp t, so callers clamp the curve value first to keep the piece between a and b.
Vec3 LerpPosition(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

}  // namespace

// The strings are the keys the values are known by, so "movmentTrigger" has to keep its spelling
// to match existing data. Run-time state and getShape are left out.
void ObjectMovementController::Reflect(engine::FieldVisitor& v) {
  v.Field("movmentTrigger", movmentTrigger);
  v.Field("useGravity", useGravity);
  v.Field("useMovement", useMovement);
  v.Field("useRotation", useRotation);
  v.Field("separateMoveUpDown", separateMoveUpDown);
  v.Field("resetOnPlayerRevive", resetOnPlayerRevive);
  v.Field("customInputPressed", customInputPressed);
  v.Field("moveToPosition", moveToPosition);
  v.Field("moveToRotation", moveToRotation);
  v.Field("moveTriggerPosition", moveTriggerPosition);
  v.Field("moveTriggerSize", moveTriggerSize);
  v.Field("moveTriggerRotation", moveTriggerRotation);
  v.Field("movementPlayMode", movementPlayMode);
  v.Field("moveUpDuration", moveUpDuration);
  v.Field("moveDownDuration", moveDownDuration);
  v.Field("moveUpWait", moveUpWait);
  v.Field("moveDownWait", moveDownWait);
  v.Field("moveUpCurveName", moveUpCurveName);
  v.Field("moveDownCurveName", moveDownCurveName);
  v.Field("moveUpCurve", moveUpCurve);
  v.Field("moveDownCurve", moveDownCurve);
  v.Field("rotationSpeed", rotationSpeed);
  v.Field("startVelocity", startVelocity);
  v.Field("gravityScale", gravityScale);
  v.Field("startAngularVelocity", startAngularVelocity);
  v.Field("rb2d", rb2d);
}

void ObjectMovementController::ValidateRb2d() {
  if (!rb2d) rb2d = sceneObject().EnsureComponent<engine::Rigidbody2D>();
  engine::Rigidbody2D* body = rb2d.get();
  body->SetBodyType(engine::RigidbodyType2D::Kinematic);
  body->SetInterpolate(true);
}

// The body is interpolated, so its own position is taken for x and y rather than the node's; the
// body has no height, so z comes from the node.
Vec3 ObjectMovementController::PlanePosition() const {
  const Vec3 node = engine::Physics2D::WorldToPlane(transform().position());
  if (engine::Rigidbody2D* body = rb2d.get()) {
    const Vec2 p = body->position();
    return {p.x, p.y, node.z};
  }
  return node;
}

float ObjectMovementController::PlaneAngle() const {
  if (engine::Rigidbody2D* body = rb2d.get()) return body->rotation();
  return engine::math::EulerAngles(engine::Physics2D::WorldToPlane(transform().rotation())).z;
}

// Drops planePosition.z, as the body knows only x and y. An empty angle leaves the turn alone, so
// the spin in FixedUpdate can set it in the same step.
void ObjectMovementController::MoveBody(const Vec3& planePosition, std::optional<float> angle) {
  engine::Rigidbody2D* body = rb2d.get();
  if (!body) return;
  body->MovePosition({planePosition.x, planePosition.y});
  if (angle) body->MoveRotation(*angle);
}

void ObjectMovementController::Start() {
  // The body first: a piece that starts falling at once must not be made kinematic again after.
  ValidateRb2d();
  // Recorded even when nothing starts yet, so ReviveReset has a pose to return to for a Proximity
  // piece that was never set off.
  downPosition = PlanePosition();
  downRotation = PlaneAngle();
  if (isMovingObject())
    StartMovement();
  else if (isProximityTrigger())
    CreateProximityTrigger();
}

void ObjectMovementController::CreateProximityTrigger() {
  engine::SceneObject& self = sceneObject();
  // Created under the piece's parent, not the piece, so the box stays where it is when the piece
  // moves off.
  engine::SceneObject* node = self.scene().CreateObject("ProximityTrigger", transform().parent());
  if (LayerManager* layers = LayerManager::Instance()) node->SetLayer(layers->triggerLayer);
  // The offset is added along the plane's axes and is not turned with the piece: a piece at (2, 1)
  // with offset (0, 2) puts the box at (2, 3).
  const Vec3 at = PlanePosition() + Vec3(moveTriggerPosition.x, moveTriggerPosition.y, 0);
  node->transform().SetPositionAndRotation(engine::Physics2D::PlaneToWorld(at),
                                           engine::Physics2D::PlaneToWorld(engine::math::Euler(0, 0, moveTriggerRotation)));
  auto* box = node->AddComponent<engine::BoxCollider2D>();
  box->SetSize(moveTriggerSize);
  box->SetTrigger(true);
  ProximityTrigger* trigger = node->AddComponent<ProximityTrigger>();
  // The dashed edge lies on the floor below the box (the plane's +z points down into the floor).
  const float height = std::max(0.0f, engine::Physics2D::PlaneToWorld(at).y);
  // With the plane 0.5 above the floor this passes 0.47, which leaves the edge 0.03 above the
  // floor.
  trigger->DrawBox(moveTriggerSize, height - 0.03f);
  engine::Handle<ObjectMovementController> self2(this);
  engine::Handle<engine::SceneObject> triggerNode(node);
  // Captures handles rather than pointers, so an event that comes after the mover is gone finds a
  // null handle and does nothing.
  trigger->OnTrigger.Subscribe([self2, triggerNode] {
    ObjectMovementController* mover = self2.get();
    if (!mover) return;
    if (ReplayController* recorder = mover->GetComponent<ReplayController>())
      recorder->AddToggleGo(triggerNode.get(), false);
    mover->StartMovement();
  });
  proximityTrigger = trigger;
}

void ObjectMovementController::StartMovement() {
  if (hasMoved || movementActivated) return;
  // Returns before hasMoved is set, so a piece with nothing enabled can still start once a flag is
  // turned on.
  if (!enabledMovement() && !enabledRotation() && !enabledGravity()) return;
  hasMoved = true;
  // Gravity wins over movement and rotation: movementActivated stays false, and the state machine
  // never runs during a fall.
  if (enabledGravity()) {
    StartFalling();
    return;
  }
  movementActivated = true;
  downPosition = PlanePosition();
  rotation = PlaneAngle();
  // The far pose is relative to the pose at this moment: from (2, 1) with offset (3, 0) it is (5,
  // 1), and a curve value of 0.5 gives (3.5, 1). Angles add up as plain degrees, so 30 with a
  // moveToRotation of 90 ends at 120.
  upPosition = downPosition + moveToPosition;
  downRotation = rotation;
  upRotation = downRotation + moveToRotation;
  currentState = MovementState::MoveUp;
  stateTime = 0;
}

void ObjectMovementController::StartFalling() {
  downPosition = PlanePosition();
  downRotation = PlaneAngle();
  engine::SceneObject& self = sceneObject();
  // Must be read before SetLayer below, because ReviveReset puts this layer back.
  layerBeforeFalling_ = self.layer();
  if (LayerManager* layers = LayerManager::Instance()) self.SetLayer(layers->dynamicLayer);
  falling_ = true;
  engine::Rigidbody2D* body = rb2d.get();
  if (!body) return;
  // The body must be dynamic before it is given velocities and gravity.
  body->SetBodyType(engine::RigidbodyType2D::Dynamic);
  body->SetUseAutoMass(true);
  body->SetVelocity(startVelocity);
  body->SetAngularVelocity(startAngularVelocity);
  body->SetGravityScale(gravityScale);
  body->WakeUp();
  GameController* controller = GameManager::HasInstance() ? GameManager::Instance()->gameController.get() : nullptr;
  if (!controller) controller = engine::FindObjectOfType<GameController>();
  if (controller) controller->AddActiveRigidbody2D(body);
}

void ObjectMovementController::CheckFallLimit() {
  // The limit is on the plane's y, not on the height above the floor. The switch-off is recorded
  // before the piece goes inactive, so the replay has it too.
  if (PlanePosition().y >= GameSettings::InGame().deactivateAtYPos) return;
  if (ReplayController* recorder = GetComponent<ReplayController>()) recorder->AddToggleGo(&sceneObject(), false);
  sceneObject().SetActive(false);
}

void ObjectMovementController::FixedUpdate() {
  if (ReplayManager::isPlayingReplay()) return;
  if (falling_) {
    CheckFallLimit();
    return;
  }
  if (!movementActivated) return;
  const float step = engine::Time::fixedDeltaTime();
  if (useMovement) {
    if (isCustomInput()) {
      // Here stateTime is a fraction from 0 to 1, not seconds: with a step of 0.02 and a
      // moveUpDuration of 0.5 it grows by 0.04, so a full press takes 25 steps. Letting go runs it
      // back over moveDownDuration, whatever separateMoveUpDown says. The max keeps a zero
      // duration from dividing by zero.
      stateTime += customInputPressed ? step / std::max(moveUpDuration, 1e-6f) : -step / std::max(moveDownDuration, 1e-6f);
      stateTime = engine::math::Clamp01(stateTime);
      const float curve = moveUpCurve.Evaluate(stateTime);
      // The position stays between the two poses, while the angle takes the raw curve value and
      // can swing past them if the curve overshoots.
      MoveBody(LerpPosition(downPosition, upPosition, engine::math::Clamp01(curve)),
               engine::math::LerpUnclamped(downRotation, upRotation, curve));
    } else {
      const bool separate = enableSeparateMoveUpDown();
      // Without a separate way back, the up duration and wait serve both ways.
      const MovementTimes times{moveUpDuration, moveUpWait, separate ? moveDownDuration : moveUpDuration,
                                separate ? moveDownWait : moveUpWait};
      const engine::AnimationCurve& downCurve = separate ? moveDownCurve : moveUpCurve;
      const MovementStep s = AdvanceMovementState(currentState, stateTime, step, times);
      // One way, from one pose to the other along its curve; at its end exactly on the far pose,
      // where a Proximity piece in `stopMode` stops. A spinning piece keeps its spin.
      auto way = [&](const Vec3& from, const Vec3& to, float fromAngle, float toAngle,
                     const engine::AnimationCurve& curve, MovementPlayMode stopMode) {
        const float c = s.finished ? 1.0f : engine::math::Clamp01(curve.Evaluate(s.progress));
        const float angle = s.finished ? toAngle : engine::math::Lerp(fromAngle, toAngle, c);
        MoveBody(s.finished ? to : LerpPosition(from, to, c), useRotation ? std::nullopt : std::optional<float>(angle));
        // PlayOnce stops at the far pose and PlayLoopOnce back at the start. Clearing the flag
        // also ends the spin from the next step on; Moving pieces are not stopped here.
        if (s.finished && isProximityTrigger() && movementPlayMode == stopMode) movementActivated = false;
      };
      // In the other states no move is requested, so the piece rests during its waits.
      if (s.state == MovementState::MoveUp)
        way(downPosition, upPosition, downRotation, upRotation, moveUpCurve, MovementPlayMode::PlayOnce);
      else if (s.state == MovementState::MoveDown)
        way(upPosition, downPosition, upRotation, downRotation, downCurve, MovementPlayMode::PlayLoopOnce);
    }
  }
  if (enabledRotation()) {
    rotation += step * rotationSpeed;
    if (engine::Rigidbody2D* body = rb2d.get()) body->MoveRotation(rotation);
  }
}

void ObjectMovementController::ReviveReset() {
  // The flags are cleared first because StartMovement at the end refuses to run while either is
  // set. The body must also be back in place by then, since StartMovement reads its pose as the
  // new starting pose.
  if (!resetOnPlayerRevive) return;
  hasMoved = false;
  movementActivated = false;
  if (falling_) {
    sceneObject().SetLayer(layerBeforeFalling_);
    falling_ = false;
  }
  if (engine::Rigidbody2D* body = rb2d.get()) {
    body->SetBodyType(engine::RigidbodyType2D::Kinematic);
    body->SetVelocity(Vec2(0.0f));
    body->SetAngularVelocity(0);
    body->SetPosition({downPosition.x, downPosition.y});
    body->SetRotation(downRotation);
  }
  currentState = MovementState::MoveUp;
  stateTime = 0;
  if (ProximityTrigger* trigger = proximityTrigger.get()) trigger->sceneObject().SetActive(true);
  if (isMovingObject()) StartMovement();
}

// (1, 0) turned by 90 degrees gives (0, 1).
Vec2 ObjectMovementController::Rotate(const Vec2& v, float degrees) {
  const float a = degrees * engine::math::kDeg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

}  // namespace trickshot
