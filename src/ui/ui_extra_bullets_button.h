// UI_ExtraBulletsButton: a timed button with a countdown bar. It starts hidden; EnableButton (a
// screen's action or animation event) starts six seconds on the bar with a pulse, the second
// control (`retrybutton`) shows after two of them, and when time runs out the button scales down
// and its clip's end hides it. Nothing grants shots from it.
#pragma once

#include "engine/anim/animator.h"
#include "engine/ui/graphic.h"

namespace trickshot {

class UI_ExtraBulletsButton : public engine::Behaviour {
  TRICKSHOT_TYPE(UI_ExtraBulletsButton)
 public:
  engine::Handle<engine::Image> timerBar;
  engine::Handle<engine::SceneObject> retrybutton;
  float timer = 0;
  static constexpr float kSeconds = 6;

  void OnEnable() override;
  void Update() override;
  void EnableButton();
  void HideButton();
  // Whether the countdown runs (EnableButton was called and the time is not up).
  bool counting() const { return counting_; }

  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor&) override {}
  // The button (hidden) under `parent`, with its bar, its clip player and the second control.
  static UI_ExtraBulletsButton* Build(engine::Transform* parent, engine::Vec2 position, engine::SceneObject* retry);

 private:
  bool counting_ = false;
  bool enabling_ = false;
};

}  // namespace trickshot
