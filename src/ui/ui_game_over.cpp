/*
 * Shows the popup after a lost level and leads on to a retry or back to the menu. OnEnable sets
 * the title and plays the fail sound each time the popup is enabled. A retry goes from
 * OnClickedRetry through an interstitial request to Retry, which restarts the level once the popup
 * has closed, behind a fade on boss levels. Build connects the buttons by method name, not by
 * direct callbacks.
 */
#include "src/ui/ui_game_over.h"

#include "engine/core/scene_object.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/game/game_manager.h"
#include "src/game/level_assets.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_fade_out.h"
#include "src/ui/ui_icons.h"
#include "src/ui/ui_services.h"

namespace trickshot {

using namespace engine;

void UI_GameOver::OnEnable() {
  UI_Popup::OnEnable();
  // Boss levels show a plain "try again" text; the others show their number counted from 1, so a
  // looped index of 6 reads as 7.
  if (Text* t = failedText.get())
    t->text = LevelAssets::IsBossLevels()
                  ? Localization::GetString(TextIds::TryAgain)
                  : Localization::GetStringFormatted(TextIds::LevelFailed, {std::to_string(PlayerData::LoopedLevelIdx() + 1)});
  SoundManager::PlaySound(SoundNames::Fail, Vec3(0), 1, 0, ClipCycleMode::Random);
}

void UI_GameOver::OnClickedRetry() {
  // Paused before the request and resumed at the start of Retry, so the two calls must stay
  // paired.
  SoundManager::TogglePauseMusic(true);
  ui_services::ShowInterOnLocation(ui_services::InterLocations::Fail, [this](bool shown) { Retry(shown); }, 0);
}

void UI_GameOver::Retry(bool /*interShown*/) {
  SoundManager::TogglePauseMusic(false);
  // The manager is looked up when the restart runs, which is after the closing, and nothing
  // happens if it no longer exists.
  auto restart = [] {
    GameManager* m = GameManager::Existing();
    if (!m) return;
    if (m->editorLevel) m->LoadAndStartCurrentLevelEditor();  // a test level plays again
    else m->RestartLevel();
  };
  if (LevelAssets::IsBossLevels()) {
    // The popup starts closing only when the fade has covered the screen. Both flags are false: no
    // praise after a loss, and no second interstitial on top of the one OnClickedRetry already
    // asked for.
    UI_FadeOut::FadeOut([this, restart](bool) { Close(restart); }, nullptr, false, false);
    return;
  }
  Close(restart);
}

void UI_GameOver::OnBackButton() {
  Close([] {
    if (GameManager* m = GameManager::Existing()) m->BackToMain();
  });
}

void UI_GameOver::DeclareMethods(MethodTable& m) {
  UI_Popup::DeclareMethods(m);
  // The retry button finds this method by its string, so the name here and the one in Build must
  // stay the same.
  m.Add("OnClickedRetry", [this] { OnClickedRetry(); });
}

SceneObject* UI_GameOver::Build(Transform* parent) {
  using namespace ui;
  PopupParts p = MakePopup(parent, "GameOver", {900, 1000}, palette::kCard, palette::kStop, "");
  auto* over = p.root->AddComponent<UI_GameOver>();
  // The title is built empty, and this handle is how OnEnable fills it.
  over->failedText = p.title;
  Transform* card = &p.window->transform();
  SceneObject* mark = Node("Mark", card, {0.5f, 0.5f}, {0, 150}, {200, 200});
  AddImage(mark, palette::kTrack)->shape = ImageShape::Circle;
  SceneObject* glyph = Node("Icon", &mark->transform(), {0.5f, 0.5f}, {0, 0}, {130, 130});
  AddIcon(glyph, IconSprite(Icon::Restart), palette::kStop);
  SceneObject* body = Node("Body", card, {0.5f, 0.5f}, {0, -10}, {780, 90});
  AddText(body, Localization::GetString("FailBody"), kBodySize, palette::kInk, false);
  Button* retry = AddButton(card, "RetryButton", {0.5f, 0.5f}, {0, -170}, {700, 170}, palette::kStop,
                            Localization::GetString("Retry"), kButtonTextSize + 8);
  retry->actions.push_back({over, "OnClickedRetry"});
  Button* menu = AddButton(card, "MenuButton", {0.5f, 0.5f}, {0, -370}, {700, 150}, palette::kQuiet,
                           Localization::GetString("BackToMenu"));
  menu->actions.push_back({over, "OnBackButton"});
  return p.root;
}

}  // namespace trickshot
