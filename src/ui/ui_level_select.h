// UI_LevelSelect: the panel that lists every level of the active funnel (in the boss funnel every
// group of five) as a recycling grid of level buttons, starts the one chosen and goes back to the
// screen it was opened from: the main panel, the pause popup or the victory popup.
#pragma once

#include "src/ui/continuous_scroll.h"
#include "src/ui/screen_names.h"
#include "src/ui/ui_element_base.h"

namespace trickshot {

class UI_LevelSelect : public UI_Panel {
  TRICKSHOT_TYPE(UI_LevelSelect)
 public:
  engine::Handle<ContinuousScroll> scroll;
  AllWindows openedFrom = AllWindows::Main;

  // The creation steps run when the panel is first shown (the scroll needs the laid-out view).
  void OnEnable() override;
  void ClickedLevel(int levelIdx);
  void Back();
  void CloseLevelSelect();
  void OnBackButton() override { Back(); }
  // The element count the list was set up for (levels, or groups of five in the boss funnel).
  int ElementCount() const { return scroll ? scroll->elementsTotalCount + 1 : 0; }

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);

 private:
  void Create();
  bool created_ = false;
};

}  // namespace trickshot
