// PooledObject: the base of anything kept in an object pool; it is switched on when taken and off
// when created for the pool or given back. ParticleFXBasic: a pooled particle effect that hands
// itself back (through returnAction) once its particle system has stopped, once per use.
#pragma once

#include "engine/core/component.h"
#include "engine/render/particle_system.h"

#include <functional>

namespace trickshot {

class PooledObject : public engine::Behaviour {
 public:
  // Taken from a pool: switches the object on.
  virtual void OnInitPoolObj();
  // Made for a pool or given back: switches the object off.
  virtual void OnReturnedPoolObj();
};

class ParticleFXBasic : public PooledObject {
  TRICKSHOT_TYPE(ParticleFXBasic)
 public:
  // The way back to the pool.
  std::function<void(ParticleFXBasic&)> returnAction;

  // Sets the way back to the pool.
  void Init(std::function<void(ParticleFXBasic&)> action) { returnAction = std::move(action); }
  // Clears the particle system and plays it.
  void Play();
  // Stops emitting; the live particles finish (then the effect returns itself).
  void Stop();
  // The particle system on the effect's object (looked up once).
  engine::ParticleSystem* ps();

  void OnInitPoolObj() override;
  void Update() override;

 private:
  engine::Handle<engine::ParticleSystem> ps_;
  bool watching_ = false;  // a use is running that has not returned yet
};

}  // namespace trickshot
