/*
 * Lets the player finish a level by watching a rewarded video. A click starts the advert and
 * pauses the music, and the result handler undoes the pause, completes the level on success and
 * wakes a game whose clock is still stopped.
 */
#include "src/ui/ui_skip_button.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/audio/sound_manager.h"
#include "src/game/game_manager.h"
#include "src/ui/ui_element_base.h"

#include <limits>

namespace trickshot {

void UI_SkipButton::OnEnable() {
  // Set before the base OnEnable runs, so the base already sees it.
  externalShowButton = true;
  RewardedAdsButton::OnEnable();
  if (NimWrapper* w = NimWrapper::Instance()) w->StartRewardedAdsTimer();  // shown once a video is ready
  if (GameManager* m = GameManager::Existing()) m->SetResumeTime();
}

void UI_SkipButton::OnClick() {
  OnButtonClick();
  SoundManager::TogglePauseMusic(true);
}

void UI_SkipButton::OnRewardedAdsResult(bool isSuccess) {
  // Runs for success and failure alike, to balance the pause made in OnClick.
  SoundManager::TogglePauseMusic(false);
  GameManager* manager = GameManager::Existing();
  if (isSuccess) {
    // The enclosing screen is closed before the level is completed.
    if (UI_ElementBase* screen = sceneObject().GetComponentInParent<UI_ElementBase>()) screen->Close();
    if (GameController* c = GameManager::CurrentGameController()) c->LevelCompleteWithSkip();
    if (NimWrapper* w = NimWrapper::Instance()) w->StartRewardedAdsTimer();
  }
  // A video that failed or was cancelled must not leave the game paused.
  if (engine::Time::timeScale() <= std::numeric_limits<float>::min() && manager) manager->ResumeGameAfterAds();
}

void UI_SkipButton::SetButtonShown(bool shown) {
  if (engine::Transform* b = transform().Find("Button")) b->sceneObject().SetActive(shown);
}

void UI_SkipButton::DeclareMethods(engine::MethodTable& m) {
  RewardedAdsButton::DeclareMethods(m);
  m.Add("OnClick", [this] { OnClick(); });
}

}  // namespace trickshot
