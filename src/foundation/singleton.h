// Single instances of managers. Each manager class derives from one kind, which decides where its
// instance comes from when first asked for:
//   SingletonCreate<T>: an object already in the scene, else a new empty object named after T;
//   SingletonScene<T>: an object already in the scene, never created;
//   SingletonLoad<T> (asset_singleton.h): an object in the scene, else a copy of "Singletons/<T>";
//   SingletonAsset<T> / SingletonAssetCustom<T> (asset_singleton.h): the data asset "<T>".
// The instance lives in a static handle per class; if its object is destroyed the next Instance()
// resolves a new one.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "src/foundation/type_name.h"

#include <string>

namespace trickshot {

// Whether singleton resolution logs its development lines.
inline bool SingletonVerbose() { return engine::Log::Development(); }

namespace singleton_detail {

// Every object of T in the scene: the first is kept, the others' objects destroyed with a warning.
template <class T>
T* KeepFirstFound(const std::string& errorMessage, const std::string& nameInWarning) {
  std::vector<T*> found = engine::FindObjectsOfType<T>();
  if (found.empty()) return nullptr;
  if (found.size() > 1) {
    for (size_t i = 1; i < found.size(); ++i) engine::Destroy(&found[i]->sceneObject());
    engine::Log::Warning("{}{}", errorMessage, nameInWarning);
  }
  return found.front();
}

// The creation hook shared by the component kinds: register, or destroy a duplicate.
template <class T>
bool RegisterOrDestroy(T* self, engine::Handle<T>& instance, const std::string& errorMessage, bool persist) {
  if (instance && instance.get() != self) {
    engine::Log::Warning("{}{}", errorMessage, FullTypeName<T>());
    engine::Destroy(&self->sceneObject());
    return false;
  }
  instance = self;
  if (persist) self->sceneObject().DontDestroyOnLoad();
  return true;
}

}  // namespace singleton_detail

template <class T>
class SingletonCreate : public engine::Behaviour {
 public:
  static inline const std::string errorMessage = "More than 1 singleton exists: ";

  static T* Instance() {
    if (T* t = instance.get()) return t;
    if (T* found = singleton_detail::KeepFirstFound<T>(errorMessage, FullTypeName<T>())) {
      instance = found;
      return found;
    }
    if (!engine::Engine::CurrentOrNull()) return nullptr;
    std::string name = classnameWithoutNamespace();
    if (SingletonVerbose()) engine::Log::Detail("SingletonCreate: Create {}", name);
    engine::SceneObject* object = engine::CreateObject(name);
    T* created = object->AddComponent<T>();  // its creation hook registers it
    instance = created;
    return created;
  }
  static bool HasInstance() { return bool(instance); }
  // The registered instance, or null; never searches or creates.
  static T* Existing() { return instance.get(); }
  static std::string classnameWithoutNamespace() { return ClassNameWithoutNamespace<T>(); }

  // One-time set-up; the owner calls it. Must be safe to run twice.
  virtual void Init() {}
  // The creation hook. Subclasses that override it call it first.
  void Awake() override {
    singleton_detail::RegisterOrDestroy<T>(static_cast<T*>(this), instance, errorMessage, true);
  }

 protected:
  static inline engine::Handle<T> instance;
};

template <class T>
class SingletonScene : public engine::Behaviour {
 public:
  static inline const std::string errorMessage = "More than 1 singleton exists: ";

  static T* Instance() {
    if (T* t = instance.get()) return t;
    std::vector<T*> found = engine::FindObjectsOfType<T>();
    if (found.empty()) {
      engine::Log::Warning("Could not find singleton of type: {}", FullTypeName<T>());
      return nullptr;
    }
    if (found.size() > 1) {
      for (size_t i = 1; i < found.size(); ++i) engine::Destroy(&found[i]->sceneObject());
      engine::Log::Warning("{}{}", errorMessage, FullTypeName<T>());
    } else if (SingletonVerbose()) {
      engine::Log::Detail("SingletonScene: Found {} in the scene", FullTypeName<T>());
    }
    instance = found.front();
    return found.front();
  }

  // The creation hook (scene singletons do not survive scene loads).
  void Awake() override {
    singleton_detail::RegisterOrDestroy<T>(static_cast<T*>(this), instance, errorMessage, false);
  }

 protected:
  static inline engine::Handle<T> instance;
};

}  // namespace trickshot
