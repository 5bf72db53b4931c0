// Scene: owns every scene object of the running game, in a tree, and carries out deferred
// destruction at the end of the frame. Objects marked persistent survive Engine::LoadScene.
#pragma once

#include "engine/core/scene_object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Engine;

class Scene {
 public:
  explicit Scene(Engine* engine = nullptr);
  ~Scene();
  // Destroys every object now, running their destruction hooks; the scene stays usable (empty).
  // The engine calls it before it frees the scene, so hooks that destroy or find things still
  // reach a scene.
  void DestroyAllNow();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine* engine() const { return engine_; }
  // A dormant scene holds templates: its objects keep their active flags but no hook ever runs
  // (no Awake, OnEnable, Start, updates or destruction hooks). Copies into a live scene run them.
  bool dormant() const { return dormant_; }
  void SetDormant(bool dormant) { dormant_ = dormant; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // A new active object at the top level or under `parent` (local pose identity).
  SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Top-level objects in sibling order.
  const std::vector<Transform*>& roots() const { return roots_; }

  // Destroys an object (with its subtree) or a component at the end of this frame.
  void Destroy(Object* object);
  // Destroys at once: OnDisable and OnDestroy run now. For tear-down and tools; game code defers.
  void DestroyImmediate(Object* object);
  // Carries out the pending destructions (the engine calls it at the end of every frame).
  void FlushDestroyed();
  // Destroys every object not marked persistent, at once.
  void DestroyNonPersistent();

  // --- finding ---
  // Every component of type T in the scene, in tree order; active objects only unless asked.
  template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Transform* root : roots_)
      for (T* t : root->sceneObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
  }
  template <class T> T* FindObjectOfType(bool includeInactive = false) const {
    for (Transform* root : roots_)
      if (T* t = root->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  // An active object by name, or by a path "Top/Child/Grandchild" from the top level.
  SceneObject* Find(std::string_view nameOrPath) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;

  // --- for the frame loop ---
  // Components in creation order (destroyed ones are removed at the end of the frame).
  const std::vector<Component*>& componentsInOrder() {
    CompactOrder();
    return order_;
  }
  // Components enabled since the last call that have not started yet.
  std::vector<Component*> TakePendingStarts();
  size_t objectCount() const { return objects_.size(); }

 private:
  friend class SceneObject;
  friend class Transform;
  void AddRoot(Transform* t, int index = -1);
  void RemoveRoot(Transform* t);
  void RegisterComponent(Component* c);
  void QueueStart(Component* c) { pendingStarts_.push_back(c); }
  void DestroyObjectNow(SceneObject* object);
  void DestroyComponentNow(Component* component);
  void MarkDestroyed(SceneObject& object);
  // Drops freed components from the frame lists in one pass (destruction only records them).
  void CompactOrder();

  Engine* engine_;
  std::string name_ = "Scene";
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Transform*> roots_;
  std::vector<Component*> order_;
  std::vector<Component*> pendingStarts_;
  std::vector<Handle<Object>> pendingDestroy_;
  std::unordered_set<const Component*> freedComponents_;
  std::unordered_map<const SceneObject*, size_t> objectIndex_;  // position in objects_
  uint64_t nextCreationOrder_ = 1;
  bool tearingDown_ = false;
  bool dormant_ = false;
};

}  // namespace engine
