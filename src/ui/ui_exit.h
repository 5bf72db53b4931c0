// UI_Exit: "quit the game?" — yes quits, no and the back key close the popup.
#pragma once

#include "engine/ui/selectable.h"
#include "src/ui/ui_element_base.h"

namespace trickshot {

class UI_Exit : public UI_Popup {
  TRICKSHOT_TYPE(UI_Exit)
 public:
  engine::Handle<engine::Button> yesButton;
  engine::Handle<engine::Button> noButton;

  void Awake() override;
  void OnYesButtonClicked();
  void OnNoButtonClicked() { Close(); }
  void OnBackButton() override { Close(); }
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
