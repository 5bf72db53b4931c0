// UI_Revive: the revive popup (Popups.Revive) — the timed extra-shots offer with its countdown
// and, after two seconds, the way on to the game-over popup. No route of the game opens it; the
// back key does nothing while it is shown. UI_Skins: the skins panel (Panels.Skins), a page with a
// title and a way back to the main menu; nothing opens it either.
#pragma once

#include "src/ui/ui_element_base.h"
#include "src/ui/ui_extra_bullets_button.h"

namespace trickshot {

class UI_Revive : public UI_Popup {
  TRICKSHOT_TYPE(UI_Revive)
 public:
  engine::Handle<UI_ExtraBulletsButton> extraBulletsButton;
  void OnBackButton() override {}
  // The open animation has ended: the offer's countdown starts.
  void OpenAnimationComplete() override;
  // Goes on to the game-over popup.
  void ClickedNoThanks();
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

class UI_Skins : public UI_Panel {
  TRICKSHOT_TYPE(UI_Skins)
 public:
  void OnBackButton() override {}
  void Back();
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
