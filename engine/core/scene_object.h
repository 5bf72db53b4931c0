// SceneObject: a node of the scene tree with a name, layer, tag, active flag, transform and
// components. Objects are made and owned by the Scene; game code keeps Handle<SceneObject>.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;

class SceneObject final : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31; other values are refused with a warning
  // Grows whenever any object's layer changes (for systems that mirror layers).
  static uint64_t layerChanges();
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Switches the object on or off; the hooks of every object whose state changes run before it returns.
  void SetActive(bool active);

  // Objects marked so survive scene loads (only top-level objects can be; a child is moved up).
  void DontDestroyOnLoad();
  bool persistent() const { return persistent_; }

  // --- components ---
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->SetContactHooks(ContactHooksOf<T>());
    component->SetFrameHooks(FrameHooksOf<T>());
    return static_cast<T*>(AddComponent(std::move(component)));
  }
  // Adds an already made component (Awake/OnEnable run now when the object is active).
  Component* AddComponent(std::unique_ptr<Component> component);
  // Adds a component by registered type name; null (and a warning) when the name is unknown.
  Component* AddComponentByName(std::string_view typeName);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The first live component of type T (or derived). Answers are remembered per type until a
  // component of this object comes or goes, so frequent lookups cost no casts.
  template <class T> T* GetComponent() const {
    const void* key = LookupKey<T>();
    for (const auto& [k, found] : lookups_)
      if (k == key) return static_cast<T*>(found);
    T* result = nullptr;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) {
        result = t;
        break;
      }
    lookups_.emplace_back(key, static_cast<void*>(result));
    return result;
  }
  // Forgets the remembered lookups (a component came, went or is being destroyed).
  void ComponentsChanged() { lookups_.clear(); }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
  }
  // Gets the component, adding one when the object has none.
  template <class T> T* EnsureComponent() {
    if (T* t = GetComponent<T>()) return t;
    return AddComponent<T>();
  }
  // Self first, then descendants depth first in child order.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitSubtree(includeInactive, [&](const SceneObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitSubtree(includeInactive, [&](const SceneObject& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // Self first, then each parent up to the top.
  template <class T> T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
      const SceneObject& o = t->sceneObject();
      if (!includeInactive && !o.activeInHierarchy()) continue;
      if (T* c = o.GetComponent<T>()) return c;
    }
    return nullptr;
  }

  // Calls `visit` on this object and then its descendants depth first, skipping inactive subtrees
  // unless asked; stops when `visit` returns false. Objects already destroyed are skipped.
  template <class F> bool VisitSubtree(bool includeInactive, F&& visit) const {
    if (IsDestroyed()) return true;
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(*this)) return false;
    for (Transform* child : transform_.children())
      if (!child->sceneObject().VisitSubtree(includeInactive, visit)) return false;
    return true;
  }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  // Recomputes active-in-hierarchy below a change and runs the hooks of those that changed.
  void RefreshActive(bool parentActive);
  void ActivateComponent(Component& c);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set by the scene once the object joins it
  bool persistent_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  // One key per type: the address of a variable of each instantiation (no type names compared).
  template <class T> static const void* LookupKey() {
    static const char key = 0;
    return &key;
  }
  mutable std::vector<std::pair<const void*, void*>> lookups_;
};

template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
  return owner_->GetComponentInParent<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return owner_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
