// ProximityTrigger: a flat trigger box that fires once when the player reaches it. "The player"
// is any flat collider on a node tagged "Player": in this game the player stands still, so his
// reach is his shots, whose flat stand-ins (FlatProxy) carry the tag. When such a collider enters,
// OnTrigger is raised (when someone listens) and the trigger's own node switches off, so it fires
// once. Nothing fires while a replay plays.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/physics2d/collider2d.h"

namespace trickshot {

class ProximityTrigger : public engine::Behaviour {
  TRICKSHOT_TYPE(ProximityTrigger)
 public:
  // The tag of the nodes that count as the player.
  static constexpr const char* kPlayerTag = "Player";

  engine::Event<> OnTrigger;

  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void Reflect(engine::FieldVisitor&) override {}

  // Draws the box's edge as a dashed line on the floor below it (the child "Outline"), so the
  // player sees where his shots start the piece. `size` is the box, `drop` the local depth of the
  // floor under the box's plane.
  void DrawBox(const engine::Vec2& size, float drop);
};

}  // namespace trickshot
