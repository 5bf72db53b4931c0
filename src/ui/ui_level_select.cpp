/*
 * Fills a panel with a scrolling level grid and turns a tap into a level start. Build only
 * assembles the page, the scroll view and the element template; the first showing runs Create,
 * which sets the range, subscribes to clicks and initializes the list. Taps and Back both leave
 * through Close, whose callback opens what comes next. Openers write openedFrom after opening the
 * panel, and both ways out read it.
 */
#include "src/ui/ui_level_select.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "src/game/game_manager.h"
#include "src/game/level_assets.h"
#include "src/game/player_data.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_level_element.h"
#include "src/ui/ui_services.h"

namespace trickshot {

using namespace engine;

void UI_LevelSelect::OnEnable() {
  UI_Panel::OnEnable();
  // A second Create would subscribe ClickedLevel again. While the scroll handle is empty created_
  // stays false, so the next showing tries once more.
  if (!created_) Create();
}

void UI_LevelSelect::Create() {
  ContinuousScroll* list = scroll.get();
  if (!list) return;
  created_ = true;
  // The pool is sized from the view, so the panel is laid out once before the list is made.
  if (UISystem* ui = UISystem::For(sceneObject().scene())) ui->Layout();
  // 1. What the list holds and where it opens.
  if (LevelAssets::IsBossLevels()) {
    // One element stands for five levels, and elementsTotalCount holds the last index, not the
    // count: 20 levels give 20 / 5 - 1 = 3, elements 0 to 3. Unlocked index 12 opens at element 2.
    list->getStartElementIdx = [] { return PlayerData::UnlockedLevelIdx() / 5; };
    list->elementsTotalCount = LevelAssets::GetAmountOfLevels() / 5 - 1;
  } else {
    list->getStartElementIdx = [] { return PlayerData::UnlockedLevelIdx(); };
    list->elementsTotalCount = LevelAssets::GetAmountOfLevels() - 1;
  }
  // 2, 3.
  list->clickedLevel.Subscribe([this](int levelIdx) { ClickedLevel(levelIdx); });
  list->Initialize();
  list->OnEnable();  // this showing scrolls to the start element like every later one
}

void UI_LevelSelect::ClickedLevel(int levelIdx) {
  Log::Info("LVL {}", levelIdx);
  const AllWindows from = openedFrom;
  Close([levelIdx, from] {
    GameManager* manager = GameManager::Existing();
    // Must come before SetSelectedLevelIdx: the call logs the selected index, which still has to
    // be the level given up.
    if (from == AllWindows::Pause) ui_services::MissionAbandoned();
    PlayerData::SetLevelLoopsCount(0);
    if (LevelAssets::IsBossLevels()) {
      // A group index becomes its first level's index, so element 3 selects level index 15.
      PlayerData::SetSelectedLevelIdx(levelIdx * 5);
      Log::Info("Start {}", PlayerData::SelectedLevelIdx());
    } else {
      PlayerData::SetSelectedLevelIdx(levelIdx);
    }
    if (manager) manager->LoadLevelFromSelection();
  });
}

void UI_LevelSelect::Back() {
  Close([this] { CloseLevelSelect(); });
}

void UI_LevelSelect::CloseLevelSelect() {
  switch (openedFrom) {
    case AllWindows::Main: CanvasController::Open(Panels::Main); break;
    case AllWindows::Pause: CanvasController::Open(Popups::Pause); break;
    case AllWindows::Victory: CanvasController::Open(Popups::Victory); break;
    case AllWindows::Settings:
      // This origin leads back into play rather than to the settings popup, so the game is resumed
      // first.
      if (GameManager* m = GameManager::Existing()) m->ResumeGame();
      CanvasController::Open(Panels::Ingame);
      break;
  }
}

void UI_LevelSelect::DeclareMethods(MethodTable& m) {
  UI_Panel::DeclareMethods(m);
  m.Add("Back", [this] { Back(); });
}

SceneObject* UI_LevelSelect::Build(Transform* parent) {
  using namespace ui;
  PageParts page = MakePage(parent, "LevelSelect", Localization::GetString("LevelSelectTitle"));
  SceneObject* root = page.root;
  auto* panel = root->AddComponent<UI_LevelSelect>();
  panel->animOpenName = "PanelFadeOpen";
  panel->animCloseName = "PanelFadeClosed";
  page.back->actions.push_back({panel, "Back"});
  Transform* top = &root->transform();

  // The scroll view under the band: a clipped viewport with the content inside.
  SceneObject* view = Node("Scroll", top, {0.5f, 0}, {0, 0}, {1080, 0});
  RectTransform& viewRect = RectOf(*view);
  // With the anchors stretched, the offsets act as insets: 40 at the left, right and bottom, 260
  // at the top.
  viewRect.anchorMin = {0, 0};
  viewRect.anchorMax = {1, 1};
  viewRect.SetOffsetMin({40, 40});
  viewRect.SetOffsetMax({-40, -260});
  view->AddComponent<TouchArea>();  // drags start anywhere in the view
  view->AddComponent<RectMask>();
  auto* scrollRect = view->AddComponent<ScrollRect>();
  scrollRect->horizontal = false;
  scrollRect->vertical = true;
  SceneObject* content = CreateUIObject("Content", &view->transform());
  scrollRect->content = &RectOf(*content);
  auto* list = root->AddComponent<ContinuousScroll>();
  list->scrollRect = scrollRect;
  list->content = &RectOf(*content);
  // Four 210-wide elements and three gaps of 36 take 948 units, which fits the 1000 left of a
  // 1080-wide frame.
  list->portraitColumnCount = 4;
  list->landscapeColumnCount = 6;
  list->spacing = {36, 44};
  list->borderTopBot = {30, 60};
  list->levelElementTemplate = UI_LevelElement::Build(&content->transform(), {210, 210});
  panel->scroll = list;
  return root;
}

}  // namespace trickshot
