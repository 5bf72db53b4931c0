/*
 * Links a rewarded-video button to the victory popup: the popup's condition comes in, a successful
 * video goes back out.
 */
#include "src/ui/ui_all_stars_button.h"

#include "engine/core/scene_object.h"
#include "src/ui/canvas_controller.h"
#include "src/ui/ui_victory.h"

namespace trickshot {

// Stored first, so the re-evaluation that follows can see the new value.
void UI_AllStarsButton::SetShowButton(bool showButton) {
  externalShowButton = showButton;
  ShowRewardedAdsButton();
}

void UI_AllStarsButton::OnRewardedAdsResult(bool isSuccess) {
  if (!isSuccess) return;
  if (UI_Victory* victory = CanvasController::GetPopup<UI_Victory>()) victory->OnRewardedAdsAllStars();
}

// Only the child is switched; this object stays active and can show it again.
void UI_AllStarsButton::SetButtonShown(bool shown) {
  if (engine::Transform* b = transform().Find("Button")) b->sceneObject().SetActive(shown);
}

void UI_AllStarsButton::DeclareMethods(engine::MethodTable& m) {
  RewardedAdsButton::DeclareMethods(m);
  m.Add("OnButtonClick", [this] { OnButtonClick(); });
}

}  // namespace trickshot
