// Components and behaviours: the pieces of logic and data attached to scene objects.
//
// Hooks run in the frame order of engine.h. Awake runs once when the component first finds its
// object active; OnEnable each time it becomes active and enabled; Start once, before its first
// FixedUpdate or Update; OnDisable when it stops being active and enabled; OnDestroy when it is
// really destroyed (end of frame).
#pragma once

#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class Collider;     // engine/physics
struct Collision;   // engine/physics
class Collider2D;   // engine/physics2d
struct Collision2D;  // engine/physics2d

// Declares a component's or asset's type name (the name used in data files).
// (Local classes cannot use it: they may not have static data members.)
#define TRICKSHOT_TYPE(Name)                                 \
 public:                                                     \
  static constexpr const char* kTypeName = #Name;            \
  const char* TypeName() const override { return kTypeName; } \
                                                             \
 private:

// The contact hooks a component type overrides, so the physics systems call only the components
// that listen (a call to a hook that is not overridden does nothing).
enum ContactHooks : uint8_t { kCollisionHooks = 1, kTriggerHooks = 2, kAllContactHooks = 3 };
// The same for the frame loop's hooks, so its passes skip the components that would do nothing.
enum FrameHooks : uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4, kAllFrameHooks = 7 };

class Component : public Object {
 public:
  Component();
  ~Component() override;

  virtual const char* TypeName() const = 0;

  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;

  // Whether the component wants its hooks (a disabled component gets no frame or step calls).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // The serialised fields (the base has none; "enabled" is handled by the loader).
  virtual void Reflect(FieldVisitor&) {}

  // --- companions ---
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // --- hooks ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnTriggerStay2D(Collider2D&) {}
  virtual void OnTriggerExit2D(Collider2D&) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationPause(bool) {}

  // Which contact hooks this component overrides (ContactHooks bits). Components made by type
  // (AddComponent<T>, a registered type name) know theirs; others count as listening to all.
  uint8_t contactHooks() const { return contactHooks_; }
  void SetContactHooks(uint8_t hooks) {
    contactHooks_ = hooks;
    CountInstanceChange();
  }
  // Which of FixedUpdate, Update and LateUpdate this component overrides (FrameHooks bits), known
  // as the contact hooks are.
  uint8_t frameHooks() const { return frameHooks_; }
  void SetFrameHooks(uint8_t hooks) { frameHooks_ = hooks; }
  // Grows whenever a component anywhere is made, destroyed, added to an object or given its contact
  // hooks: what listens to contacts on an object is the same while it stands still.
  static uint64_t instanceChanges();

 private:
  static void CountInstanceChange();
  friend class SceneObject;
  friend class Scene;
  friend struct ComponentLifecycle;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableDelivered_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  uint8_t contactHooks_ = kAllContactHooks;
  uint8_t frameHooks_ = kAllFrameHooks;
  uint64_t creationOrder_ = 0;
};

// The contact hooks type T overrides: &T::Hook names the class that declares the hook last, which
// is Component itself unless T or a class between overrides it.
template <class T>
constexpr uint8_t ContactHooksOf() {
  using CollisionHook = void (Component::*)(const Collision&);
  using TriggerHook = void (Component::*)(Collider&);
  uint8_t hooks = 0;
  if (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
      !std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook> ||
      !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>)
    hooks |= kCollisionHooks;
  if (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
      !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook> ||
      !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
    hooks |= kTriggerHooks;
  return hooks;
}

template <class T>
constexpr uint8_t FrameHooksOf() {
  using FrameHook = void (Component::*)();
  uint8_t hooks = 0;
  if (!std::is_same_v<decltype(&T::FixedUpdate), FrameHook>) hooks |= kFixedUpdateHook;
  if (!std::is_same_v<decltype(&T::Update), FrameHook>) hooks |= kUpdateHook;
  if (!std::is_same_v<decltype(&T::LateUpdate), FrameHook>) hooks |= kLateUpdateHook;
  return hooks;
}

// The frame loop's access to a component's lifecycle flags.
struct ComponentLifecycle {
  static bool started(const Component& c) { return c.started_; }
  static void MarkStarted(Component& c) { c.started_ = true; }
};

// The named operations of a behaviour, for calls scheduled by name and for actions bound in data
// (a button's click names the method it calls).
class MethodTable {
 public:
  using Method = std::function<void()>;
  void Add(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }
  const Method* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Method, std::less<>> methods_;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  // Declares the methods that can be called by name. Override and call the base first.
  virtual void DeclareMethods(MethodTable&) {}
  // Calls a declared method by name now; false (and a warning) when there is none.
  bool CallMethod(std::string_view name);

  // --- routines ---
  // Runs the routine at once until its first wait, then once per wait; see routine.h.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // --- calls scheduled by name (scaled time) ---
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;
  bool IsInvoking() const;

 private:
  const MethodTable& Methods();
  std::unique_ptr<MethodTable> methods_;
};

// --- the registry of component types, for data files and copies ---
using ComponentFactory = std::function<std::unique_ptr<Component>()>;
void RegisterComponentType(std::string_view typeName, ComponentFactory factory);
template <class T>
void RegisterComponentType() {
  RegisterComponentType(T::kTypeName, [] {
    auto component = std::make_unique<T>();
    component->SetContactHooks(ContactHooksOf<T>());
    component->SetFrameHooks(FrameHooksOf<T>());
    return component;
  });
}
// A new component of the named type, or null when the name is unknown.
std::unique_ptr<Component> CreateComponentByName(std::string_view typeName);
bool IsComponentTypeRegistered(std::string_view typeName);

}  // namespace engine
