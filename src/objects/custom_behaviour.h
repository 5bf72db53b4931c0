// CustomBehaviour: the base of every prop behaviour and of the characters, the player and the
// radios. The prop (BaseObject) dispatches its events to these hooks; each does nothing unless
// the behaviour overrides it.
#pragma once

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "src/foundation/small_components.h"

#include <memory>
#include <string>

namespace trickshot {

class CustomBehaviour : public CommonBehaviour {
 public:
  // Removes what the behaviour added (body, rope, button model) before it is removed itself.
  virtual void CleanUp() {}
  // The prop became, or stopped being, a target of a button.
  virtual void ConnectedToButton() {}
  virtual void RemovedFromButton() {}
  // An explosion reached the prop with this force.
  virtual void BombHit(const engine::Vec3& /*force*/) {}
  // A button targeting the prop was pressed.
  virtual void OnActionFromButton() {}
  // Tint with a button's material.
  virtual void ApplyColorOnConnectedObject(const std::shared_ptr<engine::Material>&) {}

  // "<level>: <prop>", for the lines that report a prop's bad settings.
  std::string Where() const;
};

}  // namespace trickshot
