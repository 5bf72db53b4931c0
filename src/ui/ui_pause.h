// UI_Pause: the popup over a paused level — resume, the sound, music and vibration switches, and
// the way back to the main menu. A switch is on when its feature is switched off.
#pragma once

#include "engine/ui/selectable.h"
#include "src/ui/ui_element_base.h"

namespace trickshot {

class UI_Pause : public UI_Popup {
  TRICKSHOT_TYPE(UI_Pause)
 public:
  engine::Handle<engine::Toggle> vibrationToggle;
  engine::Handle<engine::Toggle> soundToggle;
  engine::Handle<engine::Toggle> musicToggle;
  bool ignoreToggle = false;

  void Awake() override;
  void OnEnable() override;
  void ClosePauseMenu();
  void GoToLevelSelect();
  void OpenLevelSelect();
  // Leaves the paused level for the main menu (the level is rebuilt behind it).
  void GoToMainMenu();
  void VibrationToggled(bool aIsOn);
  void MusicToggled(bool aIsOn);
  void SoundToggled(bool aIsOn);
  void OnBackButton() override { ClosePauseMenu(); }

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

// Shows or hides a switch with its caption (the row the builder made around it).
void ShowSwitchRow(engine::Toggle* toggle, bool show);
// Starts the track of the current level (boss or main) — what turning the music on does.
void PlayLevelMusic();

}  // namespace trickshot
