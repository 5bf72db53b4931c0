// Shield: the behaviour of a force-field prop. While it is on, its colliders stop shots: a
// bullet's sweep meets them and the bullet ricochets (leaving no hole, since nothing marks a
// field), and the aim line, which is the bullet's predicted flight, turns there too. A button
// switches it off and on; the field dissolves out or in over disolveTime through its material's
// "_DissolveTime" (0 shown, 1 gone) while its colliders switch at once. Every switch is recorded
// for the replay with a catch-up call that puts back the state from before it.
#pragma once

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "src/objects/custom_behaviour.h"

#include <vector>

namespace trickshot {

class ReplayController;

class Shield : public CustomBehaviour {
  TRICKSHOT_TYPE(Shield)
 public:
  // --- authored ---
  bool startOn = true;       // the state at level start
  bool canToggleOn = true;   // may be switched on
  bool canToggleOff = true;  // may be switched off
  // --- built ---
  std::vector<engine::Handle<engine::Collider>> colliders;       // every collider below the shield
  std::vector<engine::Handle<engine::MeshRenderer>> meshObjects;  // every mesh renderer below it
  engine::Handle<ReplayController> replayCtrl;
  // --- run time ---
  float disolveTime = 1;   // s a dissolve takes
  float disolveTimer = 1;  // s left of the running dissolve
  bool doDisolve = false;
  bool shieldIsOn = false;

  bool ShieldIsOn() const { return shieldIsOn; }

  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& table) override;

  // The prop's rebuild: collects the colliders and renderers below it; none casts a shadow.
  void OnValueChanged() override;
  // A button's action: the opposite of the current state, as a live switch.
  void OnActionFromButton() override { ToggleShield(); }

  // A switch. A live one (not `isFromReplay`) is refused when the state asked for may not be
  // switched to, and is recorded for the replay unless a replay plays. The colliders follow at
  // once; the look dissolves over disolveTime.
  void ToggleShield(bool on, bool isFromReplay);
  // The live switch to the opposite state, with its sound.
  void ToggleShield();
  // The replay's event calls: the switch without the checks and without a record.
  void TurnOnShield() { ToggleShield(true, true); }
  void TurnOffShield() { ToggleShield(false, true); }
  // The state at once, without a dissolve: colliders, flag and look (the replay's catch-up calls).
  void ForceShield(bool on);
  void ForceOnShield() { ForceShield(true); }
  void ForceOffShield() { ForceShield(false); }

  void OnEnable() override;
  void Start() override;
  // The dissolve step.
  void Update() override;

 private:
  void SetColliders(bool on);
  void SetDissolve(float value);
};

}  // namespace trickshot
