/*
 * Copies an object with its subtree in two passes. The public functions describe the destination
 * as a CopyPlacement and, except for InstantiateInScene, go through CopyObject, which refuses
 * destroyed inputs and picks the scene. TreeCopier then builds the objects and components, noting
 * each original and its copy in a map, and only afterwards copies field values, using that map to
 * redirect references. The new root stays inactive until all of this is done.
 */
#include "engine/data/instantiate.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/field_tape.h"

#include <unordered_map>

namespace engine {

namespace {

using detail::CopyPlacement;

// One copy in progress: objects and components are made first (inactive, so no hook runs), then
// the field values are copied with every reference into the original remapped.
class TreeCopier {
 public:
  explicit TreeCopier(Scene& scene) : scene_(scene) {}

  SceneObject* Copy(const SceneObject& original, const CopyPlacement& placement) {
    // This pass only counts, to size the containers. Destroyed components are counted too, which
    // merely reserves a little more than needed.
    size_t objects = 0, components = 0;
    original.VisitSubtree(true, [&](const SceneObject& o) {
      ++objects;
      components += o.components().size();
      return true;
    });
    map_.reserve(objects + components);
    pairs_.reserve(components);
    SceneObject* root = Build(original, placement.parent, true);
    Place(*root, original, placement);
    CopyFields();
    // Last, so creation hooks of an active copy see every field set and the final placement.
    root->SetActive(original.activeSelf());
    return root;
  }

  // Meaningful only after Copy. Null means the object was not in the copied tree, or its component
  // type could not be created.
  Object* CopyOf(const Object* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  // Works from parent to children, because each child needs its parent's new transform. Only the
  // root's name gets the suffix.
  SceneObject* Build(const SceneObject& original, Transform* parent, bool isRoot) {
    SceneObject* copy = scene_.CreateObject(isRoot ? original.name() + kCloneSuffix : original.name(), parent);
    // No components yet, so switching off runs no hook; the root stays off until the end.
    copy->SetActive(isRoot ? false : original.activeSelf());
    copy->SetLayer(original.layer());
    copy->SetTag(original.tag());
    const Transform& from = original.transform();
    Transform& to = copy->transform();
    to.SetLocalPosition(from.localPosition());
    to.SetLocalRotation(from.localRotation());
    to.SetLocalScale(from.localScale());
    // Objects are mapped as well as components, since a field may refer to either.
    map_[&original] = copy;
    for (const auto& component : original.components()) {
      if (component->IsDestroyed()) continue;
      std::unique_ptr<Component> made = CreateComponentByName(component->TypeName());
      if (!made) {
        Log::Warning("Copy of {}: component type \"{}\" is not registered; not copied", original.name(),
                     component->TypeName());
        map_[component.get()] = nullptr;  // references to it in the copy become null
        continue;
      }
      // Set before attaching, so the component joins its object already in its final state.
      made->SetEnabled(component->enabled());
      Component* added = copy->AddComponent(std::move(made));
      map_[component.get()] = added;
      pairs_.emplace_back(component.get(), added);
    }
    for (Transform* child : from.children())
      if (!child->sceneObject().IsDestroyed()) Build(child->sceneObject(), &to, false);
    return copy;
  }

  // Build has already given the root the original's local values, so UnderParent without
  // worldPositionStays needs no work here. Take an original at world (11,0,0), local (1,0,0), and
  // a new parent at (5,0,0), neither parent rotated or scaled: the copy lands at (6,0,0), or at
  // (11,0,0) with the flag. Scale stays the local one in every case.
  void Place(SceneObject& root, const SceneObject& original, const CopyPlacement& placement) {
    Transform& t = root.transform();
    switch (placement.kind) {
      case CopyPlacement::Kind::TopLevelAtOriginal:
        t.SetPositionAndRotation(original.transform().position(), original.transform().rotation());
        break;
      case CopyPlacement::Kind::UnderParent:
        if (placement.worldPositionStays)
          t.SetPositionAndRotation(original.transform().position(), original.transform().rotation());
        break;
      case CopyPlacement::Kind::AtPose:
        t.SetPositionAndRotation(placement.position, placement.rotation);
        break;
    }
  }

  // Runs once the whole tree exists, so a component can refer to one built after it.
  void CopyFields() {
    std::function<Object*(Object*)> remap = [this](Object* target) -> Object* {
      if (!target) return nullptr;
      auto it = map_.find(target);
      // A target missing from the map lies outside the tree and is kept. A mapped null, left by an
      // unregistered type, is returned as null.
      return it == map_.end() ? target : it->second;
    };
    FieldTape tape;
    for (auto& [from, to] : pairs_) {
      tape.RecordFrom(*from);  // a recording visitor leaves the original's fields as they are
      // A failure is logged and the loop goes on, so one bad component does not stop the others.
      if (!tape.PlayInto(*to, remap))
        Log::Error("Copy of {}: the fields of {} could not be copied", from->name(), from->TypeName());
    }
  }

  Scene& scene_;
  std::unordered_map<const Object*, Object*> map_;
  // Original first, copy second, in the order they were built.
  std::vector<std::pair<Component*, Component*>> pairs_;
};

// The scene a copy goes into: the parent's, else the original's when it is live, else the
// current engine's.
Scene* TargetScene(const SceneObject& original, Transform* parent) {
  // The parent decides even when the original is live in another scene. Null is left only for a
  // dormant original with no current engine.
  if (parent) return &parent->sceneObject().scene();
  if (!original.scene().dormant()) return &original.scene();
  if (Engine* engine = Engine::CurrentOrNull()) return &engine->scene();
  return nullptr;
}

struct CopyResult {
  SceneObject* root = nullptr;
  Object* counterpart = nullptr;
};

// Both refusals come before anything is created, so a failed call leaves no partial copy. `wanted`
// must belong to the original's tree; its copy is looked up here because the map ends with the
// copier.
CopyResult CopyObject(const SceneObject& original, const CopyPlacement& placement, const Object* wanted) {
  if (original.IsDestroyed()) {
    Log::Warning("Instantiate: {} is destroyed; nothing copied", original.name());
    return {};
  }
  if (placement.parent && placement.parent->sceneObject().IsDestroyed()) {
    Log::Warning("Instantiate: the parent of the copy of {} is destroyed; nothing copied", original.name());
    return {};
  }
  Scene* scene = TargetScene(original, placement.parent);
  if (!scene) {
    Log::Error("Instantiate: no running engine to copy the template {} into", original.name());
    return {};
  }
  TreeCopier copier(*scene);
  CopyResult result;
  result.root = copier.Copy(original, placement);
  if (wanted) result.counterpart = copier.CopyOf(wanted);
  return result;
}

}  // namespace

SceneObject* Instantiate(const SceneObject& original) { return CopyObject(original, {}, nullptr).root; }

SceneObject* Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
  return CopyObject(original, {CopyPlacement::Kind::UnderParent, parent, worldPositionStays}, nullptr).root;
}

// The false fills worldPositionStays, which AtPose does not read.
SceneObject* Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
  return CopyObject(original, {CopyPlacement::Kind::AtPose, parent, false, position, rotation}, nullptr).root;
}

SceneObject* InstantiateInScene(const SceneObject& original, Scene& scene, Transform* parent) {
  if (original.IsDestroyed()) return nullptr;
  // The scene is given by the caller here, so a parent from a different one is refused rather than
  // followed.
  if (parent && &parent->sceneObject().scene() != &scene) {
    Log::Warning("InstantiateInScene: the parent of the copy of {} is in another scene", original.name());
    return nullptr;
  }
  TreeCopier copier(scene);
  return copier.Copy(original, {CopyPlacement::Kind::UnderParent, parent, false});
}

// Copies the whole object with its children, not just the component. The cast holds because the
// map pairs a component with a component or null.
Component* detail::InstantiateComponent(const Component& component, const CopyPlacement& placement) {
  return static_cast<Component*>(CopyObject(component.sceneObject(), placement, &component).counterpart);
}

}  // namespace engine
