// ButtonObject: the pad of a button's model. A bullet or a rocket whose path meets the pad's
// collider presses it: the button acts, the pad sinks and springs back, and the press is
// recorded so that the replay shows it again.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"

namespace trickshot {

class ButtonController;

class ButtonObject : public engine::Behaviour {
  TRICKSHOT_TYPE(ButtonObject)
 public:
  engine::Handle<engine::Animator> anim;

  void Reflect(engine::FieldVisitor& v) override;

  // The button, looked up upwards from the pad when not yet known.
  ButtonController* btnCrtl();
  void PressedButton();
  void PlayPressAnimation();

 private:
  engine::Handle<ButtonController> _btnCrtl;
};

}  // namespace trickshot
