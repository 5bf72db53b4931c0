// ObjectMovementController: moves a flat shape prop (ObjectControllerBase) in the flat world with
// the up/down state machine of the moving props: along an offset and through a turn, spinning, or
// dropping as a falling flat body. It starts when it is created (Moving), follows an input
// (CustomInput), or waits for the player to reach its proximity box (Proximity), a flat trigger
// it places beside the piece.
//
// Positions are in the flat plane's frame (x, y on the plane, z the height off it, see
// Physics2D::WorldToPlane); angles are degrees about the plane's normal. The body is kinematic and
// interpolated; a dropping piece becomes a dynamic one (and joins the level's watch of moving
// bodies). Nothing moves while a replay plays: the piece's recorder shows the recorded poses.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/event.h"
#include "engine/physics2d/rigidbody2d.h"
#include "src/foundation/small_components.h"
#include "src/objects/movement_state_machine.h"
#include "src/objects/movement_types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trickshot {

class ProximityTrigger;

class ObjectMovementController : public CommonBehaviour {
  TRICKSHOT_TYPE(ObjectMovementController)
 public:
  enum class MovementTrigger { Proximity = 0, Moving = 1, CustomInput = 2 };
  using MovementPlayMode = trickshot::MovementPlayMode;
  using MovementState = trickshot::MovementState;
  using PhysicsEventType = trickshot::PhysicsEventType;

  // --- authored ---
  MovementTrigger movmentTrigger = MovementTrigger::Proximity;
  bool useGravity = false;          // starting makes the piece a falling body
  bool useMovement = false;         // the piece moves by moveToPosition (and turns by moveToRotation)
  bool useRotation = false;         // the piece spins at rotationSpeed
  bool separateMoveUpDown = false;  // the way back has its own duration, wait and curve
  bool resetOnPlayerRevive = true;
  bool customInputPressed = false;
  engine::Vec3 moveToPosition{0};            // plane offset to the target (x and y move the piece)
  float moveToRotation = 0;                  // degrees added on the way up
  engine::Vec2 moveTriggerPosition{0, 2};    // the proximity box's centre from the piece, on the plane
  engine::Vec2 moveTriggerSize{1, 1};        // its size
  float moveTriggerRotation = 0;             // its turn, degrees
  MovementPlayMode movementPlayMode = MovementPlayMode::PlayOnce;
  float moveUpDuration = 0.5f, moveDownDuration = 0.5f;  // s
  float moveUpWait = 0, moveDownWait = 0;                // s
  std::string moveUpCurveName = "Linear", moveDownCurveName = "Linear";
  engine::AnimationCurve moveUpCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::AnimationCurve moveDownCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  float rotationSpeed = 180;                 // degrees/s of the spin
  engine::Vec2 startVelocity{0};             // m/s on the plane when it starts falling
  float gravityScale = 1;
  float startAngularVelocity = 0;            // degrees/s when it starts falling

  // --- companions ---
  engine::Handle<engine::Rigidbody2D> rb2d;
  // The outline points of the piece (the shape tool's GetShape); not saved.
  std::function<std::vector<engine::Vec2>()> getShape;

  // --- run time ---
  MovementState currentState = MovementState::None;
  engine::Handle<ProximityTrigger> proximityTrigger;
  bool movementActivated = false;
  float rotation = 0;  // the spin angle
  engine::Vec3 downPosition{0}, upPosition{0};
  float downRotation = 0, upRotation = 0;
  bool hasMoved = false;
  float stateTime = 0;

  // --- derived ---
  bool enabledMovement() const { return useMovement; }
  bool enabledRotation() const { return useRotation && movmentTrigger != MovementTrigger::CustomInput; }
  bool enabledGravity() const { return useGravity && movmentTrigger != MovementTrigger::CustomInput; }
  bool isMovingObject() const {
    return movmentTrigger == MovementTrigger::Moving || movmentTrigger == MovementTrigger::CustomInput;
  }
  bool isProximityTrigger() const { return movmentTrigger == MovementTrigger::Proximity; }
  bool isCustomInput() const { return movmentTrigger == MovementTrigger::CustomInput; }
  bool allowSeparateMoveUpDown() const {
    return movmentTrigger != MovementTrigger::Proximity || movementPlayMode != MovementPlayMode::PlayOnce;
  }
  bool enableSeparateMoveUpDown() const { return separateMoveUpDown && allowSeparateMoveUpDown(); }
  bool ResetOnPlayerRevive() const { return resetOnPlayerRevive; }

  void Reflect(engine::FieldVisitor& v) override;
  void OnValueChanged() override { ValidateRb2d(); }
  void OnValidateTest() { ValidateRb2d(); }
  // The node's flat body: found or added, kinematic, interpolated.
  void ValidateRb2d();
  // The box "ProximityTrigger" beside the piece (on the layer "Trigger") that starts it.
  void CreateProximityTrigger();
  // Starts the movement (once): a falling body, or the state machine's way up.
  void StartMovement();
  // Back to the start pose, kinematic and still, the proximity box on again; a Moving or
  // CustomInput piece starts again. Only with resetOnPlayerRevive.
  void ReviveReset();
  void SetShapeFunc(std::function<std::vector<engine::Vec2>()> function) { getShape = std::move(function); }
  // The 2D vector turned by `degrees` counter-clockwise.
  static engine::Vec2 Rotate(const engine::Vec2& v, float degrees);

  void Start() override;
  void FixedUpdate() override;

 private:
  // The piece's pose on the plane now: position (x, y, height) and angle.
  engine::Vec3 PlanePosition() const;
  float PlaneAngle() const;
  // A kinematic move on the plane, and a turn when one is given.
  void MoveBody(const engine::Vec3& planePosition, std::optional<float> angle);
  void StartFalling();
  // A falling piece that has dropped out of the level switches off.
  void CheckFallLimit();

  bool falling_ = false;  // started as a falling body
  int layerBeforeFalling_ = 0;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ObjectMovementController::MovementTrigger, "Proximity", "Moving", "CustomInput")
