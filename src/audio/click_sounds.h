// Click sounds on user-interface buttons. A click sound on the object of a button (or a switch)
// plays on every tap of it; OnClick can also be called by name, as data-bound clicks do.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "src/audio/sound_names.h"

#include <functional>
#include <string>

namespace trickshot {

// Listens to the taps of the Button or Toggle on its own object.
class ClickListener : public engine::Behaviour {
 public:
  void Awake() override;
  void OnDestroy() override;
  virtual std::string OnClick() = 0;

 private:
  engine::Handle<engine::Component> control_;
  engine::SubscriptionId subscription_ = 0;
};

// Plays `soundName` on every click, or "ButtonTap" when it is empty.
class ButtonClickSound : public ClickListener {
  TRICKSHOT_TYPE(ButtonClickSound)

 public:
  std::string soundName;

  void Reflect(engine::FieldVisitor& v) override { v.Field("soundName", soundName); }
  void DeclareMethods(engine::MethodTable& methods) override;
  // Plays the click; returns the name played.
  std::string OnClick() override;
};

// Plays `clipName`, or `defaultClip` when it is empty, on a click of its button while the button
// can be pressed (or when it has none).
class ButtonClick : public ClickListener {
  TRICKSHOT_TYPE(ButtonClick)

 public:
  std::string clipName;
  std::string defaultClip{kMenuClickSound};
  // Whether the button can be pressed; unset: the Button on this object says, and without one
  // it is always true.
  std::function<bool()> interactable;

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& methods) override;
  // Plays the click unless the button cannot be pressed; returns the name played (empty: none).
  std::string OnClick() override;
};

}  // namespace trickshot
