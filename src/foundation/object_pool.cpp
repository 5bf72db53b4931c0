/*
 * Builds the effect pools from stored templates and hands out effects that carry their own way
 * back. A getter goes through Take, which resolves the singleton and picks one pool, and then
 * GetFX, which takes an effect and installs its return callback. The effect's own Update later
 * runs that callback, which puts it back in the same pool. Until Init has run, or where a template
 * was unusable, the getters give null.
 */
#include "src/foundation/object_pool.h"

namespace trickshot {

void ObjectPool::Reflect(engine::FieldVisitor& v) {
  v.Field("bombFx", bombFx);
  v.Field("bulletDebrisFx", bulletDebrisFx);
  v.Field("bloodSplatterFx", bloodSplatterFx);
  v.Field("attractorNotesFx", attractorNotesFx);
  v.Field("attractorSmokeFx", attractorSmokeFx);
  v.Field("bloodBossFx", bloodBossFx);
  v.Field("rocketFX", rocketFX);
}

void ObjectPool::Init() {
  if (built_) return;
  // Set before building and never reset, so a pool whose template was missing stays null even if
  // Init runs again.
  built_ = true;
  auto make = [this](const engine::Handle<engine::SceneObject>& source, const char* field, int count) -> std::unique_ptr<FxPool> {
    const ParticleFXBasic* fx = source ? source->GetComponent<ParticleFXBasic>() : nullptr;
    if (!fx) {
      engine::Log::Warning("ObjectPool: {} has no ParticleFXBasic template; its pool stays empty", field);
      return nullptr;
    }
    return std::make_unique<FxPool>(*fx, count, &transform());
  };
  bombFxs = make(bombFx, "bombFx", 3);
  bulletDebrisFxs = make(bulletDebrisFx, "bulletDebrisFx", 7);
  bloodSplatterFxs = make(bloodSplatterFx, "bloodSplatterFx", 7);
  attractorNotesFxs = make(attractorNotesFx, "attractorNotesFx", 2);
  attractorSmokeFxs = make(attractorSmokeFx, "attractorSmokeFx", 2);
  bloodBossFxs = make(bloodBossFx, "bloodBossFx", 10);
  rocketFXs = make(rocketFX, "rocketFX", 10);
}

ParticleFXBasic* ObjectPool::GetFX(FxPool* pool) {
  if (!pool) return nullptr;
  ParticleFXBasic* fx = pool->GetObject();
  // Installed anew on every take. The callback holds the raw pool pointer, so the pool must
  // outlive the effect's use.
  if (fx) fx->Init([pool](ParticleFXBasic& done) { pool->ReturnObject(&done); });
  return fx;
}

namespace {
template <class Member>
ParticleFXBasic* Take(Member member) {
  // Resolving comes first because this may load the singleton and run Init, which fills the member
  // read next.
  ObjectPool* p = ObjectPool::Instance();
  return p ? ObjectPool::GetFX((p->*member).get()) : nullptr;
}
}  // namespace

ParticleFXBasic* ObjectPool::GetBombFX() { return Take(&ObjectPool::bombFxs); }
ParticleFXBasic* ObjectPool::GetBulletDebrisFX() { return Take(&ObjectPool::bulletDebrisFxs); }
ParticleFXBasic* ObjectPool::GetBloodSplatterFX() { return Take(&ObjectPool::bloodSplatterFxs); }
ParticleFXBasic* ObjectPool::GetAttractorNotesFX() { return Take(&ObjectPool::attractorNotesFxs); }
ParticleFXBasic* ObjectPool::GetAttractorSmokeFX() { return Take(&ObjectPool::attractorSmokeFxs); }
ParticleFXBasic* ObjectPool::GetBossBloodFX() { return Take(&ObjectPool::bloodBossFxs); }
ParticleFXBasic* ObjectPool::GetRocketFX() { return Take(&ObjectPool::rocketFXs); }

void ObjectPool::ForceReturnAllIngameObjects() {
  for (FxPool* pool : {bombFxs.get(), bulletDebrisFxs.get(), bloodSplatterFxs.get(), attractorNotesFxs.get(),
                       attractorSmokeFxs.get()})
    if (pool) pool->ForceReturnAllObjects();
}

void RegisterPoolComponents() {
  engine::RegisterComponentType<ParticleFXBasic>();
  engine::RegisterComponentType<ObjectPool>();
}

}  // namespace trickshot
