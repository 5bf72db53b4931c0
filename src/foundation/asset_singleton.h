// The singleton kinds that come from stored assets:
//   SingletonLoad<T>: an object of T in the scene, else a copy of the template "Singletons/<T>";
//   SingletonAsset<T>: the data asset stored under the bare class name ("GameSettings");
//   SingletonAssetCustom<T>: a SingletonAsset that re-derives cached data in OnValueChanged.
// Both accessors call Init() whenever they had to resolve the instance, so Init must be safe to
// run twice.
#pragma once

#include "engine/data/asset_store.h"
#include "engine/data/data_asset.h"
#include "engine/data/instantiate.h"
#include "engine/data/prefab.h"
#include "src/foundation/singleton.h"

#include <memory>
#include <string>

namespace trickshot {

template <class T>
class SingletonLoad : public engine::Behaviour {
 public:
  static inline const std::string errorMessage = "More than 1 singleton exists: ";

  static T* Instance() {
    if (T* t = instance.get()) return t;
    const std::string name = classnameWithoutNamespace();
    if (T* found = singleton_detail::KeepFirstFound<T>(errorMessage, name)) {
      instance = found;
    } else {
      const std::string path = "Singletons/" + name;
      if (SingletonVerbose()) engine::Log::Detail("SingletonLoad: loading template {}", path);
      engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
      std::shared_ptr<engine::Prefab> prefab = store ? store->Load<engine::Prefab>(path) : nullptr;
      if (prefab && prefab->root() && engine::Engine::CurrentOrNull()) {
        engine::SceneObject* copy = engine::Instantiate(*prefab->root());
        if (copy) {
          copy->SetName(name);
          if (T* t = copy->GetComponent<T>()) instance = t;
        }
      }
      if (!instance) engine::Log::Warning("No singleton template found for {} at path {}", name, path);
    }
    T* resolved = instance.get();
    if (resolved) resolved->Init();
    return resolved;
  }
  static bool HasInstance() { return bool(instance); }
  static std::string classnameWithoutNamespace() { return ClassNameWithoutNamespace<T>(); }

  // One-time set-up, called by the accessor whenever it resolves the instance.
  virtual void Init() = 0;
  // The creation hook. Subclasses that override it call it first.
  void Awake() override {
    singleton_detail::RegisterOrDestroy<T>(static_cast<T*>(this), instance, errorMessage, true);
  }

 protected:
  static inline engine::Handle<T> instance;
};

template <class T>
class SingletonAsset : public engine::DataAsset {
 public:
  static T* Instance() {
    if (instance) return instance.get();
    const std::string name = classnameWithoutNamespace();
    if (SingletonVerbose()) engine::Log::Detail("SingletonAsset: loading asset {}", name);
    engine::AssetStore* store = engine::AssetStore::CurrentOrNull();
    std::shared_ptr<T> loaded = store ? store->Load<T>(name) : nullptr;
    if (!loaded) {
      engine::Log::Warning("Could not find singleton asset {}", name);
      return nullptr;
    }
    instance = loaded;
    instance->Init();
    return instance.get();
  }
  static bool HasInstance() { return bool(instance); }
  // Forgets the instance (the next Instance() loads it again); for tests and tools.
  static void Release() { instance.reset(); }
  static std::string classnameWithoutNamespace() { return ClassNameWithoutNamespace<T>(); }

  // One-time set-up after loading; must be safe to run twice.
  virtual void Init() = 0;

 protected:
  static inline std::shared_ptr<T> instance;
};

template <class T>
class SingletonAssetCustom : public SingletonAsset<T> {
 public:
  // Re-derives cached data after the asset's values changed.
  virtual void OnValueChanged() = 0;
};

}  // namespace trickshot
