// Click sounds on user-interface buttons. The button calls the component's "OnClick" method (by
// name, as data-bound clicks do) or OnClick() directly.
#pragma once

#include "engine/core/component.h"
#include "src/audio/sound_names.h"

#include <functional>
#include <string>

namespace trickshot {

// Plays `soundName` on every click, or "ButtonTap" when it is empty.
class ButtonClickSound : public engine::Behaviour {
  TRICKSHOT_TYPE(ButtonClickSound)

 public:
  std::string soundName;

  void Reflect(engine::FieldVisitor& v) override { v.Field("soundName", soundName); }
  void DeclareMethods(engine::MethodTable& methods) override;
  // Plays the click; returns the name played.
  std::string OnClick();
};

// Plays `clipName`, or `defaultClip` when it is empty, on a click of its button while the button
// can be pressed (or when it has none).
class ButtonClick : public engine::Behaviour {
  TRICKSHOT_TYPE(ButtonClick)

 public:
  std::string clipName;
  std::string defaultClip{kMenuClickSound};
  // Whether the button on this object can be pressed; unset: there is no button (always true).
  std::function<bool()> interactable;

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& methods) override;
  // Plays the click unless the button cannot be pressed; returns the name played (empty: none).
  std::string OnClick();
};

}  // namespace trickshot
