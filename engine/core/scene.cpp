/*
 * Owns the objects of a scene, tracks their roots and the creation order of components, and takes
 * them down again. Destroy only marks and queues an object; FlushDestroyed later frees it through
 * the same paths that DestroyImmediate uses at once. Freed components stay listed by address in
 * order_ and pendingStarts_ until CompactOrder drops them, which has to happen before those lists
 * are used or an address is registered again. Lookups by name or tag walk the tree from the roots.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"

#include <algorithm>
#include <unordered_set>

namespace engine {

Scene::Scene(Engine* engine) : engine_(engine) {}

Scene::~Scene() { DestroyAllNow(); }

void Scene::DestroyAllNow() {
  tearingDown_ = true;
  // A destruction hook may make objects (a singleton looked up while the game shuts down): they
  // are destroyed too, in further rounds, so that no root is left pointing at a freed object. A
  // hook that makes a new object every round is cut off after a few.
  for (int round = 0; round < 8 && !roots_.empty(); ++round) {
    std::vector<Transform*> roots = roots_;
    for (Transform* root : roots) DestroyObjectNow(&root->sceneObject());
  }
  // Objects left after the last round are freed here without passing through DestroyObjectNow, so
  // they miss its OnDestroy calls.
  roots_.clear();
  objectIndex_.clear();
  objects_.clear();
}

SceneObject* Scene::CreateObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* object = owned.get();
  // Taken before the push, so the size is the position the object is about to get: 0 for the first
  // one.
  objectIndex_[object] = objects_.size();
  objects_.push_back(std::move(owned));
  if (parent) {
    object->transform_.parent_ = parent;
    parent->children_.push_back(&object->transform_);
    // A child made under an inactive parent starts inactive.
    object->activeInHierarchy_ = parent->sceneObject().activeInHierarchy();
  } else {
    roots_.push_back(&object->transform_);
    object->activeInHierarchy_ = true;
  }
  return object;
}

// An index outside the list appends: with three roots, -1 and 7 both put t last.
void Scene::AddRoot(Transform* t, int index) {
  if (index < 0 || index > int(roots_.size())) roots_.push_back(t);
  else roots_.insert(roots_.begin() + index, t);
}

void Scene::RemoveRoot(Transform* t) { roots_.erase(std::remove(roots_.begin(), roots_.end(), t), roots_.end()); }

// If the old address stayed in freedComponents_, the next compaction would remove the new
// component from order_.
void Scene::RegisterComponent(Component* c) {
  CompactOrder();  // a new component may reuse a freed one's address
  c->creationOrder_ = nextCreationOrder_++;
  order_.push_back(c);
}

std::vector<Component*> Scene::TakePendingStarts() {
  CompactOrder();
  std::vector<Component*> out;
  // The swap leaves the member empty, so components queued while the caller works through the
  // result wait for the next call.
  out.swap(pendingStarts_);
  return out;
}

void Scene::Destroy(Object* object) {
  if (!object || object->destroyRequested_) return;
  object->destroyRequested_ = true;
  if (auto* so = dynamic_cast<SceneObject*>(object)) {
    // Components are marked with their object, but child objects are not marked until
    // DestroyObjectNow reaches them.
    for (auto& c : so->components_) c->destroyRequested_ = true;
    so->ComponentsChanged();
  } else if (auto* c = dynamic_cast<Component*>(object); c && c->owner_) {
    c->owner_->ComponentsChanged();
  }
  // Queued as a handle, so an object freed before the flush resolves to null there instead of
  // dangling.
  pendingDestroy_.push_back(Handle<Object>(object));
}

void Scene::DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* so = dynamic_cast<SceneObject*>(object)) DestroyObjectNow(so);
  else if (auto* c = dynamic_cast<Component*>(object)) DestroyComponentNow(c);
}

void Scene::FlushDestroyed() {
  // Destruction hooks may destroy more; those go in the same flush. The bound stops a hook that
  // keeps making and destroying objects from hanging the frame.
  for (int round = 0; round < 64 && !pendingDestroy_.empty(); ++round) {
    std::vector<Handle<Object>> pending;
    // Hooks add to the emptied member while this batch runs: if destroying A queues B, B is freed
    // in the next round. What remains after the last round waits for the next flush.
    pending.swap(pendingDestroy_);
    for (Handle<Object>& h : pending) {
      Object* o = h.get();
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o)) DestroyObjectNow(so);
      else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
    }
  }
}

void Scene::DestroyNonPersistent() {
  std::vector<Transform*> roots = roots_;
  // Only roots are asked; everything still below a root that is not persistent goes with it.
  for (Transform* root : roots)
    if (!root->sceneObject().persistent()) DestroyObjectNow(&root->sceneObject());
}

namespace {
// Runs OnDisable below a dying object without touching activeSelf.
void DeactivateForDestroy(SceneObject& o, Engine* engine) {
  // Ends the object's routines and pending invokes; the empty method name matches all of a
  // behaviour's invokes. Children get the same when DestroyObjectNow recurses into them.
  if (engine) engine->routines().StopAllOnObject(&o);
  for (auto& c : o.components()) {
    if (engine)
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) engine->invokes().Cancel(b, {});
  }
}
}  // namespace

void Scene::DestroyObjectNow(SceneObject* object) {
  if (!object) return;
  // Marked before any hook runs, so hooks already see the object and its components as destroyed.
  object->destroyRequested_ = true;
  for (auto& c : object->components_) c->destroyRequested_ = true;
  object->ComponentsChanged();
  // Switch the subtree off first (OnDisable everywhere), then destroy top-down. A child that a
  // destruction hook moves out of the dying subtree survives.
  if (object->activeInHierarchy_) {
    object->activeSelf_ = false;
    object->RefreshActive(false);
  }
  DeactivateForDestroy(*object, engine_);
  // Indexed, with the size read afresh each time, because a hook that adds a component could
  // invalidate iterators.
  for (size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    // Only components that were awoken hear OnDestroy, and none do in a dormant scene.
    if (c->awoken_ && !dormant_) c->OnDestroy();
  }
  std::vector<Transform*> children = object->transform_.children();
  for (Transform* child : children)
    if (child->parent() == &object->transform_) DestroyObjectNow(&child->sceneObject());

  // Unlink and free.
  object->transform_.RemoveFromParentList();
  object->transform_.parent_ = nullptr;
  for (Transform* child : object->transform_.children_) {  // anything re-added during hooks
    child->parent_ = nullptr;
    roots_.push_back(child);
  }
  object->transform_.children_.clear();
  // The addresses must be noted while the components still exist; CompactOrder then clears them
  // from both lists in one pass.
  for (auto& c : object->components_) freedComponents_.insert(c.get());
  auto at = objectIndex_.find(object);
  if (at != objectIndex_.end()) {
    size_t index = at->second;
    objectIndex_.erase(at);
    // Removal fills the gap with the last object: taking index 1 from A, B, C, D leaves A, D, C,
    // and D's index becomes 1. The object is freed last, when vector and index agree again, so
    // objects_ does not keep creation order.
    std::unique_ptr<SceneObject> doomed = std::move(objects_[index]);
    if (index + 1 != objects_.size()) {
      objects_[index] = std::move(objects_.back());
      objectIndex_[objects_[index].get()] = index;
    }
    objects_.pop_back();
    doomed.reset();
  }
}

void Scene::CompactOrder() {
  if (freedComponents_.empty()) return;
  // Compares addresses only, since the components behind them are already freed and must not be
  // dereferenced. The survivors keep their order.
  auto freed = [&](Component* c) { return freedComponents_.count(c) > 0; };
  order_.erase(std::remove_if(order_.begin(), order_.end(), freed), order_.end());
  pendingStarts_.erase(std::remove_if(pendingStarts_.begin(), pendingStarts_.end(), freed), pendingStarts_.end());
  freedComponents_.clear();
}

void Scene::DestroyComponentNow(Component* component) {
  if (!component) return;
  SceneObject* owner = component->owner_;
  component->destroyRequested_ = true;
  if (owner) owner->ComponentsChanged();
  if (component->enableDelivered_) {
    // Cleared before the call, so a nested destroy from within the hook does not deliver OnDisable
    // twice.
    component->enableDelivered_ = false;
    component->OnDisable();
  }
  if (engine_)
    if (auto* b = dynamic_cast<Behaviour*>(component)) {
      // Done after OnDisable, so routines and invokes started by that hook are ended too.
      engine_->routines().StopAllOf(b);
      engine_->invokes().Cancel(b, {});
    }
  if (component->awoken_ && !dormant_) component->OnDestroy();
  freedComponents_.insert(component);
  auto& list = owner->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == component; });
  if (it != list.end()) {
    // Taken out of the list first, so the owner no longer lists the component while its destructor
    // runs.
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
    owner->ComponentsChanged();
    doomed.reset();
  }
}

SceneObject* Scene::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  // For "a/b/c" this is "a", and "b/c" is looked up below each active root of that name until one
  // has it. Without a slash it is the whole name, and a matching root wins over any nested object.
  std::string_view first = nameOrPath.substr(0, slash);
  for (Transform* root : roots_) {
    SceneObject& o = root->sceneObject();
    if (o.IsDestroyed() || !o.activeInHierarchy() || o.name() != first) continue;
    if (slash == std::string_view::npos) return &o;
    Transform* t = root->Find(nameOrPath.substr(slash + 1));
    if (t && t->sceneObject().activeInHierarchy()) return &t->sceneObject();
  }
  // A path that failed is not retried as a bare name.
  if (slash != std::string_view::npos) return nullptr;
  // A bare name: search the whole tree.
  SceneObject* found = nullptr;
  for (Transform* root : roots_) {
    root->sceneObject().VisitSubtree(false, [&](const SceneObject& o) {
      if (o.name() == nameOrPath) found = const_cast<SceneObject*>(&o);
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  // Gathers all matches to return the first, so it costs a full walk even when an early root
  // matches.
  auto all = FindObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (Transform* root : roots_)
    root->sceneObject().VisitSubtree(false, [&](const SceneObject& o) {
      if (o.tag() == tag) out.push_back(const_cast<SceneObject*>(&o));
      return true;
    });
  return out;
}

}  // namespace engine
