// UI_MoreAppsButton: shows the publisher's cross-promotion stand when it is ready, and the
// no-internet message when it is not.
#pragma once

#include "engine/ui/selectable.h"

namespace trickshot {

class UI_MoreAppsButton : public engine::Behaviour {
  TRICKSHOT_TYPE(UI_MoreAppsButton)
 public:
  engine::Handle<engine::Button> moreAppsButton;
  void Awake() override;
  // True when the stand was shown.
  bool OnMoreAppsClick();
  void Reflect(engine::FieldVisitor&) override {}
};

// The rating button's component: no behaviour of its own (the rating prompt comes from the
// services at the satisfaction levels).
class UI_RateUs : public engine::Behaviour {
  TRICKSHOT_TYPE(UI_RateUs)
 public:
  void Reflect(engine::FieldVisitor&) override {}
};

}  // namespace trickshot
