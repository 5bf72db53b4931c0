// SwitchPickup: a flat token lying on the floor that the player's shots collect on their way. A
// shot whose flat stand-in (FlatProxy, tagged "Player") crosses it takes it: the token flies into
// the shot and, when it arrives, acts on its targets as a button press does (a shield toggles, a
// radio switches, a waiting character sets off). The aim line never collects it. The token is a
// circle drawn by its ShapeTool, on the "Trigger" layer.
#pragma once

#include "engine/physics2d/collider2d.h"
#include "src/objects/collectible_controller_base.h"

#include <vector>

namespace trickshot {

class BaseObject;

class SwitchPickup : public CollectibleControllerBase {
  TRICKSHOT_TYPE(SwitchPickup)
 public:
  static constexpr engine::Color kFillColor{1.0f, 0.82f, 0.2f, 1.0f};
  static constexpr engine::Color kOutlineColor{0.2f, 0.13f, 0.05f, 1.0f};
  static constexpr float kOutlineThickness = 0.15f;

  std::vector<engine::Handle<BaseObject>> targets;  // authored; entries may be empty

  void Reflect(engine::FieldVisitor& v) override;
  // The body (kinematic), the circle's look, its collider as a trigger, the layer.
  void EnsureComponents() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  // Every target gets the action of a button press.
  void MovementComplete() override;
};

}  // namespace trickshot
