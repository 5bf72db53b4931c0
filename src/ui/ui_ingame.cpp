/*
 * Keeps the in-level HUD in step with the running level. Build creates the object tree and stores
 * handles to its parts; OnEnable then fills it for the selected level, copying an icon per shot,
 * applying the theme and subscribing to player data changes. OnPlayerDataChanged switches off
 * spent icons and recolours the stars, while Update drives the hint's dismissal and the bar's
 * blend. The position of an icon in the bullets list is its shot number, which the indicator
 * methods rely on. General colours go on first, and the current-shot highlight and unearned stars
 * are painted over them.
 */
#include "src/ui/ui_ingame.h"

#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "engine/platform/input.h"
#include "src/game/game_manager.h"
#include "src/game/game_settings.h"
#include "src/game/level_assets.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"
#include "src/ui/ui_icons.h"
#include "src/ui/ui_pause.h"
#include "src/ui/ui_skip_button.h"

#include <algorithm>

namespace trickshot {

using namespace engine;

namespace {
// Looked up afresh on each use instead of being stored; the callers test it for null before using
// it.
GameController* Controller() { return GameManager::CurrentGameController(); }
// The size of an icon template, and the fallback cell size when there is no bullet template to
// measure.
constexpr float kIconWidth = 116, kIconHeight = 136;
}  // namespace

RectTransform* UI_Ingame::TemplateFor(int bulletType) const {
  switch (BulletType(bulletType)) {
    case BulletType::Bullet: return bulletTemplate.get();
    case BulletType::Shell: return shellTemplate.get();
    case BulletType::Grenade: return grenadeTemplate.get();
    case BulletType::RocketLauncher: return rocketLauncherTemplate.get();
    case BulletType::Katana: return katanaTemplate.get();
  }
  // Reached for a value outside the five cases, which falls back to the bullet's icon. The result
  // can still be null if that handle is empty, so callers must check it.
  return bulletTemplate.get();
}

void UI_Ingame::OnEnable() {
  // 1, 2 (the playing level's index is SelectedLevelIdx itself here).
  UI_Panel::OnEnable();
  // Undoes a ToggleInGameUI from an earlier run. It must be set before the icons are laid out and
  // the theme applied, since both read it.
  showInGameUI = true;
  GameController* controller = Controller();

  // 3. The hint for the first level and for the first level of a weapon not seen before, shown
  // until the player has dismissed it once.
  const int selected = PlayerData::SelectedLevelIdx();
  // Emptied for each level so that DisableTutorial cannot set off characters kept from an earlier
  // one.
  characters.clear();
  const std::optional<BulletType> step = Tutorial::StepForLevel(selected, PlayerData::LoopedLevelIdx());
  if (step && !Tutorial::WasSeen(*step)) {
    if (*step == BulletType::Katana && controller) {
      // Kept so that DisableTutorial can start these characters walking; until then the targets
      // stand idle and wait for the player's touch.
      characters = controller->characters;
      for (auto& h : characters)
        if (Character* c = h.get(); c && c->characterType == Character::CharacterTypeEnum::Target) {
          c->waitForButtonInput = true;
          c->SetToIdle();
        }
    }
    ShowTutorial(int(*step));
  } else {
    HideTutorial();
  }
  // 4, 5.
  ShowWindow();
  bullets.clear();
  // The callback captures this object, so the id is kept for OnDisable to end the subscription.
  dataSubscription_ = PlayerData::OnValueChanged.Subscribe([this] { OnPlayerDataChanged(); });
  // 6. One icon per shot, copied from the weapon's template.
  if (controller && controller->GetLevel() && bulletsParent) {
    for (BulletType type : controller->GetLevel()->BulletTypes()) {
      RectTransform* tpl = TemplateFor(int(type));
      if (!tpl) continue;
      SceneObject* icon = Instantiate(tpl->sceneObject(), &bulletsParent->transform(), false);
      // The templates are kept inactive, so the copy is switched on explicitly.
      icon->SetActive(true);
      bullets.emplace_back(icon);
    }
  }
  if (RectTransform* row = bulletsParent.get()) {
    // The row is made exactly as wide as its icons, so it stays centred for any number of shots.
    const Vec2 size = bulletTemplate ? bulletTemplate->sizeDelta : Vec2(kIconWidth, kIconHeight);
    row->sizeDelta = {size.x * float(bullets.size()), size.y};
    for (size_t i = 0; i < bullets.size(); ++i)
      if (SceneObject* b = bullets[i].get()) {
        RectTransform& rt = RectOf(*b);
        rt.anchorMin = rt.anchorMax = {0, 0.5f};
        // Centres each icon in its own cell, measured from the row's left edge: with 116-wide
        // cells, three icons sit at 58, 174 and 290 in a row 348 wide.
        rt.anchoredPosition = {size.x * (float(i) + 0.5f), 0};
        if (Image* image = b->GetComponent<Image>()) image->SetEnabled(showInGameUI);
      }
  }
  for (RectTransform* tpl : {bulletTemplate.get(), shellTemplate.get(), grenadeTemplate.get(),
                             rocketLauncherTemplate.get(), katanaTemplate.get()})
    if (tpl) tpl->sceneObject().SetActive(false);
  // 7, 8, 9.
  UpdateUITheme();
  CanvasController::CloseOverlay(Overlays::Replay);
  SetProgressBarFill();
  // The index counts from zero and the title from one, so index 0 is shown as level 1.
  if (levelTitle) levelTitle->text = Localization::GetStringFormatted(TextIds::LevelTitle,
                                                                     {std::to_string(PlayerData::LoopedLevelIdx() + 1)});
  // 10, 11.
  const bool boss = LevelAssets::IsBossLevels();
  if (progressBar) progressBar->SetActive(boss);
  if (starsGO) starsGO->SetActive(!boss);
  // Each call moves its object to the front, so the last one moved ends up first: progress bar,
  // shot row, stars. LayoutTopStack places them in that order.
  if (starsGO) starsGO->transform().SetAsFirstSibling();
  if (bulletsParent) bulletsParent->transform().SetAsFirstSibling();
  if (progressBar) progressBar->transform().SetAsFirstSibling();
  // Has to come after the visibility, the order and the row's size are settled, because the layout
  // reads all three.
  LayoutTopStack();
  // 12, 13.
  if (selected % 5 == 0) PlayerData::SetCurrentTotalStars(0);
  // With shots already spent, their icons must be switched off too; otherwise marking the current
  // one is enough. Either way this follows UpdateUITheme, which would paint over the highlight.
  if (controller && controller->bulletCurrentCount() < controller->bulletMaxCount()) RefreshBulletIndicator();
  else SetCurrentBullet();
  // Run once by hand, since the theme step has just painted all the stars as earned.
  OnPlayerDataChanged();
}

void UI_Ingame::OnDisable() {
  UI_Panel::OnDisable();
  for (auto& h : bullets)
    if (SceneObject* b = h.get()) {
      b->SetActive(false);  // gone from this frame on; the object itself goes at the frame's end
      b->scene().Destroy(b);
    }
  // OnEnable adds new copies, so no handles to the destroyed icons may remain to shift the shot
  // numbers.
  bullets.clear();
  PlayerData::OnValueChanged.Unsubscribe(dataSubscription_);
  dataSubscription_ = 0;
}

void UI_Ingame::LayoutTopStack() {
  SceneObject* stack = topStack.get();
  if (!stack) return;
  float y = 0;
  for (Transform* child : stack->transform().children()) {
    SceneObject& o = child->sceneObject();
    // Inactive children take no space, so hiding the bar or the stars leaves no gap.
    if (!o.activeSelf()) continue;
    RectTransform& rt = RectOf(o);
    rt.anchorMin = rt.anchorMax = {0.5f, 1};
    rt.pivot = {0.5f, 1};
    rt.anchoredPosition = {0, -y};
    // The next child starts below this one plus a gap of 28. Under a 90-high progress bar the shot
    // row is placed at -118; without the bar it starts at 0.
    y += rt.sizeDelta.y + 28;
  }
}

void UI_Ingame::Update() {
  BackButtonStep();
  // Any press dismisses the hint. DisableTutorial clears the flag, so holding the button down does
  // not repeat this on the next frame.
  if (tutorialActive && Input::GetMouseButton(0)) DisableTutorial();
  if (animateBar) AnimateProgressBar();
}

void UI_Ingame::ShowTutorial(int tutorialStep) {
  tutorialActive = true;
  // The step is limited to the range of weapon values before the cast, so 7 would show the
  // katana's hint and -1 the bullet's.
  if (Tutorial* t = tutorial.get()) t->ShowTutorial(BulletType(std::clamp(tutorialStep, 0, int(BulletType::Katana))));
}

// Takes the hint away without counting it as seen and without starting the waiting characters,
// unlike DisableTutorial.
void UI_Ingame::HideTutorial() {
  tutorialActive = false;
  if (Tutorial* t = tutorial.get()) t->HideTutorial();
}

void UI_Ingame::DisableTutorial() {
  tutorialActive = false;
  if (Tutorial* t = tutorial.get()) {
    t->DisableTutorial();
    Tutorial::MarkSeen(t->tutorialStep);  // dismissed: not shown again
  }
  // The list is filled just for the katana hint, so for the other weapons this loop does nothing.
  for (auto& h : characters)
    if (Character* c = h.get()) c->StartWalking();
}

void UI_Ingame::ShowWindow() {
  if (SceneObject* w = window.get()) w->SetActive(true);
}
void UI_Ingame::HideWindow() {
  if (SceneObject* w = window.get()) w->SetActive(false);
}

// Recolours everything from the current style, or in white when there is no manager or style. A
// hidden HUD gets zero alpha here, so a theme change does not bring it back.
void UI_Ingame::UpdateUITheme() {
  SetUIBulletColors();
  GameManager* manager = GameManager::Existing();
  const ColorStyleData* style = manager ? manager->GetCurrentColorStyleData() : nullptr;
  Color tint = style ? style->inGameUIColor : Color::White();
  if (!showInGameUI) tint.a = 0;
  for (auto& h : ui)
    if (Image* i = h.get()) i->color = tint;
  for (auto& h : text)
    if (Text* t = h.get()) t->color = tint;
  // The discs behind the controls contrast with the tint, light or dark.
  const float luma = 0.299f * tint.r + 0.587f * tint.g + 0.114f * tint.b;
  // A white tint has a luma of 1 and gets a dark disc; pure blue has only 0.114 and gets a light
  // one.
  const Color disc = luma > 0.5f ? Color(0, 0, 0, 0.35f) : Color(1, 1, 1, 0.6f);
  // Only the window's direct children are painted, which are the discs and the title pill. The
  // icons lie deeper and keep the tint given through the ui list.
  if (SceneObject* w = window.get())
    for (Transform* child : w->transform().children())
      if (Image* i = child->sceneObject().GetComponent<Image>()) i->color = showInGameUI ? disc : Color(0, 0, 0, 0);
}

// Gives all the stars and icons their base colour. The current shot's highlight and the unearned
// stars are lost by this and have to be painted again, as OnEnable does.
void UI_Ingame::SetUIBulletColors() {
  GameManager* manager = GameManager::Existing();
  const ColorStyleData* style = manager ? manager->GetCurrentColorStyleData() : nullptr;
  // Without a style the star colours keep their previous values.
  if (style) {
    starColor = style->starColor;
    starEmptyColor = style->starEmptyColor;
  }
  for (auto& h : stars)
    if (Image* i = h.get()) i->color = starColor;
  const bool boss = GameManager::IsPlayingBossLevel();
  // Boss levels show the icons untinted, whatever the style says.
  const Color iconColor = boss ? Color::White() : (style ? style->inGameUIColor : Color::White());
  for (auto& h : bullets)
    if (SceneObject* b = h.get())
      if (Image* i = b->GetComponent<Image>()) i->color = iconColor;
}

void UI_Ingame::SetProgressBarFill() {
  // The place within a group of five levels: index 7 gives 2, hence a fill of 0.5 and the middle
  // checkpoint. The remainder also keeps a non-negative index inside both five-entry arrays.
  currentCut = PlayerData::SelectedLevelIdx() % 5;
  if (Image* fill = progressBarFill.get()) fill->SetFillAmount(progressCutPoints[size_t(currentCut)]);
  if (RectTransform* c = circle.get()) {
    // The position can be copied as it is because Build gives the circle and the marks the same
    // parent and anchor.
    if (RectTransform* mark = checkPoints[size_t(currentCut)].get()) c->anchoredPosition = mark->anchoredPosition;
    if (Animator* a = c->sceneObject().GetComponent<Animator>()) a->SetTrigger("show");
  }
}

void UI_Ingame::AnimateProgressBar() {
  currentCut = PlayerData::SelectedLevelIdx() % 5;
  Image* fill = progressBarFill.get();
  if (animateTime < 1) {
    // The first level of a group has no earlier cut, so it blends from 0 to 0 and the bar stays
    // empty.
    const float from = progressCutPoints[size_t(std::max(currentCut - 1, 0))];
    const float to = progressCutPoints[size_t(currentCut)];
    // Blends from the previous cut to the current one: at cut 2 and time 0.49 the fill is 0.25 +
    // 0.25 * 0.49, about 0.37.
    if (fill) fill->SetFillAmount(from + (to - from) * animateTime);
    animateTime += 0.07f;  // per frame: the blend takes 15 frames
  } else {
    // The last blended step stops at about 0.98, so this closing call sets the exact fill and
    // rewinds the time for the next run.
    animateTime = 0;
    if (fill) fill->SetFillAmount(progressCutPoints[size_t(currentCut)]);
    animateBar = false;
  }
}

void UI_Ingame::ToggleInGameUI() {
  showInGameUI = !showInGameUI;
  const float a = showInGameUI ? 1.0f : 0.0f;
  for (auto& h : ui)
    if (Image* i = h.get()) {
      i->color.a = a;
      i->alphaHitTestMinimumThreshold = 0;  // an invisible control still takes touches
    }
  for (auto& h : text)
    if (Text* t = h.get()) t->color.a = a;
  for (auto& h : stars)
    if (Image* i = h.get()) i->SetEnabled(showInGameUI);
  // Hides the images and leaves the objects' active state alone, because that state records which
  // shots are spent.
  for (auto& h : bullets)
    if (SceneObject* b = h.get())
      if (Image* i = b->GetComponent<Image>()) i->SetEnabled(showInGameUI);
}

void UI_Ingame::RefreshBulletIndicator() {
  GameController* controller = Controller();
  if (!controller) return;
  // Switches off the icons of all the shots spent so far: with 5 shots and 3 left, icons 0 and 1
  // go. OnPlayerDataChanged handles just the latest shot.
  const int used = controller->bulletMaxCount() - controller->bulletCurrentCount();
  for (int i = 0; i < used && i < int(bullets.size()); ++i)
    if (SceneObject* b = bullets[size_t(i)].get()) b->SetActive(false);
  SetCurrentBullet();
}

void UI_Ingame::OnPlayerDataChanged() {
  GameController* controller = Controller();
  if (!controller) return;
  // The icon of the shot fired last: with 5 shots and 3 left this is 1. Before the first shot it
  // is -1, which the range check rejects.
  const int i = controller->bulletMaxCount() - controller->bulletCurrentCount() - 1;
  if (i >= 0 && i < int(bullets.size()))
    if (SceneObject* b = bullets[size_t(i)].get()) b->SetActive(false);
  SetCurrentBullet();
  const int earned = controller->GetAmountOfStars();
  // Stars are lit from the left, so with two earned the first two take starColor and the third
  // starEmptyColor.
  for (size_t j = 0; j < stars.size(); ++j)
    if (Image* s = stars[j].get()) s->color = int(j) < earned ? starColor : starEmptyColor;
}

void UI_Ingame::SetCurrentBullet() {
  GameController* controller = Controller();
  if (!controller) return;
  const int index = controller->bulletIndex;
  // With no icon at this index, as in an empty list, there is nothing to mark.
  if (index < 0 || index >= int(bullets.size())) return;
  SceneObject* icon = bullets[size_t(index)].get();
  if (!icon) return;
  if (Animator* a = icon->GetComponent<Animator>()) a->Play("BulletIconPulse", -1, 0);
  if (Image* i = icon->GetComponent<Image>()) i->color = GameSettings::InGame().currentBulletIconColor;
}

void UI_Ingame::OpenPauseMenu() {
  CanvasController::Open(Popups::Pause);
  if (GameManager* m = GameManager::Existing()) m->PauseGame();
  // Hides the controls and the title pill; the title text and the top stack hang from the root and
  // stay. OnEnable shows the window again.
  HideWindow();
}

void UI_Ingame::OnBackButton() {
  UI_Pause* pause = CanvasController::GetPopup<UI_Pause>();
  // Does nothing while the pause popup is already showing, so the back button cannot open it a
  // second time from here.
  if (!pause || !pause->sceneObject().activeInHierarchy()) OpenPauseMenu();
}

void UI_Ingame::Restart() {
  GameManager* m = GameManager::Existing();
  if (!m) return;
  // A level run from the editor is loaded and started again by its own route; other levels are
  // replayed in place.
  if (m->editorLevel) m->LoadAndStartCurrentLevelEditor();
  else m->ReplayLevelIngame();
}

void UI_Ingame::DeclareMethods(MethodTable& m) {
  UI_Panel::DeclareMethods(m);
  // These names must match the strings that Build puts into the buttons' actions.
  m.Add("OpenPauseMenu", [this] { OpenPauseMenu(); });
  m.Add("Restart", [this] { Restart(); });
}

// --- the layout ---

SceneObject* UI_Ingame::Build(Transform* parent) {
  using namespace ui;
  SceneObject* root = Fill("Ingame", parent);
  // Switched off before the component is added, so the HUD stays hidden while its handles are
  // being filled in.
  root->SetActive(false);
  AddScreenAnimator(root, PanelAnimations());
  auto* hud = root->AddComponent<UI_Ingame>();
  hud->animOpenName = "PanelFadeOpen";
  hud->animCloseName = "PanelFadeClosed";
  Transform* top = &root->transform();

  // The controls: pause top left, restart top right (each a disc with a themed icon).
  SceneObject* window = Fill("Window", top);
  hud->window = window;
  Button* pause = AddIconButton(&window->transform(), "PauseButton", {0, 1}, {100, -100}, 150, Color(1, 1, 1, 0.6f),
                                IconSprite(Icon::Pause), Color::White());
  pause->actions.push_back({hud, "OpenPauseMenu"});
  Button* restart = AddIconButton(&window->transform(), "RestartButton", {1, 1}, {-100, -100}, 150,
                                  Color(1, 1, 1, 0.6f), IconSprite(Icon::Restart), Color::White());
  restart->actions.push_back({hud, "Restart"});
  // Only the icon images join the themed list, as the discs behind them need the contrasting
  // colour. This relies on the button's child being named "Icon".
  for (Button* b : {pause, restart})
    hud->ui.emplace_back(b->transform().Find("Icon")->sceneObject().GetComponent<Image>());

  // The level's name on a pill that contrasts with the themed text (tinted with the discs).
  SceneObject* titlePill = Node("LevelTitlePill", &window->transform(), {0.5f, 1}, {0, -100}, {400, 130});
  AddImage(titlePill, Color(1, 1, 1, 0.6f), 65);
  SceneObject* title = Node("LevelTitle", top, {0.5f, 1}, {0, -100}, {560, 110});
  hud->levelTitle = AddText(title, "", 72, Color::White());
  hud->text.emplace_back(hud->levelTitle.get());

  // The stack under the title: progress bar (boss funnel), shot row, star row.
  SceneObject* stack = Node("TopStack", top, {0.5f, 1}, {0, -200}, {1000, 600});
  // With the pivot at its top edge, the stack hangs down from the anchor point below the title.
  RectOf(*stack).pivot = {0.5f, 1};
  hud->topStack = stack;

  SceneObject* stars = Node("Stars", &stack->transform(), {0.5f, 1}, {0, 0}, {360, 110});
  hud->starsGO = stars;
  for (int i = 0; i < 3; ++i) {
    SceneObject* s = Node("Star" + std::to_string(i + 1), &stars->transform(), {0.5f, 0.5f},
                          {float(i - 1) * 120, i == 1 ? 8.0f : 0.0f}, {104, 104});
    hud->stars.emplace_back(AddIcon(s, IconSprite(Icon::Star), palette::kGold));
  }

  // One cell wide for now; OnEnable resizes it to the number of shots.
  SceneObject* row = Node("Bullets", &stack->transform(), {0.5f, 1}, {0, 0}, {kIconWidth, kIconHeight});
  hud->bulletsParent = &RectOf(*row);
  // These three arrays are read with the same index, so a change of order or length must be made
  // in all of them and in the loop's bound.
  const Icon icons[] = {Icon::Bullet, Icon::Shell, Icon::Grenade, Icon::RocketLauncher, Icon::Katana};
  const char* names[] = {"BulletTemplate", "ShellTemplate", "GrenadeTemplate", "RocketLauncherTemplate",
                         "KatanaTemplate"};
  engine::Handle<RectTransform>* slots[] = {&hud->bulletTemplate, &hud->shellTemplate, &hud->grenadeTemplate,
                                            &hud->rocketLauncherTemplate, &hud->katanaTemplate};
  for (int i = 0; i < 5; ++i) {
    // Parented to the root and not to the row, so the templates are never among the children that
    // LayoutTopStack places.
    SceneObject* t = Node(names[i], top, {0.5f, 0.5f}, {0, 0}, {kIconWidth, kIconHeight});
    AddIcon(t, IconSprite(icons[i]), Color::White());
    AddPulseAnimator(t);
    *slots[i] = &RectOf(*t);
    t->SetActive(false);
  }

  SceneObject* bar = Node("ProgressBar", &stack->transform(), {0.5f, 1}, {0, 0}, {760, 90});
  hud->progressBar = bar;
  SceneObject* track = Node("Track", &bar->transform(), {0.5f, 0.5f}, {0, 0}, {680, 30});
  AddImage(track, Color(1, 1, 1, 0.35f), 15);
  SceneObject* fill = Fill("Fill", &track->transform());
  Image* fillImage = AddImage(fill, palette::kGold, 15);
  fillImage->type = ImageType::Filled;
  fillImage->fillMethod = FillMethod::Horizontal;
  hud->progressBarFill = fillImage;
  for (int i = 0; i < 5; ++i) {
    // The marks stand 170 apart, from one end of the 680-wide track to the other. Mark 2 is at 0,
    // half way, which agrees with its entry of 0.5 in progressCutPoints; a change to one needs the
    // others changed too.
    SceneObject* mark = Node("CheckPoint" + std::to_string(i), &bar->transform(), {0.5f, 0.5f},
                             {-340 + 170 * float(i), 0}, {44, 44});
    AddImage(mark, i == 4 ? palette::kStop : Color::White())->shape = ImageShape::Circle;
    hud->checkPoints[size_t(i)] = &RectOf(*mark);
  }
  // Starts on the first mark; SetProgressBarFill moves it to the level's own.
  SceneObject* circle = Node("Circle", &bar->transform(), {0.5f, 0.5f}, {-340, 0}, {76, 76});
  Image* ring = AddImage(circle, palette::kGold);
  ring->shape = ImageShape::Circle;
  hud->circle = &RectOf(*circle);

  // The hint near the bottom: the hand over its gesture, the words on a dark backing.
  hud->tutorial = Tutorial::Build(top);

  // The skip button, bottom right: its holder shows the button only while a rewarded video is ready.
  SceneObject* holder = Node("SkipButton", top, {1, 0}, {-190, 150}, {300, kMinTouch});
  Button* skip = AddButton(&holder->transform(), "Button", {0.5f, 0.5f}, {0, 0}, {300, kMinTouch}, palette::kAgain,
                           Localization::GetString("SkipLevel"), kBodySize);
  // Only the inner button is hidden. The holder, which carries the UI_SkipButton component, is
  // left active.
  skip->sceneObject().SetActive(false);
  auto* skipper = holder->AddComponent<UI_SkipButton>();
  skip->actions.push_back({skipper, "OnClick"});
  return root;
}

}  // namespace trickshot
