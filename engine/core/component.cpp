/*
 * Implements the enable switch of components, the calls a behaviour makes by name or over time,
 * and the registry that builds components from type names. A named call goes through a method
 * table that a behaviour fills on first use. Starting a routine or scheduling a delayed call goes
 * to the schedulers of the current engine, so without one nothing is started. Two pieces of state
 * are global: the instance change counter and the registry.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/scheduler.h"

#include <map>
#include <typeindex>

namespace engine {

namespace {
uint64_t g_instanceChanges = 0;
}

Component::Component() { ++g_instanceChanges; }
Component::~Component() { ++g_instanceChanges; }

uint64_t Component::instanceChanges() { return g_instanceChanges; }
void Component::CountInstanceChange() { ++g_instanceChanges; }

// The component must already be attached to an object: owner_ is null until then and is not tested
// here.
Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object only the flag changes; no hook runs from here.
  if (!owner_ || !owner_->activeInHierarchy()) return;
  if (enabled) {
    owner_->ActivateComponent(*this);
  } else if (enableDelivered_) {
    // Cleared before the hook, so an OnDisable that enables the component again finds the
    // delivered state already off.
    enableDelivered_ = false;
    OnDisable();
  }
}

const MethodTable::Method* MethodTable::Find(std::string_view name) const {
  auto it = methods_.find(name);
  return it == methods_.end() ? nullptr : &it->second;
}

std::vector<std::string> MethodTable::Names() const {
  std::vector<std::string> names;
  for (auto& [name, method] : methods_) names.push_back(name);
  return names;
}

Behaviour::~Behaviour() = default;

// Filled on first use rather than in the constructor, where the virtual DeclareMethods would not
// yet reach the derived class.
const MethodTable& Behaviour::Methods() {
  if (!methods_) {
    methods_ = std::make_unique<MethodTable>();
    DeclareMethods(*methods_);
  }
  return *methods_;
}

bool Behaviour::CallMethod(std::string_view name) {
  const MethodTable::Method* m = Methods().Find(name);
  if (!m) {
    Log::Warning("{} on {} has no method \"{}\"", TypeName(), this->name(), name);
    return false;
  }
  (*m)();
  return true;
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  Engine* e = Engine::CurrentOrNull();
  if (!e) {
    Log::Error("StartRoutine on {} without a running engine", name());
    return {};
  }
  // Only the object has to be active; a disabled behaviour can still start routines.
  if (!sceneObject().activeInHierarchy()) {
    Log::Warning("Routine not started: {} is inactive", name());
    return {};
  }
  return e->routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
  if (auto state = handle.lock())
    if (state->scheduler) state->scheduler->Stop(state);
  // The caller's handle is emptied even when its routine is already gone.
  handle.Reset();
}

void Behaviour::StopAllRoutines() {
  if (Engine* e = Engine::CurrentOrNull()) e->routines().StopAllOf(this);
}

void Behaviour::Invoke(std::string_view method, float delaySeconds) { InvokeRepeating(method, delaySeconds, 0); }

void Behaviour::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  Engine* e = Engine::CurrentOrNull();
  if (!e) return;
  if (!Methods().Find(method)) {
    Log::Warning("Invoke: {} on {} has no method \"{}\"", TypeName(), name(), method);
    return;
  }
  e->invokes().Add(*this, std::string(method), delaySeconds, repeatSeconds);
}

void Behaviour::CancelInvoke(std::string_view method) {
  if (Engine* e = Engine::CurrentOrNull()) {
    if (method.empty()) return;  // an empty name would cancel everything; use CancelInvoke()
    e->invokes().Cancel(this, method);
  }
}

void Behaviour::CancelInvoke() {
  if (Engine* e = Engine::CurrentOrNull()) e->invokes().Cancel(this, {});
}

bool Behaviour::IsInvoking(std::string_view method) const {
  Engine* e = Engine::CurrentOrNull();
  return e && !method.empty() && e->invokes().IsPending(this, method);
}

bool Behaviour::IsInvoking() const {
  Engine* e = Engine::CurrentOrNull();
  return e && e->invokes().IsPending(this, {});
}

namespace {
// A static inside a function is built on first use, so types may register during static
// initialisation in whatever order the source files are set up.
std::map<std::string, ComponentFactory, std::less<>>& Registry() {
  static std::map<std::string, ComponentFactory, std::less<>> registry;
  return registry;
}
}  // namespace

// Registering a name again replaces its earlier factory.
void RegisterComponentType(std::string_view typeName, ComponentFactory factory) {
  Registry()[std::string(typeName)] = std::move(factory);
}

std::unique_ptr<Component> CreateComponentByName(std::string_view typeName) {
  auto it = Registry().find(typeName);
  if (it == Registry().end()) return nullptr;
  return it->second();
}

bool IsComponentTypeRegistered(std::string_view typeName) { return Registry().count(typeName) > 0; }

}  // namespace engine
