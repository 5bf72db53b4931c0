/*
 * Carries activity changes down the scene tree and turns them into component hooks. Switching an
 * object on and adding a component to an active one both go through ActivateComponent, which wakes
 * a component once, enables it and queues its start with the scene. Flags on each component record
 * which hooks it has had, and they are set before the hook runs, because a hook may itself switch
 * objects on or off.
 */
#include "engine/core/scene_object.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

namespace {
uint64_t g_layerChanges = 0;
}

uint64_t SceneObject::layerChanges() { return g_layerChanges; }

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Warning("Layer {} of {} is outside 0..31; kept {}", layer, name_, layer_);
    return;
  }
  if (layer != layer_) ++g_layerChanges;
  layer_ = layer;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  // A top-level object has no parent to hold it inactive, so it passes true.
  RefreshActive(p ? p->sceneObject().activeInHierarchy() : true);
}

void SceneObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    // Walks by index because Awake or OnEnable may add components and reallocate the vector; the
    // loop also ends as soon as a hook deactivates this object.
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component& c = *components_[i];
      if (!c.IsDestroyed()) ActivateComponent(c);
    }
  } else if (!scene_->dormant()) {
    if (Engine* e = scene_->engine()) e->routines().StopAllOnObject(this);
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.enableDelivered_) {
        // Cleared before the call, so a nested deactivation from inside OnDisable cannot deliver
        // it a second time.
        c.enableDelivered_ = false;
        c.OnDisable();
      }
    }
  }
  // Hooks may reparent children, so this walks a copy and skips those that have since moved
  // elsewhere.
  std::vector<Transform*> children = transform_.children();
  for (Transform* child : children)
    if (child->parent() == &transform_) child->sceneObject().RefreshActive(activeInHierarchy_);
}

void SceneObject::ActivateComponent(Component& c) {
  if (scene_->dormant()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  // Awake may have deactivated the object or destroyed the component; then OnEnable must not
  // follow.
  if (!activeInHierarchy_ || c.IsDestroyed()) return;
  if (c.enabled_ && !c.enableDelivered_) {
    c.enableDelivered_ = true;
    c.OnEnable();
    if (!c.started_) scene_->QueueStart(&c);
  }
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  Component* c = component.get();
  c->owner_ = this;
  components_.push_back(std::move(component));
  Component::CountInstanceChange();
  // A remembered lookup may hold null for this type, so it is dropped before Awake can ask.
  ComponentsChanged();
  scene_->RegisterComponent(c);
  if (activeInHierarchy_) ActivateComponent(*c);
  return c;
}

Component* SceneObject::AddComponentByName(std::string_view typeName) {
  std::unique_ptr<Component> c = CreateComponentByName(typeName);
  if (!c) {
    Log::Warning("Unknown component type \"{}\" on {}", typeName, name_);
    return nullptr;
  }
  return AddComponent(std::move(c));
}

void SceneObject::DontDestroyOnLoad() {
  if (transform_.parent()) transform_.SetParent(nullptr, true);
  persistent_ = true;
}

}  // namespace engine
