/*
 * Turns a hit on the pad into the button's action, a press animation, a sound and a replay event.
 * The animation and sound play even when no button is found or a single-press button ignores the
 * press.
 */
#include "src/objects/button_object.h"

#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/objects/button_controller.h"
#include "src/replay/replay_controller.h"

namespace trickshot {

void ButtonObject::Reflect(engine::FieldVisitor& v) { v.Field("anim", anim); }

ButtonController* ButtonObject::btnCrtl() {
  if (!_btnCrtl) _btnCrtl = GetComponentInParent<ButtonController>(true);
  return _btnCrtl.get();
}

void ButtonObject::PressedButton() {
  ButtonController* button = btnCrtl();
  if (button) button->PressedButton();
  PlayPressAnimation();
  SoundManager::PlaySound(SoundNames::ButtonToggle);
  // Playback repeats only the animation. The handle, unlike a raw pointer, lets the callback do
  // nothing once the pad is gone.
  if (ReplayController* recorder = button ? button->replayController() : nullptr)
    recorder->AddEventData([pad = engine::Handle<ButtonObject>(this)] {
      if (ButtonObject* p = pad.get()) p->PlayPressAnimation();
    });
}

void ButtonObject::PlayPressAnimation() {
  if (engine::Animator* animator = anim.get()) animator->Play("ButtonPressed");
}

}  // namespace trickshot
