/*
 * Runs the start menu that lies over an already loaded level. Start stops the clock, and the start
 * button undoes that after an optional advert, then closes the panel and hands over to the
 * GameManager. Settings opens as a popup on top of this panel, while level select replaces it
 * through Close. Build creates the tree inactive and leaves the level label blank, because
 * OnEnable writes it at each showing.
 */
#include "src/ui/ui_main.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/game/game_manager.h"
#include "src/game/level_assets.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_icons.h"
#include "src/ui/ui_level_select.h"
#include "src/ui/ui_services.h"
#include "src/ui/ui_settings.h"

namespace trickshot {

using namespace engine;

void UI_Main::OnEnable() {
  UI_Panel::OnEnable();
  const int looped = PlayerData::LoopedLevelIdx();
  // The label counts from one, and in the boss funnel it counts groups of five: looped index 7
  // reads 7 / 5 + 1 = 2 there and 8 otherwise.
  const int n = LevelAssets::IsBossLevels() ? looped / 5 + 1 : looped + 1;
  if (Text* t = level.get()) t->text = Localization::GetStringFormatted(TextIds::LevelTitle, {std::to_string(n)});
}

void UI_Main::Start() {
  // The level loaded behind the menu stands still until the start control is pressed.
  Time::SetTimeScale(0);
}

void UI_Main::ClickedStartLevel() {
  // Everything that starts play sits in the callback, so the level stays frozen during an advert.
  // The callback holds this, so the panel has to outlive the advert.
  ShowLandingPageInterstitial([this] {
    GameManager* m = GameManager::Existing();
    if (m) m->ZoomOutCamera();
    Time::SetTimeScale(1);
    Close([] {
      // The manager is looked up afresh because this callback captures nothing from the outer one.
      if (GameManager* manager = GameManager::Existing()) manager->StartLevelMenu();
    });
  });
}

void UI_Main::ShowLandingPageInterstitial(std::function<void()> onComplete) {
  // The first session goes straight to onComplete, and the short circuit means the services are
  // not even asked then. In either branch the caller's next step depends on onComplete being run.
  if (ui_services::SessionCount() > 1 && ui_services::IsLandingPageEnabled())
    ui_services::ShowInterstitial("landingPage", std::move(onComplete));
  else if (onComplete)
    onComplete();
}

void UI_Main::ClickedSettings() {
  CanvasController::Open(Popups::Settings);
  // Set after Open, so the popup's own OnEnable cannot rely on this value.
  if (UI_Settings* s = CanvasController::GetPopup<UI_Settings>()) s->openedFrom = AllWindows::Main;
  ManualToggleNative(false);
}

void UI_Main::ClickedLevelSelect() {
  Close([] {
    CanvasController::Open(Panels::LevelSelect);
    // Written on each opening because the field may still say Pause from an earlier visit, which
    // would send Back to the pause popup and report a mission as abandoned.
    if (UI_LevelSelect* select = CanvasController::GetPanel<UI_LevelSelect>()) select->openedFrom = AllWindows::Main;
  });
}

void UI_Main::ManualToggleNative(bool toggle) {
  if (SceneObject* o = nativeCampaignObject.get()) o->SetActive(toggle);
}

void UI_Main::OnBackButton() {
  // Settings can be open above this panel, so the exit popup is offered only when no popup is
  // active.
  if (!CanvasController::IsActiveAnyPopup()) CanvasController::Open(Popups::Exit);
}

void UI_Main::DeclareMethods(MethodTable& m) {
  UI_Panel::DeclareMethods(m);
  // Build attaches the buttons by these strings, so a renamed entry must be changed in both
  // places.
  m.Add("ClickedStartLevel", [this] { ClickedStartLevel(); });
  m.Add("ClickedSettings", [this] { ClickedSettings(); });
  m.Add("ClickedLevelSelect", [this] { ClickedLevelSelect(); });
}

SceneObject* UI_Main::Build(Transform* parent) {
  using namespace ui;
  SceneObject* root = Fill("Main", parent);
  root->SetActive(false);
  AddScreenAnimator(root, PanelAnimations());
  auto* main = root->AddComponent<UI_Main>();
  main->animOpenName = "PanelFadeOpen";
  main->animCloseName = "PanelFadeClosed";
  Transform* top = &root->transform();

  // The title band: the game's name and the level to play, past the top edge under a notch.
  SceneObject* band = Node("TitleBand", top, {0.5f, 1}, {0, 200}, {1600, 760});
  // Hung by its top edge 200 units above the screen's, the 760-high band covers the upper 560
  // units and still fills the space behind a notch.
  RectOf(*band).pivot = {0.5f, 1};
  AddImage(band, palette::kMenuTop);
  SceneObject* name = Node("GameName", top, {0.5f, 1}, {0, -190}, {1000, 200});
  AddText(name, Localization::GetString("GameTitle"), 150, Color::White());
  SceneObject* sub = Node("Tagline", top, {0.5f, 1}, {0, -330}, {1000, 80});
  AddText(sub, Localization::GetString("Tagline"), kBodySize - 6, palette::kGold, false);
  SceneObject* levelPill = Node("LevelPill", top, {0.5f, 1}, {0, -460}, {420, 120});
  AddImage(levelPill, palette::kGold, 60);
  SceneObject* levelLabel = Fill("Level", &levelPill->transform());
  main->level = AddText(levelLabel, "", 72, palette::kInk);

  // The start control at thumb height, settings in the lower left corner.
  Button* start = AddButton(top, "StartButton", {0.5f, 0}, {0, 430}, {760, 200}, palette::kGo,
                            Localization::GetString("StartGame"), 96);
  start->actions.push_back({main, "ClickedStartLevel"});
  SceneObject* hint = Node("Hint", top, {0.5f, 0}, {0, 262}, {620, 96});
  AddImage(hint, Color(0, 0, 0, 0.5f), 48);
  SceneObject* hintText = Fill("Text", &hint->transform());
  AddText(hintText, Localization::GetString("StartHint"), kBodySize - 6, Color::White(), false);
  // Offsets count from the anchor corner, so the left button uses +120 and its mirror on the right
  // -120 to move inward.
  Button* settings = AddIconButton(top, "SettingsButton", {0, 0}, {120, 120}, 150, Color(0, 0, 0, 0.45f),
                                   IconSprite(Icon::Settings), Color::White());
  settings->actions.push_back({main, "ClickedSettings"});
  Button* levels = AddIconButton(top, "LevelSelectButton", {1, 0}, {-120, 120}, 150, Color(0, 0, 0, 0.45f),
                                 IconSprite(Icon::Levels), Color::White());
  levels->actions.push_back({main, "ClickedLevelSelect"});
  return root;
}

}  // namespace trickshot
