// ButtonController: the behaviour of a button prop, a pad the player shoots. A press sends an
// action to every prop wired to it (each kind reacts in its own way: a moving prop starts or
// pauses, a dynamic prop drops, a character reacts). The button and its targets share one colour
// of the theme's palette. The visible button is a copy of the button template whose pad carries
// the ButtonObject that bullets press.
#pragma once

#include "engine/core/math.h"
#include "src/objects/custom_behaviour.h"

#include <vector>

namespace trickshot {

class BaseObject;
class ButtonObject;
class ReplayController;

class ButtonController : public CustomBehaviour {
  TRICKSHOT_TYPE(ButtonController)
 public:
  std::vector<engine::Handle<BaseObject>> targets;  // authored; entries may be empty
  bool canToggle = true;                            // authored; false: one press only
  engine::Color buttonColor = engine::Color::White();
  std::vector<engine::Handle<BaseObject>> targetsTemp;  // the targets already told they are connected
  engine::Handle<ButtonObject> buttonObject;            // the pad of the copied model
  engine::Handle<engine::SceneObject> buttonModel;      // the copied model itself
  bool wasPressed = false;
  int selectedColorIndex = 0;  // authored; into the theme's button palette

  void Reflect(engine::FieldVisitor& v) override;

  const engine::Color& ButtonColor() const { return buttonColor; }
  // The button's recorder, looked up when not yet known.
  ReplayController* replayController();
  // Sends the action to every target (once only without canToggle).
  void PressedButton();
  // The palette colour, on the model's meshes (a mesh named "Base" keeps the neutral material).
  void UpdateTheme();
  // The model copy, the colours and the wiring of the targets.
  void OnValueChanged() override;
  // Removes the model copy.
  void CleanUp() override;

 private:
  engine::Handle<ReplayController> _replayController;
};

}  // namespace trickshot
