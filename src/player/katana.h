// Katana: the timing and the trail of a katana swing. While a swing lasts the katana counts as
// swinging, which keeps the level controller waiting (the player's IsBulletMoving) and protects
// the player from enemies that touch him. The trail shows for the swing and shrinks over its
// last trailFadeOutDuration seconds.
#pragma once

#include "engine/core/component.h"
#include "engine/render/trail_renderer.h"
#include "src/replay/replay_manager.h"

namespace trickshot {

class Katana : public engine::Behaviour {
  TRICKSHOT_TYPE(Katana)
 public:
  bool isSwinging = false;
  engine::Handle<engine::TrailRenderer> trail;  // the blade's trail ("KatanaTrail" below)
  float trailFadeOutMax = 0.25f;       // the trail's time during a swing
  float trailFadeOutDuration = 0.25f;  // how long it takes to shrink at the end of a swing

  // A swing of `aAnimationLength` seconds; a new swing cuts a running one short.
  void SwingKatana(float aAnimationLength, int aAttackIdx);
  bool IsSwinging() const { return isSwinging; }
  void FadeOutTrail();
  void StopSwinging();

  void Awake() override;
  void OnDestroy() override;
  void Reflect(engine::FieldVisitor& v) override;
  void DeclareMethods(engine::MethodTable& m) override;

 private:
  void HideTrail();
  ReplayListeners listeners_;
};

}  // namespace trickshot
