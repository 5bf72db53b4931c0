// UI_SkipButton: the HUD's "skip this level" button — after a rewarded video the level counts as
// won with three stars. It sits on an always-active holder and shows its child "Button" only
// while a rewarded video can be played.
#pragma once

#include "src/services/nim_wrapper.h"

namespace trickshot {

class UI_SkipButton : public RewardedAdsButton {
  TRICKSHOT_TYPE(UI_SkipButton)
 public:
  void OnEnable() override;
  // The control's action: the rewarded video, with the music paused meanwhile.
  void OnClick();
  void OnRewardedAdsResult(bool isSuccess) override;
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}

 protected:
  void SetButtonShown(bool shown) override;
};

}  // namespace trickshot
