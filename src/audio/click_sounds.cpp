#include "src/audio/click_sounds.h"

#include "src/audio/sound_manager.h"

namespace trickshot {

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

std::string ButtonClick::OnClick() {
  if (interactable && !interactable()) return {};
  std::string name = clipName.empty() ? defaultClip : clipName;
  SoundManager::PlaySound(name);
  return name;
}

}  // namespace trickshot
