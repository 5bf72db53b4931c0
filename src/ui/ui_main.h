// UI_Main: the start screen over the frozen level — the game's name, the level to play, the
// start control and settings. The back key asks to quit (the exit popup).
#pragma once

#include "engine/ui/graphic.h"
#include "src/ui/ui_element_base.h"

#include <functional>

namespace trickshot {

class UI_Main : public UI_Panel {
  TRICKSHOT_TYPE(UI_Main)
 public:
  engine::Handle<engine::Text> level;
  engine::Handle<engine::SceneObject> nativeCampaignObject;

  void OnEnable() override;
  void Start() override;
  void ClickedStartLevel();
  void ClickedSettings();
  void ClickedLevelSelect();
  void ShowLandingPageInterstitial(std::function<void()> onComplete);
  void ManualToggleNative(bool toggle);
  void OnBackButton() override;

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
