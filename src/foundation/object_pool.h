// Object pools. pool::ObjectPool<T> keeps ready copies of a template component's object: free
// copies wait switched off under a pivot; taking one moves it to the top of the scene and switches
// it on; a pool grows when none is free and never shrinks. ObjectPool (the singleton, loaded from
// "Singletons/ObjectPool") owns the game's seven effect pools.
#pragma once

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "src/foundation/asset_singleton.h"
#include "src/foundation/particle_fx_basic.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace trickshot {

namespace pool {

template <class T>
class ObjectPool {
 public:
  // Makes `startCount` free copies of the template's object under `pivot`.
  ObjectPool(const T& templateComponent, int startCount, engine::Transform* pivot)
      : template_(const_cast<T*>(&templateComponent)), pivot_(pivot ? &pivot->sceneObject() : nullptr) {
    for (int i = 0; i < startCount; ++i)
      if (T* copy = CreateObj()) unusedObjects.push_back(copy);
  }

  // A new copy under the pivot, switched off; null when the template is gone.
  T* CreateObj() {
    if (!template_) return nullptr;
    T* copy = engine::Instantiate(*template_.get(), Pivot());
    if (copy) copy->OnReturnedPoolObj();
    return copy;
  }

  // The first free copy (or a new one), moved to the top of the scene and switched on.
  T* GetObject() {
    T* obj = nullptr;
    while (!obj && !unusedObjects.empty()) {
      obj = unusedObjects.front().get();  // copies destroyed with a level are skipped
      unusedObjects.erase(unusedObjects.begin());
    }
    if (!obj) obj = CreateObj();
    if (!obj) return nullptr;
    usedObjects.push_back(obj);
    obj->transform().SetParent(nullptr, true);
    obj->OnInitPoolObj();
    return obj;
  }

  // Gives a copy back: under the pivot, switched off, free again. A free copy is refused; a
  // copy this pool never handed out is adopted.
  void ReturnObject(T* obj) {
    if (!obj) return;
    if (!Contains(usedObjects, obj)) {
      if (Contains(unusedObjects, obj)) {
        engine::Log::Warning("Returned object already in unused? {}", obj->sceneObject().name());
        return;
      }
      engine::Log::Warning("Returned object does not belong to this pool? {}", obj->sceneObject().name());
      usedObjects.push_back(obj);
    }
    obj->transform().SetParent(Pivot(), false);
    obj->OnReturnedPoolObj();
    std::erase_if(usedObjects, [obj](const engine::Handle<T>& h) { return h.get() == obj; });
    unusedObjects.push_back(obj);
  }

  // Returns every handed-out copy that still exists, last taken first.
  void ForceReturnAllObjects() {
    std::erase_if(usedObjects, [](const engine::Handle<T>& h) { return !h; });
    for (size_t i = usedObjects.size(); i-- > 0;)
      if (i < usedObjects.size() && usedObjects[i]) ReturnObject(usedObjects[i].get());
  }

  const T* templateComponent() const { return template_.get(); }

  std::vector<engine::Handle<T>> unusedObjects;
  std::vector<engine::Handle<T>> usedObjects;

 private:
  static bool Contains(const std::vector<engine::Handle<T>>& list, const T* obj) {
    return std::any_of(list.begin(), list.end(), [obj](const engine::Handle<T>& h) { return h.get() == obj; });
  }
  engine::Transform* Pivot() const { return pivot_ ? &pivot_->transform() : nullptr; }
  engine::Handle<T> template_;
  engine::Handle<engine::SceneObject> pivot_;
};

}  // namespace pool

// The game's seven effect pools, built from the templates in "Singletons/ObjectPool".
class ObjectPool : public SingletonLoad<ObjectPool> {
  TRICKSHOT_TYPE(ObjectPool)
 public:
  using FxPool = pool::ObjectPool<ParticleFXBasic>;

  // The effect templates (stored template roots carrying a ParticleFXBasic).
  engine::Handle<engine::SceneObject> bombFx, bulletDebrisFx, bloodSplatterFx, attractorNotesFx, attractorSmokeFx,
      bloodBossFx, rocketFX;
  // Start counts 3, 7, 7, 2, 2, 10, 10.
  std::unique_ptr<FxPool> bombFxs, bulletDebrisFxs, bloodSplatterFxs, attractorNotesFxs, attractorSmokeFxs, bloodBossFxs,
      rocketFXs;

  void Reflect(engine::FieldVisitor& v) override;
  // Builds the seven pools under this object (once; later calls do nothing).
  void Init() override;

  // Bomb, grenade and rocket blasts.
  static ParticleFXBasic* GetBombFX();
  // Bullet impacts.
  static ParticleFXBasic* GetBulletDebrisFX();
  // Character and player blood.
  static ParticleFXBasic* GetBloodSplatterFX();
  // Radio notes (looping until stopped).
  static ParticleFXBasic* GetAttractorNotesFX();
  // Smoke of a broken radio.
  static ParticleFXBasic* GetAttractorSmokeFX();
  // Boss blood.
  static ParticleFXBasic* GetBossBloodFX();
  // Rocket trail (looping until stopped).
  static ParticleFXBasic* GetRocketFX();
  // Takes an effect from `pool` and points its way back at that pool; null without a pool.
  static ParticleFXBasic* GetFX(FxPool* pool);

  // Returns every in-game effect: all pools but boss blood and rockets, which finish by themselves.
  void ForceReturnAllIngameObjects();
  // The same as ForceReturnAllIngameObjects.
  void ForceReturnAllObjects() { ForceReturnAllIngameObjects(); }

 private:
  bool built_ = false;
};

// Registers PooledObject kinds and the pool singleton for data files.
void RegisterPoolComponents();

}  // namespace trickshot
