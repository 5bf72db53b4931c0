/*
 * Drives the pause popup: three feature switches and three ways out. Build stores the switches in
 * the component while its object is inactive, Awake then subscribes to them, and OnEnable copies
 * the saved settings into them at each opening. The switches are inverted, on meaning the feature
 * is off, and ignoreToggle separates the popup's own changes from the player's taps. Each way out
 * passes its next step to Close as a callback.
 */
#include "src/ui/ui_pause.h"

#include "engine/core/scene_object.h"
#include "src/audio/game_haptics.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/game/game_manager.h"
#include "src/game/level_assets.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_level_select.h"

namespace trickshot {

using namespace engine;

void PlayLevelMusic() {
  SoundManager::PlayMusic(GameManager::IsPlayingBossLevel() ? MusicNames::BossTrack : MusicNames::MainTrack, ClipCycleMode::Random);
}

void ShowSwitchRow(Toggle* toggle, bool show) {
  if (!toggle) return;
  // The caption sits beside the switch under the same parent, so the parent is what gets hidden; a
  // switch without one is hidden alone.
  Transform* row = toggle->transform().parent();
  (row ? row->sceneObject() : toggle->sceneObject()).SetActive(show);
}

void UI_Pause::Awake() {
  UI_Popup::Awake();
  // The popup sets the toggles itself when it opens; only the player's taps flip the switches.
  ignoreToggle = true;
  if (Toggle* t = vibrationToggle.get()) t->onValueChanged.Subscribe([this](bool on) { VibrationToggled(on); });
  if (Toggle* t = soundToggle.get()) t->onValueChanged.Subscribe([this](bool on) { SoundToggled(on); });
  if (Toggle* t = musicToggle.get()) t->onValueChanged.Subscribe([this](bool on) { MusicToggled(on); });
}

void UI_Pause::OnEnable() {
  UI_Popup::OnEnable();
  // Without haptics the saved setting is forced off as well, since the hidden row gives the player
  // no way to change it.
  if (!GameHaptics::IsSupported()) PlayerData::SetVibrateEnabled(false);
  ShowSwitchRow(vibrationToggle.get(), GameHaptics::IsSupported());
  const bool audio = LevelAssets::HasSoundAndMusic();
  ShowSwitchRow(soundToggle.get(), audio);
  ShowSwitchRow(musicToggle.get(), audio);
  // The previous opening left this false. Without raising it again, a SetIsOn that changes a
  // switch would reach the handlers and flip the saved setting.
  ignoreToggle = true;
  // With vibration enabled the switch is set to off; a tap turns it on, and VibrationToggled then
  // saves false.
  if (Toggle* t = vibrationToggle.get()) t->SetIsOn(!PlayerData::VibrateEnabled());
  if (Toggle* t = soundToggle.get()) t->SetIsOn(!PlayerData::SoundEnabled());
  if (Toggle* t = musicToggle.get()) t->SetIsOn(!PlayerData::MusicEnabled());
  ignoreToggle = false;
  CanvasController::CloseOverlay(Overlays::Replay);
}

void UI_Pause::ClosePauseMenu() {
  Close([] {
    CanvasController::Open(Panels::Ingame);
    // Play resumes only after the in-game panel has been opened.
    if (GameManager* m = GameManager::Existing()) m->ResumeGame();
  });
}

void UI_Pause::GoToLevelSelect() {
  Close([this] { OpenLevelSelect(); });
}

void UI_Pause::OpenLevelSelect() {
  CanvasController::Open(Panels::LevelSelect);
  // This value makes Back return here, and makes choosing a level report the current mission as
  // abandoned.
  if (UI_LevelSelect* select = CanvasController::GetPanel<UI_LevelSelect>()) select->openedFrom = AllWindows::Pause;
}

void UI_Pause::GoToMainMenu() {
  Close([] {
    if (GameManager* m = GameManager::Existing()) m->BackToMain();
  });
}

void UI_Pause::VibrationToggled(bool) {
  if (ignoreToggle) return;
  // Flips the saved setting and ignores the switch's new value, which is right only while the two
  // are kept opposite, as OnEnable leaves them.
  PlayerData::SetVibrateEnabled(!PlayerData::VibrateEnabled());
}

void UI_Pause::SoundToggled(bool) {
  if (ignoreToggle) return;
  PlayerData::SetSoundEnabled(!PlayerData::SoundEnabled());
}

void UI_Pause::MusicToggled(bool) {
  if (ignoreToggle) return;
  PlayerData::SetMusicEnabled(!PlayerData::MusicEnabled());
  // Read after the flip, so this is the new setting: music just enabled starts the level's track,
  // otherwise playback stops.
  if (PlayerData::MusicEnabled()) PlayLevelMusic();
  else SoundManager::StopMusic();
}

void UI_Pause::DeclareMethods(MethodTable& m) {
  UI_Popup::DeclareMethods(m);
  m.Add("ClosePauseMenu", [this] { ClosePauseMenu(); });
  m.Add("GoToLevelSelect", [this] { GoToLevelSelect(); });
  m.Add("GoToMainMenu", [this] { GoToMainMenu(); });
}

SceneObject* UI_Pause::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "Pause", {900, 1340}, palette::kCard, palette::kBand,
                           Localization::GetString("PauseTitle"));
  Transform* card = &p.window->transform();
  // The switches exist before the popup component so its creation step can listen to them.
  Toggle* sound = AddSwitch(card, "SoundToggle", {0, 370}, Localization::GetString("Sound"), 700);
  Toggle* music = AddSwitch(card, "MusicToggle", {0, 210}, Localization::GetString("Music"), 700);
  Toggle* vibration = AddSwitch(card, "VibrationToggle", {0, 50}, Localization::GetString("Vibration"), 700);
  // If Awake ran during AddComponent, the three handles would still be empty, its null checks
  // would skip the subscriptions, and taps would change no setting.
  p.root->SetActive(false);
  auto* pause = p.root->AddComponent<UI_Pause>();
  pause->soundToggle = sound;
  pause->musicToggle = music;
  pause->vibrationToggle = vibration;
  // AddComponent on an inactive object defers Awake to the first activation, after these are set.
  Button* resume = AddButton(card, "ResumeButton", {0.5f, 0.5f}, {0, -150}, {700, 170}, palette::kAgain,
                             Localization::GetString("Resume"), kButtonTextSize + 8);
  // The action names a method by string, and DeclareMethods must register that same name.
  resume->actions.push_back({pause, "ClosePauseMenu"});
  Button* levels = AddButton(card, "LevelSelectButton", {0.5f, 0.5f}, {0, -330}, {700, 150}, palette::kGo,
                             Localization::GetString("LevelSelect"));
  levels->actions.push_back({pause, "GoToLevelSelect"});
  Button* menu = AddButton(card, "MenuButton", {0.5f, 0.5f}, {0, -500}, {700, 150}, palette::kQuiet,
                           Localization::GetString("BackToMenu"));
  menu->actions.push_back({pause, "GoToMainMenu"});
  return p.root;
}

}  // namespace trickshot
