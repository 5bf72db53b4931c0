/*
 * Runs the settings popup on top of switches stored in PlayerData. A toggle being "on" means its
 * feature is off, so the widgets always show the inverse of the stored value. When the popup
 * opens, OnEnable copies the stored values into the toggles with ignoreToggle raised. After that,
 * a user's change goes through a Toggle method to its static Toggled counterpart, which flips the
 * stored switch and repaints the indicator. Build makes the hierarchy and fills the component's
 * handles, and its buttons reach the methods through the names given in DeclareMethods.
 */
#include "src/ui/ui_settings.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/device.h"
#include "src/audio/game_haptics.h"
#include "src/audio/sound_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/button_base.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_more_apps_button.h"
#include "src/ui/ui_main.h"
#include "src/ui/ui_pause.h"

namespace trickshot {

using namespace engine;

namespace {
// A null image is skipped, so a caller may leave out an indicator it does not have.
void Tint(Image* image, bool on) {
  if (image) image->color = on ? Color::White() : UI_Settings::transparentWhite;
}
}  // namespace

void UI_Settings::Awake() {
  UI_Popup::Awake();
  // Stays raised until OnEnable has filled the toggles, so a value change before then cannot flip
  // a stored switch.
  ignoreToggle = true;
  // The new value is ignored on purpose: the handler flips what is stored instead of copying the
  // widget, which holds the inverse.
  if (Toggle* t = soundToggle.get()) t->onValueChanged.Subscribe([this](bool) { ToggleSound(); });
  if (Toggle* t = musicToggle.get()) t->onValueChanged.Subscribe([this](bool) { ToggleMusic(); });
  if (Toggle* t = vibrationToggle.get()) t->onValueChanged.Subscribe([this](bool) { ToggleVibrate(); });
}

void UI_Settings::OnEnable() {
  // Raised again on each opening, because the SetIsOn calls below may fire the same handlers as a
  // tap. Without it, opening the popup could flip the player's settings.
  ignoreToggle = true;
  UI_Popup::OnEnable();
  // On a device without haptics the stored switch is forced off before it is read, so the
  // indicator and toggle below agree with it.
  if (!GameHaptics::IsSupported()) PlayerData::SetVibrateEnabled(false);
  ShowSwitchRow(vibrationToggle.get(), GameHaptics::IsSupported());
  SetToggles(soundToggleAnim.get(), musicToggleAnim.get(), vibrateToggleAnim.get());
  const bool audio = LevelAssets::HasSoundAndMusic();
  ShowSwitchRow(musicToggle.get(), audio);
  ShowSwitchRow(soundToggle.get(), audio);
  // Inverted: stored sound enabled gives a toggle that is not on. Music and vibration follow the
  // same rule.
  if (Toggle* t = soundToggle.get()) t->SetIsOn(!PlayerData::SoundEnabled());
  if (Toggle* t = musicToggle.get()) t->SetIsOn(!PlayerData::MusicEnabled());
  if (Toggle* t = vibrationToggle.get()) t->SetIsOn(!PlayerData::VibrateEnabled());
  ignoreToggle = false;
}

void UI_Settings::SetToggles(Image* sound, Image* music, Image* vibrate) {
  Tint(sound, PlayerData::SoundEnabled());
  Tint(music, PlayerData::MusicEnabled());
  Tint(vibrate, PlayerData::VibrateEnabled());
}

void UI_Settings::ToggledSound(Image* sound) {
  PlayerData::SetSoundEnabled(!PlayerData::SoundEnabled());
  Tint(sound, PlayerData::SoundEnabled());
}

void UI_Settings::ToggledMusic(Image* music) {
  PlayerData::SetMusicEnabled(!PlayerData::MusicEnabled());
  Tint(music, PlayerData::MusicEnabled());
  // Music is a running track, so it must be started or stopped at once; the other two switches
  // only store their value.
  if (PlayerData::MusicEnabled()) PlayLevelMusic();
  else SoundManager::StopMusic();
}

void UI_Settings::ToggledVibrate(Image* vibrate) {
  PlayerData::SetVibrateEnabled(!PlayerData::VibrateEnabled());
  Tint(vibrate, PlayerData::VibrateEnabled());
}

void UI_Settings::ToggleSound() {
  if (!ignoreToggle) ToggledSound(soundToggleAnim.get());
}
void UI_Settings::ToggleMusic() {
  if (!ignoreToggle) ToggledMusic(musicToggleAnim.get());
}
void UI_Settings::ToggleVibrate() {
  if (!ignoreToggle) ToggledVibrate(vibrateToggleAnim.get());
}

void UI_Settings::ClickedPrivacyPolicy() { ButtonUrl::OpenPage(UrlLinks::PrivacyPolicy); }
void UI_Settings::ClickedTermsOfUse() { ButtonUrl::OpenPage(UrlLinks::Terms); }

void UI_Settings::CloseSettings() {
  switch (openedFrom) {
    case AllWindows::Victory:
      // Victory is reopened from the close callback, so it comes back only once this popup has
      // finished closing.
      Close([] { CanvasController::Open(Popups::Victory); });
      break;
    case AllWindows::Main:
      // Settings opened from the main screen hands its native toggle back on before closing; the
      // panel may be absent, hence the check.
      if (UI_Main* main = CanvasController::GetPanel<UI_Main>()) main->ManualToggleNative(true);
      Close();
      break;
    default:
      Close();
      break;
  }
}

void UI_Settings::DeclareMethods(MethodTable& m) {
  UI_Popup::DeclareMethods(m);
  m.Add("CloseSettings", [this] { CloseSettings(); });
  m.Add("ClickedPrivacyPolicy", [this] { ClickedPrivacyPolicy(); });
  m.Add("ClickedTermsOfUse", [this] { ClickedTermsOfUse(); });
  m.Add("ClickedRateUs", [this] { ClickedRateUs(); });
  m.Add("ClickedAppsLikeThis", [this] { ClickedAppsLikeThis(); });
}

SceneObject* UI_Settings::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "Settings", {900, 1340}, palette::kBand, palette::kAgain,
                           Localization::GetString("SettingsTitle"));
  Transform* card = &p.window->transform();
  struct Row {
    const char* name;
    const char* caption;
    float y;
    Toggle* toggle = nullptr;
    Image* indicator = nullptr;
  } rows[] = {{"SoundToggle", "Sound", 370}, {"MusicToggle", "Music", 210}, {"VibrationToggle", "Vibration", 50}};
  // The toggle's parent is the row object, which also holds the caption and receives the
  // indicator.
  for (Row& r : rows) {
    r.toggle = AddSwitch(card, r.name, {40, r.y}, Localization::GetString(r.caption), 640);
    SceneObject* row = &r.toggle->transform().parent()->sceneObject();
    row->transform().Find("Caption")->sceneObject().GetComponent<Text>()->color = Color::White();
    // The indicator: a dot left of the caption, bright while the feature is on.
    SceneObject* dot = Node("Indicator", &row->transform(), {0, 0.5f}, {-50, 0}, {44, 44});
    r.indicator = AddImage(dot, Color::White());
    r.indicator->shape = ImageShape::Circle;
  }
  auto* settings = p.root->AddComponent<UI_Settings>();
  // The indices follow the order of the rows table above: sound, music, vibration. Reordering the
  // table means changing these lines too.
  settings->soundToggle = rows[0].toggle;
  settings->soundToggleAnim = rows[0].indicator;
  settings->musicToggle = rows[1].toggle;
  settings->musicToggleAnim = rows[1].indicator;
  settings->vibrationToggle = rows[2].toggle;
  settings->vibrateToggleAnim = rows[2].indicator;

  Button* moreApps = AddButton(card, "MoreAppsButton", {0.5f, 0.5f}, {0, -130}, {700, 130}, Color(1, 1, 1, 0.12f),
                               Localization::GetString("MoreApps"), kBodySize - 4);
  moreApps->sceneObject().AddComponent<UI_MoreAppsButton>()->moreAppsButton = moreApps;
  Button* close = AddButton(card, "CloseButton", {0.5f, 0.5f}, {0, -300}, {700, 170}, palette::kGo,
                            Localization::GetString("Close"), kButtonTextSize + 8);
  // The action is bound by text, so the string must match the name added in DeclareMethods.
  close->actions.push_back({settings, "CloseSettings"});
  // The two pages: each link is a ButtonUrl (the browser, or the page in the game's alert box).
  Button* privacy = AddButton(card, "PrivacyButton", {0.5f, 0.5f}, {-190, -500}, {340, 130}, Color(1, 1, 1, 0.12f),
                              Localization::GetString("PrivacyPolicy"), kBodySize - 8);
  privacy->sceneObject().AddComponent<ButtonUrl>()->urlToOpen = UrlLinks::PrivacyPolicy;
  Button* terms = AddButton(card, "TermsButton", {0.5f, 0.5f}, {190, -500}, {340, 130}, Color(1, 1, 1, 0.12f),
                            Localization::GetString("TermsOfUse"), kBodySize - 8);
  terms->sceneObject().AddComponent<ButtonUrl>()->urlToOpen = UrlLinks::Terms;
  return p.root;
}

}  // namespace trickshot
