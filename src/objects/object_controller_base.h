// ObjectControllerBase: configures a flat shape prop, a piece drawn from a flat outline (ShapeTool)
// and simulated in the flat world: a regular piece (white), a red obstacle, or a trigger area. It
// gives the piece its look (fill, black outline), its flat collider (a trigger for a trigger area),
// its layer, and with enableMovement its mover (ObjectMovementController) and a replay recorder.
//
// The flat world lies on the level's floor (FlatWorld), so the piece's node lies flat: its local
// x-y is the floor, its local -z points up. Shots, characters and the aim line are 3D, so every
// solid piece also gets a 3D stand-in, the child "Solid": the piece's outline extruded from its
// plane down to the floor, a collider (no body of its own, so it follows the piece wherever the
// flat world takes it) with the piece's sides drawn around it. A still piece's stand-in is a wall
// ("Default"): the aim line and shots ricochet off it. A piece that can move is on "Dynamic", as
// the moving props are: the aim line does not bend on it (where it will be is not where it is),
// a shot that meets it in flight ricochets, and it strikes down the characters it runs into.
#pragma once

#include "engine/physics2d/collider2d.h"
#include "src/foundation/small_components.h"
#include "src/meshes/shape_tool.h"

namespace trickshot {

class ObjectMovementController;

class ObjectControllerBase : public CommonBehaviour {
  TRICKSHOT_TYPE(ObjectControllerBase)
 public:
  enum class ObjectType { Regular = 0, Obstacle = 1, Trigger = 2 };

  // The look every flat piece gets.
  static constexpr float kOutlineThickness = 0.25f;
  static constexpr engine::Color kObstacleColor = engine::Color::Red();
  static constexpr engine::Color kRegularColor = engine::Color::White();
  static constexpr engine::Color kOutlineColor = engine::Color::Black();
  // The sides of the 3D stand-in: the fill colour darkened by this much.
  static constexpr float kSideShade = 0.72f;

  ObjectType objectType = ObjectType::Regular;
  bool enableMovement = false;
  engine::Handle<ObjectMovementController> movementCtrl;
  engine::Handle<ShapeTool> shapeTool;
  engine::Handle<engine::Collider2D> col;
  engine::Handle<engine::SceneObject> solid;  // the 3D stand-in, made at run time

  void Reflect(engine::FieldVisitor& v) override;
  // A trigger area never moves; then the mover, the shape and the 3D stand-in.
  void OnValueChanged() override;
  // With enableMovement: the mover (getShape from the shape tool) and a replay recorder; without:
  // the mover and the flat body go.
  void EnsureMovementComponents();
  // The shape tool with the piece's look, rebuilt; the collider a trigger exactly for a trigger
  // area; the node on "Trigger" or "Default".
  void EnsureShapeTool();
  // The child "Solid" for a regular piece or an obstacle (none for a trigger area).
  void EnsureSolid();

  // The height of the piece's plane above the floor (world y 0), at least a few centimetres.
  float Height() const;
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ObjectControllerBase::ObjectType, "Regular", "Obstacle", "Trigger")
