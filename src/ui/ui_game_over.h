// UI_GameOver: the popup after a loss — the failure title, retry, and back to the menu.
#pragma once

#include "engine/ui/graphic.h"
#include "src/ui/ui_element_base.h"

namespace trickshot {

class UI_GameOver : public UI_Popup {
  TRICKSHOT_TYPE(UI_GameOver)
 public:
  engine::Handle<engine::Text> failedText;
  engine::Handle<engine::SceneObject> extraBulletsButton;

  void OnEnable() override;
  void OnClickedRetry();
  void Retry(bool interShown);
  // The back key and the menu control: close, then back to the main menu.
  void OnBackButton() override;

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
