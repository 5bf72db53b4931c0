/*
 * Drives a prop's body between a start pose and a target, spins it, or releases it as a free body.
 * StartMovement records the start pose and works out the target, and FixedUpdate then calls
 * StepMovement while movementActivated is set. StepMovement asks the shared state machine for the
 * state and progress, then turns them into body moves. Apart from that, OnValueChanged rebuilds
 * what hangs on the prop: the body, the mesh lists, the painted material and the arrow holder. The
 * button callbacks change the trigger and the material, which the rebuild then applies again.
 */
#include "src/objects/object_movement_controller_3d.h"

#include "src/objects/movement_state_machine.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_system.h"
#include "src/game/color_styles.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/arrow.h"
#include "src/objects/base_object.h"
#include "src/objects/watch_list.h"
#include "src/replay/replay_manager.h"

#include <cmath>

namespace trickshot {

using engine::Vec3;

namespace {

// Works on positions and on Euler angles alike; t is not clamped here, so callers clamp it.
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

}  // namespace

// Curves are stored only by name, and Awake looks them up. The keys must keep their spelling,
// "movmentTrigger" included, to match existing data.
void ObjectMovementController3D::Reflect(engine::FieldVisitor& v) {
  v.Field("movmentTrigger", movmentTrigger);
  v.Field("useGravity", useGravity);
  v.Field("useMovement", useMovement);
  v.Field("useRotation", useRotation);
  v.Field("separateMoveUpDown", separateMoveUpDown);
  v.Field("resetOnPlayerRevive", resetOnPlayerRevive);
  v.Field("customInputPressed", customInputPressed);
  v.Field("moveToPosition", moveToPosition);
  v.Field("moveToRotation", moveToRotation);
  v.Field("movementPlayMode", movementPlayMode);
  v.Field("moveUpDuration", moveUpDuration);
  v.Field("moveDownDuration", moveDownDuration);
  v.Field("moveUpWait", moveUpWait);
  v.Field("moveDownWait", moveDownWait);
  v.Field("moveUpCurveName", moveUpCurveName);
  v.Field("moveDownCurveName", moveDownCurveName);
  v.Field("rotationSpeed", rotationSpeed);
  v.Field("startVelocity", startVelocity);
  v.Field("startAngularVelocity", startAngularVelocity);
  v.Field("gravityScale", gravityScale);
  v.Field("targetRotation", targetRotation);
  v.Field("rotationSpeedVector", rotationSpeedVector);
  v.Field("useTargetRotation", useTargetRotation);
  v.Field("rb", rb);
}

// Euler degrees, the same form as downRotation, so that StepMovement can interpolate between the
// two.
Vec3 ObjectMovementController3D::TargetRotation() const { return engine::math::EulerAngles(targetRotation); }

void ObjectMovementController3D::Awake() {
  // The curves must be in place before StartMovement, as the steps that follow evaluate them.
  moveDownCurve = CurveManager::GetCurve(moveDownCurveName);
  moveUpCurve = CurveManager::GetCurve(moveUpCurveName);
  if (isMovingObject()) StartMovement();
  downPosition = transform().position();
  downRotation = transform().eulerAngles();
  ValidateRb();
}

// Looks for a body on the node before adding one, so repeated calls do not pile up bodies. Each
// call also makes the body kinematic again, so a caller that wants a free body has to release it
// afterwards.
engine::Rigidbody* ObjectMovementController3D::ValidateRb() {
  if (!rb) rb = GetComponent<engine::Rigidbody>();
  if (!rb) rb = sceneObject().AddComponent<engine::Rigidbody>();
  engine::Rigidbody* body = rb.get();
  body->SetKinematic(true);
  body->SetInterpolate(true);
  body->SetCollisionDetection(engine::CollisionDetection::ContinuousDynamic);
  return body;
}

void ObjectMovementController3D::OnValueChanged() {
  ValidateRb();
  meshObjets.clear();
  for (MeshObject* m : GetComponentsInChildren<MeshObject>(true)) meshObjets.push_back(m);
  // Without a BaseObject the combined mesh keeps its previous value.
  if (BaseObject* prop = GetComponent<BaseObject>()) combinedMesh = prop->GetCombinedMesh();
  EnsureMeshObjectsNoArrows();
  EnsureArrowTransform();
}

// Collects only the meshes under "ObjectPivot". The arrows hang under "ArrowTransform" beside it,
// so painting this list leaves them alone. Without a pivot the old list stays; without an
// objectMaterial the list is rebuilt but nothing is painted.
void ObjectMovementController3D::EnsureMeshObjectsNoArrows() {
  engine::Transform* pivot = transform().Find("ObjectPivot");
  if (!pivot) return;
  meshObjectsNoArrows.clear();
  for (MeshObject* m : pivot->sceneObject().GetComponentsInChildren<MeshObject>(true)) meshObjectsNoArrows.push_back(m);
  if (meshObjectsNoArrows.empty() || !objectMaterial) return;
  for (auto& m : meshObjectsNoArrows)
    if (m) m->SetMaterial(objectMaterial);
}

void ObjectMovementController3D::EnsureArrowTransform() {
  BaseObject* prop = GetComponent<BaseObject>();
  const std::string meshName = prop ? prop->MeshName() : std::string();
  engine::Transform* existing = transform().Find("ArrowTransform");
  // A mesh that takes no arrows loses the whole holder, and both handles are cleared so that
  // nothing refers to the destroyed nodes.
  if (!MeshAssets::ShouldAddArrowsToMesh(meshName)) {
    if (existing) engine::Destroy(&existing->sceneObject());
    arrowTransform.Reset();
    arrows.clear();
    return;
  }
  engine::SceneObject* holder = existing ? &existing->sceneObject() : nullptr;
  if (!holder) {
    holder = sceneObject().scene().CreateObject("ArrowTransform", &transform());
    holder->transform().SetLocalPosition(Vec3(0));
    holder->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    // Cancels the prop's scale so the arrows are not stretched: a prop scaled (2, 1, 4) gives the
    // holder (0.5, 1, 0.25). An axis scaled to zero has no inverse and gets 1. This is done only
    // when the holder is created.
    const Vec3 s = transform().lossyScale();
    auto inverse = [](float x) { return x != 0 ? 1 / x : 1.0f; };
    holder->transform().SetLocalScale({inverse(s.x), inverse(s.y), inverse(s.z)});
    MeshAssets::Utility::EnsureUnselectOnChildren(*holder);
  }
  arrowTransform = holder;
  // A wrong number of children means the set is incomplete or mixed, so all of them go and the
  // arrows are made anew.
  if (holder->transform().childCount() != kFaceSideCount) {
    // Walks a copy of the child list, because SetParent takes each child out of the real one
    // during the loop. Detaching also brings the holder's child count down at once.
    for (engine::Transform* child : std::vector<engine::Transform*>(holder->transform().children())) {
      child->SetParent(nullptr, false);
      engine::Destroy(&child->sceneObject());
    }
    arrows.clear();
  }
  if (arrows.empty()) {
    for (int side = 0; side < kFaceSideCount; ++side) {
      engine::SceneObject* node = holder->scene().CreateObject("Arrow", &holder->transform());
      node->EnsureComponent<Unselect>();
      Arrow* arrow = node->AddComponent<Arrow>();
      arrow->SetObjectMovementController(this, FaceSide(side));
      arrows.push_back(arrow);
    }
  }
  // Must come before the loop below, which uses each handle without checking it.
  std::erase_if(arrows, [](const engine::Handle<Arrow>& a) { return !a || a->IsDestroyed(); });
  for (auto& a : arrows) {
    a->UpdateMesh();
    a->SetMaterial(nullptr);
    a->UpdateArrow();
  }
}

// Keeps the material in objectMaterial as well as painting it, so a later OnValueChanged paints
// the rebuilt meshes the same way. The list is refreshed first so that newly added meshes get the
// colour too.
void ObjectMovementController3D::ApplyColorOnConnectedObject(const engine::MaterialPtr& material) {
  EnsureMeshObjectsNoArrows();
  objectMaterial = material;
  for (auto& m : meshObjectsNoArrows)
    if (m) m->SetMaterial(material);
}

// Undoes ConnectedToButton: the prop starts by itself again. Clearing objectMaterial stops
// EnsureMeshObjectsNoArrows from painting the button's colour back on.
void ObjectMovementController3D::RemovedFromButton() {
  movmentTrigger = MovementTrigger::Moving;
  objectMaterial = nullptr;
  if (!arrows.empty()) {
    for (auto& a : arrows)
      if (a) a->SetMaterial(nullptr);
    return;
  }
  // Reached only by a prop without arrows. The first mesh with "Color" in its name gets the
  // theme's neutral material, and the search ends there even if the theme has none.
  for (MeshObject* m : GetComponentsInChildren<MeshObject>(true)) {
    engine::MeshPtr mesh = m->GetMesh();
    if (mesh && mesh->name.find("Color") != std::string::npos) {
      if (const engine::MaterialPtr& neutral = BaseObject::CurrentTheme().objectsMaterial) m->SetMaterial(neutral);
      break;
    }
  }
}

void ObjectMovementController3D::UpdateArrows() {
  for (auto& a : arrows)
    if (a) a->UpdateArrow();
}

void ObjectMovementController3D::StartMovement() {
  const bool usableGravity = useGravity && movmentTrigger != MovementTrigger::CustomInput;
  // Gives up before hasMoved is set when nothing is enabled, so the prop can still start later.
  // CustomInput ignores gravity, so with gravity alone it does not start.
  if (hasMoved || movementActivated || (!useMovement && !useRotation && !usableGravity)) return;
  hasMoved = true;
  downPosition = transform().position();
  downRotation = transform().eulerAngles();
  if (usableGravity) {
    // A falling start: the prop becomes a free body and the state machine stays still.
    const int dynamicLayer = engine::Physics::NameToLayer("Dynamic");
    // A negative index means there is no such layer, and the prop then keeps its own.
    if (dynamicLayer >= 0) sceneObject().SetLayer(dynamicLayer);
    // ValidateRb makes the body kinematic, so the release has to come after it, and the velocities
    // after the release.
    engine::Rigidbody* body = ValidateRb();
    body->SetKinematic(false);
    body->SetUseGravity(true);
    body->SetVelocity(startVelocity);
    body->SetAngularVelocity(startAngularVelocity);
    body->WakeUp();
    WatchBody(body);
    return;
  }
  movementActivated = true;
  // The position target is an offset from the start, (2, 0, 1) plus (1, 0, 0) giving (3, 0, 1),
  // whereas the rotation target is an absolute orientation.
  upPosition = downPosition + moveToPosition;
  upRotation = TargetRotation();
  currentState = MovementState::MoveUp;
  stateTime = 0;
}

void ObjectMovementController3D::ReviveReset() {
  if (!resetOnPlayerRevive) return;
  hasMoved = false;
  movementActivated = false;
  const engine::Quat rotation = engine::math::Euler(downRotation);
  // The transform is put back before StartMovement runs below, because that reads the start pose
  // from it. The body gets the same pose so the two agree.
  transform().SetPositionAndRotation(downPosition, rotation);
  if (engine::Rigidbody* body = ValidateRb()) {
    body->SetPosition(downPosition);
    body->SetRotation(rotation);
    body->SetVelocity(Vec3(0));
    body->SetAngularVelocity(Vec3(0));
  }
  currentState = MovementState::MoveUp;
  stateTime = 0;
  if (isMovingObject()) StartMovement();
}

// Falls back to a search when the handle is empty, so a body that was never validated is removed
// too.
void ObjectMovementController3D::CleanUp() {
  if (engine::Rigidbody* body = rb ? rb.get() : GetComponent<engine::Rigidbody>()) engine::Destroy(body);
  rb.Reset();
}

// (0, 1) turned by 90 degrees gives (-1, 0).
engine::Vec2 ObjectMovementController3D::Rotate(const engine::Vec2& v, float degrees) {
  const float r = degrees * engine::math::kDeg2Rad;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Without a body the node itself is placed, so the prop still moves.
void ObjectMovementController3D::MoveBodyTo(const Vec3& position) {
  if (engine::Rigidbody* body = rb.get()) body->MovePosition(position);
  else transform().SetPosition(position);
}

void ObjectMovementController3D::TurnBodyTo(const engine::Quat& rotation) {
  if (engine::Rigidbody* body = rb.get()) body->MoveRotation(rotation);
  else transform().SetRotation(rotation);
}

// The replay check is made here and not in StepMovement, so a direct call to StepMovement moves
// the prop even during a replay.
void ObjectMovementController3D::FixedUpdate() {
  if (ReplayManager::isPlayingReplay() || !movementActivated) return;
  StepMovement(engine::Time::fixedDeltaTime());
}

void ObjectMovementController3D::StepMovement(float step) {
  const bool separate = enableSeparateMoveUpDown();
  // The way back uses the up curve, duration and wait unless it has its own.
  const engine::AnimationCurve& downCurve = separate ? moveDownCurve : moveUpCurve;
  const MovementTimes times{moveUpDuration, moveUpWait, separate ? moveDownDuration : moveUpDuration,
                            separate ? moveDownWait : moveUpWait};
  const MovementStep s = AdvanceMovementState(currentState, stateTime, step, times);
  const MovementState state = s.state;
  const float p = s.progress;
  const bool finished = s.finished;
  float t = stateTime;

  if (useMovement) {
    if (movmentTrigger == MovementTrigger::CustomInput) {
      t += customInputPressed ? step / moveUpDuration : -step / moveDownDuration;
      stateTime = engine::math::Clamp01(t);
      // Both directions follow moveUpCurve; only the durations differ.
      MoveBodyTo(LerpUnclamped(downPosition, upPosition, engine::math::Clamp01(moveUpCurve.Evaluate(stateTime))));
    } else if (state == MovementState::MoveUp) {
      if (finished) {
        // Goes to the exact target rather than the curve's last value, so a curve that does not
        // end at 1 leaves no gap.
        MoveBodyTo(upPosition);
        // Only an OnAction prop stops here. hasMoved stays set, so StartMovement will not run it
        // again, but ToggleMovementActivated can resume it.
        if (isOnAction() && movementPlayMode == MovementPlayMode::PlayOnce) movementActivated = false;
      } else {
        MoveBodyTo(LerpUnclamped(downPosition, upPosition, engine::math::Clamp01(moveUpCurve.Evaluate(p))));
      }
    } else if (state == MovementState::MoveDown) {
      if (finished) {
        MoveBodyTo(downPosition);
        if (isOnAction() && movementPlayMode == MovementPlayMode::PlayLoopOnce) movementActivated = false;
      } else {
        MoveBodyTo(LerpUnclamped(upPosition, downPosition, engine::math::Clamp01(downCurve.Evaluate(p))));
      }
    }
  }

  if (useRotation) {
    if (!useTargetRotation) {
      // The small turn is multiplied on the right, so it is about the prop's own axes: 180 degrees
      // per second with a step of 0.02 adds 3.6 degrees. It does not depend on the state, so the
      // spin goes on during the waits.
      const engine::Quat current = rb ? rb->rotation() : transform().rotation();
      TurnBodyTo(current * engine::math::Euler(rotationSpeedVector * step));
    } else if (state == MovementState::MoveUp || state == MovementState::MoveDown) {
      const bool up = state == MovementState::MoveUp;
      const Vec3& from = up ? downRotation : upRotation;
      const Vec3& to = up ? upRotation : downRotation;
      const float eased = engine::math::Clamp01((up ? moveUpCurve : downCurve).Evaluate(p));
      // Each Euler component is interpolated separately: from y 0 to y 90, an eased value of 0.5
      // gives 45. At the end of a way the exact target is used.
      TurnBodyTo(engine::math::Euler(finished ? to : LerpUnclamped(from, to, eased)));
      if (finished && isOnAction() && movementPlayMode == MovementPlayMode::PlayLoopOnce) movementActivated = false;
    }
  }
}

}  // namespace trickshot
