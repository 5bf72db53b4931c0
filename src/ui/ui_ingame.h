// UI_Ingame: the HUD while a level runs — one icon per shot (the next one pulses in the "current
// shot" colour), the stars the shots left still earn, the five-step progress bar of the boss
// funnel, the pause and restart controls, the first-shot and new-weapon hints, and the skip
// button. Its images and labels follow the level's theme.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/characters/character.h"
#include "src/game/tutorial.h"
#include "src/ui/ui_element_base.h"

#include <array>
#include <vector>

namespace trickshot {

class UI_Ingame : public UI_Panel {
  TRICKSHOT_TYPE(UI_Ingame)
 public:
  engine::Handle<Tutorial> tutorial;  // the hint overlay: the hand, its gesture and the words
  bool tutorialActive = false;
  engine::Handle<engine::SceneObject> window;  // the pause and restart controls
  engine::Handle<engine::RectTransform> bulletTemplate, shellTemplate, grenadeTemplate, rocketLauncherTemplate,
      katanaTemplate;
  engine::Handle<engine::RectTransform> bulletsParent;
  std::vector<engine::Handle<engine::SceneObject>> bullets;
  engine::Handle<engine::SceneObject> starsGO;
  std::vector<engine::Handle<engine::Image>> stars;
  engine::Color starColor = engine::Color::White();
  engine::Color starEmptyColor = engine::Color::White();
  std::vector<engine::Handle<engine::Image>> ui;
  std::vector<engine::Handle<engine::Text>> text;
  engine::Handle<engine::SceneObject> progressBar;
  engine::Handle<engine::Image> progressBarFill;
  bool showInGameUI = true;
  std::array<float, 5> progressCutPoints{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  std::array<engine::Handle<engine::RectTransform>, 5> checkPoints;
  engine::Handle<engine::RectTransform> circle;
  bool animateBar = false;
  float animateTime = 0;
  std::vector<engine::Handle<Character>> characters;
  int currentCut = 0;
  engine::Handle<engine::Text> levelTitle;  // "关卡N" at the top
  engine::Handle<engine::SceneObject> topStack;  // progress bar, shot row and star row, top down

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnBackButton() override;

  void ShowTutorial(int tutorialStep);
  void HideTutorial();
  void DisableTutorial();
  void ShowWindow();
  void HideWindow();
  void UpdateUITheme();
  void SetUIBulletColors();
  void SetProgressBarFill();
  void StartAnimatingProgressBar() { animateBar = true; }
  void AnimateProgressBar();
  void ToggleInGameUI();
  bool ShowingInGameUI() const { return showInGameUI; }
  void RefreshBulletIndicator();
  void SetCurrentBullet();
  void OnPlayerDataChanged();
  void Restart();
  void OpenPauseMenu();

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}

  // Builds the HUD under `parent` (hidden) and returns its object.
  static engine::SceneObject* Build(engine::Transform* parent);

 private:
  engine::RectTransform* TemplateFor(int bulletType) const;
  // Places the top stack's active children one under another in sibling order.
  void LayoutTopStack();
  engine::SubscriptionId dataSubscription_ = 0;
};

}  // namespace trickshot
