/*
 * Turns taps into SoundManager::PlaySound calls. ClickListener subscribes to the control on its
 * object in Awake and drops the subscription in OnDestroy; each tap reaches the subclass's
 * OnClick, which picks a name. DeclareMethods exposes the same OnClick by name.
 */
#include "src/audio/click_sounds.h"

#include "engine/core/scene_object.h"
#include "engine/ui/selectable.h"
#include "src/audio/sound_manager.h"

namespace trickshot {

// A Button wins over a Toggle; with neither, nothing is subscribed and OnClick runs only when
// called directly or by name.
void ClickListener::Awake() {
  if (auto* button = GetComponent<engine::Button>()) {
    control_ = button;
    subscription_ = button->onClick.Subscribe([this] { OnClick(); });
  } else if (auto* toggle = GetComponent<engine::Toggle>()) {
    control_ = toggle;
    subscription_ = toggle->onClick.Subscribe([this] { OnClick(); });
  }
}

// The control may be gone first: a null handle fails both casts, so nothing is unsubscribed.
void ClickListener::OnDestroy() {
  engine::Component* c = control_.get();
  if (auto* button = dynamic_cast<engine::Button*>(c)) button->onClick.Unsubscribe(subscription_);
  else if (auto* toggle = dynamic_cast<engine::Toggle*>(c)) toggle->onClick.Unsubscribe(subscription_);
  subscription_ = 0;
}

void ButtonClickSound::DeclareMethods(engine::MethodTable& methods) {
  Behaviour::DeclareMethods(methods);
  methods.Add("OnClick", [this] { OnClick(); });
}

std::string ButtonClickSound::OnClick() {
  std::string name = soundName.empty() ? std::string(SoundNames::ButtonTap) : soundName;
  SoundManager::PlaySound(name);
  return name;
}

void ButtonClick::Reflect(engine::FieldVisitor& v) {
  v.Field("clipName", clipName);
  v.Field("defaultClip", defaultClip);
}

void ButtonClick::DeclareMethods(engine::MethodTable& methods) {
  Behaviour::DeclareMethods(methods);
  methods.Add("OnClick", [this] { OnClick(); });
}

// When set, `interactable` alone decides and the Button is not asked. The name is returned even if
// PlaySound starts nothing, for instance with sound switched off.
std::string ButtonClick::OnClick() {
  if (interactable) {
    if (!interactable()) return {};
  } else if (auto* button = GetComponent<engine::Button>(); button && !button->IsInteractable()) {
    return {};
  }
  std::string name = clipName.empty() ? defaultClip : clipName;
  SoundManager::PlaySound(name);
  return name;
}

}  // namespace trickshot
