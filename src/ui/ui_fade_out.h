// UI_FadeOut: the full-screen black fade between levels of the boss funnel. It announces
// "BOSS FIGHT!" before every fifth level (or a line of praise), may ask for an interstitial while
// the screen is covered, and starts the HUD's progress bar animation behind itself.
#pragma once

#include "engine/ui/graphic.h"
#include "src/ui/ui_element_base.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot {

class UI_Ingame;

class UI_FadeOut : public UI_Overlay {
  TRICKSHOT_TYPE(UI_FadeOut)
 public:
  engine::Handle<engine::Text> bossText;
  std::vector<std::string> niceText;  // praise lines
  static inline bool showAppreciation = false;
  engine::Handle<UI_Ingame> inGameScript;
  static inline std::function<void()> OnOpened;
  static inline std::function<void()> OnClosed;

  // Covers the screen; `onOpened(interShown)` runs once it is covered (after the interstitial when
  // `showInter`), `onClosed` once it has cleared again.
  static void FadeOut(std::function<void(bool)> onOpened, std::function<void()> onClosed, bool showAppreciationText,
                      bool showInter);

  void OnEnable() override;
  void OpenAnimationComplete() override;
  void OnBackButton() override {}
  void Reflect(engine::FieldVisitor&) override {}

  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
