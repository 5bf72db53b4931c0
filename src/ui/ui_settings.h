// UI_Settings: the sound, music and vibration switches with their indicator images, the
// privacy-policy and terms-of-use links, and the way back to the screen it was opened from.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "src/ui/screen_names.h"
#include "src/ui/ui_element_base.h"

namespace trickshot {

class UI_Settings : public UI_Popup {
  TRICKSHOT_TYPE(UI_Settings)
 public:
  engine::Handle<engine::Image> soundToggleAnim, musicToggleAnim, vibrateToggleAnim;
  engine::Handle<engine::Toggle> vibrationToggle, musicToggle, soundToggle;
  bool ignoreToggle = false;
  static inline const engine::Color transparentWhite{1, 1, 1, 0.2f};
  AllWindows openedFrom = AllWindows::Main;

  void Awake() override;
  void OnEnable() override;
  void ToggleSound();
  void ToggleMusic();
  void ToggleVibrate();
  void ClickedPrivacyPolicy();
  void ClickedTermsOfUse();
  void ClickedRateUs() {}
  void ClickedAppsLikeThis() {}
  void CloseSettings();
  void OnBackButton() override { CloseSettings(); }

  // Each present image white when its feature is on, transparentWhite when off.
  static void SetToggles(engine::Image* sound, engine::Image* music, engine::Image* vibrate);
  // Each flips its stored switch and recolours its image.
  static void ToggledSound(engine::Image* sound);
  static void ToggledMusic(engine::Image* music);
  static void ToggledVibrate(engine::Image* vibrate);

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
