/*
 * Switches a field's colliders at once and lets its look follow over time. A live switch passes
 * the permission checks, is recorded as a pair of replay calls, then sets the colliders, the flag
 * and the timer; Update turns the timer into a material value until it runs out. The forced path
 * writes the same state in one go and ends a running dissolve. Both paths walk the lists that
 * OnValueChanged fills, so a collider added later is missed until the next rebuild.
 */
#include "src/objects/shield.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "src/audio/sound_manager.h"
#include "src/audio/sound_names.h"
#include "src/replay/replay_controller.h"
#include "src/replay/replay_manager.h"

namespace trickshot {

namespace {
constexpr const char* kDissolveProperty = "_DissolveTime";
}

void Shield::Reflect(engine::FieldVisitor& v) {
  v.Field("startOn", startOn);
  v.Field("canToggleOn", canToggleOn);
  v.Field("canToggleOff", canToggleOff);
  v.Field("colliders", colliders);
  v.Field("meshObjects", meshObjects);
}

void Shield::DeclareMethods(engine::MethodTable& table) {
  CustomBehaviour::DeclareMethods(table);
  table.Add("ToggleShield", [this] { ToggleShield(); });
  table.Add("TurnOnShield", [this] { TurnOnShield(); });
  table.Add("TurnOffShield", [this] { TurnOffShield(); });
  table.Add("ForceOnShield", [this] { ForceOnShield(); });
  table.Add("ForceOffShield", [this] { ForceOffShield(); });
}

void Shield::OnValueChanged() {
  colliders.clear();
  meshObjects.clear();
  for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) colliders.push_back(c);
  for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true)) {
    r->shadowCasting = engine::ShadowCasting::Off;
    meshObjects.push_back(r);
  }
}

void Shield::OnEnable() {
  doDisolve = false;
  disolveTime = 1;
  disolveTimer = 1;
}

void Shield::Start() {
  replayCtrl = GetComponent<ReplayController>();
  // Takes the live path, so the starting state is checked and recorded like a later switch;
  // replayCtrl must be set before it.
  ToggleShield(startOn, false);
}

void Shield::ToggleShield() {
  const bool on = !shieldIsOn;
  // Tested here as well as in the overload, so that a refused switch plays no sound.
  if (on ? !canToggleOn : !canToggleOff) return;
  ToggleShield(on, false);
  SoundManager::PlaySound(on ? SoundNames::ShieldOn : SoundNames::ShieldOff);
}

void Shield::ToggleShield(bool on, bool isFromReplay) {
  if (!isFromReplay) {
    if (on ? !canToggleOn : !canToggleOff) return;
    if (!ReplayManager::isPlayingReplay())
      if (ReplayController* recorder = replayCtrl.get()) {
        // The recorded calls hold a handle instead of a bare pointer, so a call made after the
        // shield is gone does nothing.
        engine::Handle<Shield> self(this);
        auto call = [self](void (Shield::*f)()) {
          return [self, f] {
            if (Shield* s = self.get()) (s->*f)();
          };
        };
        if (on) recorder->AddEventData(call(&Shield::TurnOnShield), call(&Shield::ForceOffShield));
        else recorder->AddEventData(call(&Shield::TurnOffShield), call(&Shield::ForceOnShield));
      }
  }
  SetColliders(on);
  shieldIsOn = on;
  doDisolve = true;
  disolveTimer = disolveTime;
}

void Shield::ForceShield(bool on) {
  SetColliders(on);
  shieldIsOn = on;
  doDisolve = false;
  SetDissolve(on ? 0.0f : 1.0f);
}

void Shield::Update() {
  if (!doDisolve) return;
  disolveTimer -= engine::Time::deltaTime();
  if (disolveTimer <= 0) {
    disolveTimer = 0;
    doDisolve = false;
  }
  const float share = disolveTime > 0 ? disolveTimer / disolveTime : 0.0f;
  // With disolveTime 1 and 0.25 s left, the share is 0.25: a field coming on is at 0.25 on its way
  // to 0, one going off at 0.75 on its way to 1.
  SetDissolve(shieldIsOn ? share : 1 - share);
}

void Shield::SetColliders(bool on) {
  for (auto& h : colliders)
    if (engine::Collider* c = h.get()) c->SetEnabled(on);
}

void Shield::SetDissolve(float value) {
  for (auto& h : meshObjects)
    if (engine::MeshRenderer* r = h.get())
      if (engine::Material* own = r->material()) own->SetFloat(kDissolveProperty, value);
}

}  // namespace trickshot
