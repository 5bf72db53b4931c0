// UI_Victory: the popup after a win — the stars earned, the level title, and a bar towards the
// next weapon that fills with an eased animation (the weapon's icon at its end). Next level,
// replay, settings and menu controls, and a rewarded button that tops the level up to all stars.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "src/foundation/lerper.h"
#include "src/ui/ui_element_base.h"

#include <memory>
#include <vector>

namespace trickshot {

class UI_Victory : public UI_Popup {
  TRICKSHOT_TYPE(UI_Victory)
 public:
  engine::Handle<engine::Button> starsRVButton;
  std::vector<engine::Handle<engine::Image>> stars;
  engine::Handle<engine::Text> title;
  engine::Handle<engine::Slider> weaponUnlock;
  float weaponStartValue = 0.256f;
  engine::Handle<engine::Image> weaponImage;
  float previousWeaponUnlockProgress = 0;
  float nextWeaponUnlockProgress = 0;
  std::vector<engine::SpritePtr> weaponIcons;  // by BulletType value; the last one: all unlocked
  engine::Handle<engine::Animator> weaponUnlockAnimator;
  std::unique_ptr<FloatLerper> weaponUnlockProgressBar;
  engine::Handle<engine::SceneObject> weaponBarGroup;  // the bar, its caption and the icon

  void OnEnable() override;
  // The bar animation; this popup's per-frame step does not check the back key.
  void Update() override;

  int GetStarsAmount();
  void ShowStars(int starsAmount);
  void ShowStars(int starsAmount, int missingStars);
  void ToggleStarsRewardAdsButton(int currentAmountOfStars);
  void WeaponUnlock();
  void StartAnimateBar();
  int GetAmountOfStarsAfterRV();
  void OnRewardedAdsAllStars();

  void OnClickedNextLevel();
  void NextLevel(bool interShown);
  void OnClickedReplayLevel();
  void ReplayLevel(bool interShown);
  void ClickedSettings();
  void ClickedLevelSelect();
  void OnBackButton() override;

  // The bar value after `x` levels once every weapon is owned: approaches the stop value.
  float AllUnlockedBarValue(float x) const;
  float BarValue() const;

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}

  static engine::SceneObject* Build(engine::Transform* parent);

 private:
  void Animate(float previous, float next, std::function<void()> onDone);
  void SetBar(float value);
  engine::Routine DelayedBarStart(float seconds);
  engine::RoutineHandle barDelay_;
};

}  // namespace trickshot
