/*
 * Switches pooled objects on and off, and lets a particle effect watch its own system so it can
 * return itself when playback ends.
 */
#include "src/foundation/particle_fx_basic.h"

#include "engine/core/scene_object.h"

namespace trickshot {

void PooledObject::OnInitPoolObj() { sceneObject().SetActive(true); }

void PooledObject::OnReturnedPoolObj() { sceneObject().SetActive(false); }

engine::ParticleSystem* ParticleFXBasic::ps() {
  if (!ps_) ps_ = GetComponent<engine::ParticleSystem>();
  return ps_.get();
}

void ParticleFXBasic::Play() {
  if (engine::ParticleSystem* p = ps()) {
    p->Clear();
    p->Play();
  }
  watching_ = true;
}

void ParticleFXBasic::Stop() {
  if (engine::ParticleSystem* p = ps()) p->Stop();
}

void ParticleFXBasic::OnInitPoolObj() {
  watching_ = true;
  PooledObject::OnInitPoolObj();
}

void ParticleFXBasic::Update() {
  engine::ParticleSystem* p = ps();
  // A taken effect whose system is not playing is returned here, so start it before its next
  // Update.
  if (!watching_ || !returnAction || !p || p->isPlaying()) return;
  // Cleared before the action, so one use returns only once.
  watching_ = false;
  auto action = returnAction;  // the action may replace returnAction
  action(*this);
}

}  // namespace trickshot
