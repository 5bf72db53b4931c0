// UI_AllStarsButton: the victory popup's "all stars" button — after a rewarded video the level is
// stored with every star. It shows its child "Button" only when stars are missing and a rewarded
// video can be played.
#pragma once

#include "src/services/nim_wrapper.h"

namespace trickshot {

class UI_AllStarsButton : public RewardedAdsButton {
  TRICKSHOT_TYPE(UI_AllStarsButton)
 public:
  // The popup's own condition (stars missing), then the button re-evaluates itself.
  void SetShowButton(bool showButton);
  void OnRewardedAdsResult(bool isSuccess) override;
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}

 protected:
  void SetButtonShown(bool shown) override;
};

}  // namespace trickshot
