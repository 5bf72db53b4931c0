/*
 * Times one katana swing and shows its trail. SwingKatana lights the trail, raises isSwinging and
 * schedules two calls by name: FadeOutTrail near the end and StopSwinging at the end. Both names
 * must match the entries in DeclareMethods.
 */
#include "src/player/katana.h"

#include "engine/core/scene_object.h"
#include "src/foundation/helper_routines.h"

namespace trickshot {

void Katana::Reflect(engine::FieldVisitor& v) {
  v.Field("trailFadeOutMax", trailFadeOutMax);
  v.Field("trailFadeOutDuration", trailFadeOutDuration);
}

void Katana::DeclareMethods(engine::MethodTable& m) {
  m.Add("FadeOutTrail", [this] { FadeOutTrail(); });
  m.Add("StopSwinging", [this] { StopSwinging(); });
}

void Katana::Awake() {
  if (!trail)
    sceneObject().VisitSubtree(true, [&](const engine::SceneObject& o) {
      if (o.name() == "KatanaTrail") trail = o.GetComponent<engine::TrailRenderer>();
      return !trail;
    });
  if (!trail) trail = GetComponentInChildren<engine::TrailRenderer>(true);
  if (engine::TrailRenderer* t = trail.get()) t->time = 0;
  HideTrail();
  isSwinging = false;
  listeners_ = ReplayManager::AddListeners({}, {}, [this] { HideTrail(); }, {});
}

void Katana::OnDestroy() { ReplayManager::RemoveListeners(listeners_); }

void Katana::HideTrail() {
  if (engine::TrailRenderer* t = trail.get()) {
    t->emitting = false;
    t->SetEnabled(false);
  }
}

void Katana::SwingKatana(float aAnimationLength, int /*aAttackIdx*/) {
  if (ReplayManager::isPlayingReplay()) return;
  if (engine::TrailRenderer* t = trail.get()) {
    t->SetEnabled(true);
    t->emitting = true;
    t->Clear();
  }
  // Drops the fade and the pending calls of a swing that is still running; otherwise its
  // StopSwinging would end the new swing early.
  StopAllRoutines();
  CancelInvoke();
  if (engine::TrailRenderer* t = trail.get()) t->time = trailFadeOutMax;
  isSwinging = true;
  Invoke("StopSwinging", aAnimationLength);
  // The fade is timed to finish together with the swing: for 0.6 s of animation and 0.25 s of fade
  // it starts at 0.35 s.
  Invoke("FadeOutTrail", aAnimationLength - trailFadeOutDuration);
}

void Katana::FadeOutTrail() {
  StartRoutine(HelperRoutines::AnimateValueChange(
      [this](float x) {
        // Halfway through, a trail time of 0.25 is down to 0.125. The clamp keeps the time from
        // going negative if x passes 1.
        if (engine::TrailRenderer* t = trail.get()) t->time = trailFadeOutMax * (1 - std::min(1.0f, x));
      },
      trailFadeOutDuration,
      [this] {
        if (engine::TrailRenderer* t = trail.get()) t->time = 0;
      },
      false));
}

void Katana::StopSwinging() {
  HideTrail();
  isSwinging = false;
}

}  // namespace trickshot
