// ObjectMovementController3D: the behaviour of a moving prop. A small state machine drives the
// prop's kinematic body along a fixed offset and/or turns it, with a pause before each way; it
// starts when the level starts, when a button fires it, when a bullet or a dynamic prop hits it,
// or the prop simply drops as a falling body. Moves are kinematic moves, so the prop pushes what
// it meets. Arrows on the faces of its bounds (Arrow) show where it will go.
#pragma once

#include "engine/anim/curve.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "src/meshes/mesh_object.h"
#include "src/objects/custom_behaviour.h"
#include "src/objects/movement_types.h"

#include <string>
#include <vector>

namespace trickshot {

class Arrow;

class ObjectMovementController3D : public CustomBehaviour {
  TRICKSHOT_TYPE(ObjectMovementController3D)
 public:
  // What starts the movement.
  enum class MovementTrigger : int {
    OnAction = 0,     // a button, a bullet or a dynamic prop's hit
    Moving = 1,       // starts when the object is created
    CustomInput = 2,  // follows customInputPressed
  };
  using MovementPlayMode = trickshot::MovementPlayMode;
  using MovementState = trickshot::MovementState;
  using PhysicsEventType = trickshot::PhysicsEventType;

  // --- authored ---
  MovementTrigger movmentTrigger = MovementTrigger::OnAction;
  bool useGravity = false;           // starting makes the prop a falling body instead
  bool useMovement = false;          // the prop moves by moveToPosition
  bool useRotation = false;          // the prop turns
  bool separateMoveUpDown = false;   // the way back has its own duration, wait and curve
  bool resetOnPlayerRevive = true;
  bool customInputPressed = false;
  engine::Vec3 moveToPosition{1, 0, 0};  // world offset from the start to the target position
  float moveToRotation = 0;              // not used
  MovementPlayMode movementPlayMode = MovementPlayMode::PlayOnce;
  float moveUpDuration = 0.5f;    // seconds, > 0
  float moveDownDuration = 0.5f;  // seconds, > 0
  float moveUpWait = 0;           // seconds before moving up
  float moveDownWait = 0;         // seconds before moving down
  std::string moveUpCurveName = "Linear";
  std::string moveDownCurveName = "Linear";
  engine::AnimationCurve moveUpCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::AnimationCurve moveDownCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float rotationSpeed = 180;  // not used
  engine::Vec3 startVelocity{0};         // given to a falling prop, m/s
  engine::Vec3 startAngularVelocity{0};  // given to a falling prop, rad/s
  engine::Vec3 gravityScale{0};          // not used
  engine::Quat targetRotation{1, 0, 0, 0};   // the orientation turned to with useTargetRotation
  engine::Vec3 rotationSpeedVector{0};       // spin per axis, degrees per second
  bool useTargetRotation = false;            // turn to targetRotation instead of spinning

  // --- state ---
  engine::Handle<engine::Rigidbody> rb;
  MovementState currentState = MovementState::None;
  bool movementActivated = false;
  engine::Vec3 downPosition{0}, upPosition{0};  // world
  engine::Vec3 downRotation{0}, upRotation{0};  // Euler degrees
  bool hasMoved = false;
  float stateTime = 0;
  std::vector<engine::Handle<MeshObject>> meshObjets;
  engine::MaterialPtr objectMaterial;
  std::vector<engine::Handle<MeshObject>> meshObjectsNoArrows;
  engine::Handle<engine::SceneObject> arrowTransform;
  std::vector<engine::Handle<Arrow>> arrows;
  engine::MeshPtr combinedMesh;

  void Reflect(engine::FieldVisitor& v) override;

  // --- read-only views ---
  const engine::Vec3& MoveToPosition() const { return moveToPosition; }
  MovementPlayMode MovementPlayModeType() const { return movementPlayMode; }
  engine::Vec3 TargetRotation() const;
  const engine::Vec3& RotationSpeedVector() const { return rotationSpeedVector; }
  bool UseTargetRotation() const { return useTargetRotation; }
  MovementState CurrentState() const { return currentState; }
  const engine::Vec3& DownRotation() const { return downRotation; }
  const engine::Vec3& UpRotation() const { return upRotation; }
  float StateTime() const { return stateTime; }
  const engine::MeshPtr& CombinedMesh() const { return combinedMesh; }
  bool MovementActivated() const { return movementActivated; }
  bool HasMoved() const { return hasMoved; }
  bool ResetOnPlayerRevive() const { return resetOnPlayerRevive; }
  bool enabledMovement() const { return useMovement; }  // every trigger value moves
  bool enabledRotation() const { return useRotation; }
  bool enabledGravity() const { return useGravity && movmentTrigger != MovementTrigger::CustomInput; }
  bool isMovingObject() const {
    return movmentTrigger == MovementTrigger::Moving || movmentTrigger == MovementTrigger::CustomInput;
  }
  bool isOnAction() const { return movmentTrigger == MovementTrigger::OnAction; }
  bool isCustomInput() const { return movmentTrigger == MovementTrigger::CustomInput; }
  bool allowSeparateMoveUpDown() const { return !isOnAction() || movementPlayMode != MovementPlayMode::PlayOnce; }
  bool enableSeparateMoveUpDown() const { return separateMoveUpDown && allowSeparateMoveUpDown(); }
  const engine::AnimationCurve& DownCurve() const { return enableSeparateMoveUpDown() ? moveDownCurve : moveUpCurve; }

  // --- operations ---
  // Starts the movement once (or the fall); later calls do nothing.
  void StartMovement();
  // Pauses or resumes in place (a button press on a prop that has already moved).
  void ToggleMovementActivated() { movementActivated = !movementActivated; }
  // The body: found or added, kinematic, interpolated, continuous collision.
  engine::Rigidbody* ValidateRb();
  void OnValidateTest() { ValidateRb(); }
  // The body, the mesh lists, the combined mesh and the arrows.
  void OnValueChanged() override;
  void EnsureMeshObjectsNoArrows();
  // The "ArrowTransform" holder with its six arrows (none for meshes listed without arrows).
  void EnsureArrowTransform();
  void ApplyColorOnConnectedObject(const engine::MaterialPtr& material) override;
  void ConnectedToButton() override { movmentTrigger = MovementTrigger::OnAction; }
  void RemovedFromButton() override;
  void UpdateArrows();
  void StartedPlayback() {}
  // Back to the start pose, ready to start again (for a player revive; nothing calls it yet).
  void ReviveReset();
  void CleanUp() override;
  // The 2D vector turned by `degrees` about z.
  static engine::Vec2 Rotate(const engine::Vec2& v, float degrees);

  // One step of the state machine (what FixedUpdate runs while no replay plays).
  void StepMovement(float step);

  void Awake() override;
  void FixedUpdate() override;

 private:
  void MoveBodyTo(const engine::Vec3& position);
  void TurnBodyTo(const engine::Quat& rotation);
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ObjectMovementController3D::MovementTrigger, "OnAction", "Moving", "CustomInput")
