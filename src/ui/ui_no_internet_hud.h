// NoInternetHUD: the popup that says the connection is gone. NetworkCheck opens it when the
// connection drops and closes it when it returns; the player can close it with its button or the
// back key. While it is shown no other screen reacts to the back key (NetworkCheck's flag), and
// closing it clears that flag. It draws on its own canvas over the game's screens, survives scene
// loads, and exists only while shown.
#pragma once

#include "engine/core/component.h"

namespace trickshot {

class NoInternetHUD : public engine::Behaviour {
  TRICKSHOT_TYPE(NoInternetHUD)
 public:
  // The popup, made and shown (once: a second call leaves the shown one).
  static void Show();
  static bool IsShown();
  // Clears the popup flag and destroys the popup.
  static void Hide();
  void HandleBackButton() { Hide(); }
  // The back key closes it.
  void Update() override;
  void Reflect(engine::FieldVisitor&) override {}

  // The popup's tree: a canvas with a dim, the card and its button.
  static engine::SceneObject* Build();
};

}  // namespace trickshot
