// Tutorial: the hint overlay of the in-game HUD — an animated hand over a drawn gesture and a
// one-line instruction that tell the player how to use the weapon of the level. Two layouts: 0 (a
// sideways drag, for aiming and the close-range weapons) and 1 (a drag upwards, for the grenade's
// range). The HUD decides when it shows (the first level, and the first level that brings a weapon
// not seen before) and fades it once the player acts; once a hint has been dismissed it is not
// shown again (the progress store keeps it).
//
// Its animator plays "Tutorial_FlyIn" when it is switched on, then the loop its integer "Loop"
// selects; the trigger "Disable" plays the way out, whose clip ends by switching it off.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "src/player/bullet_type.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace trickshot {

class Tutorial : public engine::Behaviour {
  TRICKSHOT_TYPE(Tutorial)
 public:
  engine::Handle<engine::Animator> animator;
  std::array<engine::Handle<engine::Text>, 2> text;
  std::vector<engine::Handle<engine::SceneObject>> gfx;
  BulletType tutorialStep = BulletType::Bullet;

  // Stores the step and switches the overlay on (again from its start when it already shows).
  void ShowTutorial(BulletType step);
  // Switches the overlay off at once.
  void HideTutorial();
  // Fires "Disable": the overlay animates out and then switches itself off.
  void DisableTutorial();

  static std::string GetText(BulletType step);
  static int GetLoopIdx(BulletType step);
  void SetText(BulletType step);
  void SetGFX(BulletType step);

  // The hint a level asks for: the plain aim hint on the first level, the weapon's hint on the
  // first level of the funnel whose shots bring the grenade, the rocket launcher or the katana
  // (with new weapons on), else none.
  static std::optional<BulletType> StepForLevel(int selectedLevelIdx, int loopedLevelIdx);
  // Whether the hint of `step` was dismissed once already, and marking it so (progress store).
  static bool WasSeen(BulletType step);
  static void MarkSeen(BulletType step);
  static std::string SeenKey(BulletType step) { return "TutorialSeen" + std::string(BulletTypeName(step)); }

  void OnEnable() override;
  void OnDisable() override;
  // The way-out clip's last frame.
  void DisableComplete();
  void DeclareMethods(engine::MethodTable& m) override;
  void Reflect(engine::FieldVisitor& v) override;

  // The overlay (hidden) under `parent`, anchored at its bottom centre.
  static Tutorial* Build(engine::Transform* parent);
};

}  // namespace trickshot
