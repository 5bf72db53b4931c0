/*
 * Turns the level document into two trees of objects: a dormant template and, when wanted, a live
 * copy that can be seen and picked. Rebuild discards both and makes them anew, and MapTree ties
 * the objects to their paths in the document. Two maps lead from a path to its template or preview
 * object, and pathOf_ leads back from either. Lookups, bounds and picking rest on these maps, so
 * they answer for the document as it was at the last Rebuild.
 */
#include "app/editor/editor_scene.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "engine/data/prefab.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "src/game/color_styles.h"
#include "src/game/level.h"

#include <algorithm>
#include <limits>

namespace trickshot::editor {

using engine::SceneObject;

EditorScene::EditorScene() = default;

EditorScene::~EditorScene() {
  DestroyPreview();
  // The prefab was built into the templates_ scene, so it is released while that scene still
  // exists. Rebuild keeps the same order.
  prefab_.reset();
  templates_.reset();
}

void EditorScene::DestroyPreview() {
  if (SceneObject* root = previewRoot_.get()) {
    // Gone from the picture at once; freed at the end of the frame.
    root->SetActive(false);
    engine::Destroy(root);
  }
  previewRoot_.Reset();
  // Takes only the preview's entries out of pathOf_; the template's stay. It must run before the
  // clear below, which drops the handles it goes by.
  for (const auto& [path, handle] : previewObjects_) pathOf_.erase(handle.get());
  previewObjects_.clear();
}

void EditorScene::MapTree(const engine::Json& entries, SceneObject* const* objects, size_t count, ObjectPath prefix,
                          std::map<ObjectPath, engine::Handle<SceneObject>>& into) {
  // The loader skips entries that are not objects; the objects it made follow the others' order.
  size_t made = 0;
  // `i` counts entries of the file and `made` counts objects. With an object, a number and an
  // object in the list, the two objects get the indices 0 and 2, which are their places in the
  // JSON.
  for (size_t i = 0; i < entries.size() && made < count; ++i) {
    if (!entries[i].is_object()) continue;
    SceneObject* object = objects[made++];
    ObjectPath path = prefix;
    path.push_back(i);
    into[path] = object;
    pathOf_[object] = path;
    if (entries[i].contains("children") && entries[i]["children"].is_array()) {
      std::vector<SceneObject*> children;
      for (engine::Transform* t : object->transform().children()) children.push_back(&t->sceneObject());
      MapTree(entries[i]["children"], children.data(), children.size(), path, into);
    }
  }
}

void EditorScene::Rebuild(const LevelDocument& document, const std::string& file, engine::AssetStore* store,
                          bool showPreview) {
  DestroyPreview();
  templateObjects_.clear();
  pathOf_.clear();
  prefab_.reset();
  report_ = {};
  templates_ = std::make_unique<engine::Scene>();
  templates_->SetDormant(true);
  prefab_ = engine::Prefab::FromJson(document.json(), *templates_, file, report_, store);
  SceneObject* root = prefab_ ? prefab_->root() : nullptr;
  if (!root) return;
  const engine::Json& objects = document.json()["objects"];
  MapTree(objects, &root, 1, {}, templateObjects_);
  // Without a preview, WorldBounds and Pick find nothing, while the template lookups still work.
  if (!showPreview) return;

  // The copy as the level controller makes one: a copy of the template, every prop rebuilt.
  SceneObject* copy = engine::Instantiate(*root, nullptr, false);
  if (!copy) return;
  previewRoot_ = copy;
  // Mapped before Load runs, while the copy's tree still has the shape of the file. MapTree pairs
  // by order, so children added first could shift the paths.
  MapTree(objects, &copy, 1, {}, previewObjects_);
  if (Level* level = copy->GetComponent<Level>()) {
    if (!level->themeName.empty())
      if (const ColorStyleData* style = ColorStyles::GetColorStyle(level->themeName)) level->UpdateTheme(*style);
    level->Load();
  }
}

Level* EditorScene::templateLevel() const {
  SceneObject* root = prefab_ ? prefab_->root() : nullptr;
  return root ? root->GetComponent<Level>() : nullptr;
}

Level* EditorScene::previewLevel() const {
  SceneObject* root = previewRoot_.get();
  return root ? root->GetComponent<Level>() : nullptr;
}

SceneObject* EditorScene::TemplateObject(const ObjectPath& path) const {
  auto it = templateObjects_.find(path);
  return it == templateObjects_.end() ? nullptr : it->second.get();
}

SceneObject* EditorScene::PreviewObject(const ObjectPath& path) const {
  auto it = previewObjects_.find(path);
  return it == previewObjects_.end() ? nullptr : it->second.get();
}

// Finds the nth live component of a type, or adds one when nth is exactly the next number. With
// two present, 0 and 1 return them, 2 adds a third and 3 gives null.
engine::Component* EditorScene::TemplateComponent(const ObjectPath& path, const std::string& type, size_t nth) {
  SceneObject* object = TemplateObject(path);
  if (!object) return nullptr;
  size_t seen = 0;
  for (const auto& c : object->components())
    if (!c->IsDestroyed() && type == c->TypeName())
      if (seen++ == nth) return c.get();
  return seen == nth ? object->AddComponentByName(type) : nullptr;
}

// Climbs from the object to the first ancestor with a path, so parts that aren't in the file count
// as their owner. Template and preview objects both work.
std::optional<ObjectPath> EditorScene::PathOf(const SceneObject* object) const {
  for (const engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (auto it = pathOf_.find(&t->sceneObject()); it != pathOf_.end()) return it->second;
  return std::nullopt;
}

std::optional<engine::Bounds> EditorScene::WorldBounds(const ObjectPath& path) const {
  SceneObject* object = PreviewObject(path);
  if (!object) return std::nullopt;
  std::optional<engine::Bounds> box;
  for (engine::Renderer* r : object->GetComponentsInChildren<engine::Renderer>()) {
    if (!r->enabled() || !r->HasGeometry()) continue;
    // A child that is an object of the file of its own counts for itself, not for this one.
    if (std::optional<ObjectPath> owner = PathOf(&r->sceneObject()); owner && *owner != path) continue;
    const engine::Bounds b = r->worldBounds();
    if (!box) box = b;
    else box->Encapsulate(b);
  }
  // Still empty when no enabled renderer with geometry belongs to the object itself.
  return box;
}

namespace {
// Where the ray enters the box (0 when it starts inside), or nothing when it misses.
std::optional<float> Enter(const engine::Ray& ray, const engine::Bounds& box) {
  // Narrows the stretch of the ray that lies inside the box, one axis at a time. Starting `lo` at
  // 0 rules out boxes behind the origin.
  float lo = 0, hi = std::numeric_limits<float>::max();
  for (int a = 0; a < 3; ++a) {
    const float o = ray.origin[a], d = ray.direction[a];
    const float mn = box.min()[a], mx = box.max()[a];
    // A ray parallel to this pair of faces can't be divided by `d`. It misses if it starts outside
    // them; otherwise this axis sets no limit.
    if (std::abs(d) < 1e-8f) {
      if (o < mn || o > mx) return std::nullopt;
      continue;
    }
    // From 5 with direction -1, a box from 2 to 4 gives 3 and 1; swapped, the ray enters at 1 and
    // leaves at 3.
    float t0 = (mn - o) / d, t1 = (mx - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return std::nullopt;
  }
  return lo;
}
}  // namespace

std::optional<ObjectPath> EditorScene::Pick(const engine::Ray& ray) const {
  std::optional<ObjectPath> best;
  float bestEnter = 0, bestVolume = 0;
  for (const auto& [path, handle] : previewObjects_) {
    SceneObject* object = handle.get();
    if (!object || path.size() < 2 || object->name() == "Blocks") continue;
    const std::optional<engine::Bounds> box = WorldBounds(path);
    if (!box) continue;
    const std::optional<float> enter = Enter(ray, *box);
    if (!enter) continue;
    // The height counts as at least 0.01. Otherwise a flat piece would have no volume and win each
    // tie: one of 10 by 10 now counts as 1 and loses to a prop of 0.25.
    const float volume = box->size().x * std::max(box->size().y, 0.01f) * box->size().z;
    const bool closer = *enter < bestEnter - 1e-3f;
    // Entries within 0.001 count as equal, and the smaller box wins, so a small prop can be picked
    // where a large one starts at the same depth.
    const bool tie = std::abs(*enter - bestEnter) <= 1e-3f && volume < bestVolume;
    if (!best || closer || tie) {
      best = path;
      bestEnter = *enter;
      bestVolume = volume;
    }
  }
  return best;
}

// Prefers the preview, where the object is seen, then the template, then the document's local
// position.
engine::Vec3 EditorScene::WorldPosition(const ObjectPath& path, const LevelDocument& document) const {
  if (SceneObject* object = PreviewObject(path)) return object->transform().position();
  if (SceneObject* object = TemplateObject(path)) return object->transform().position();
  return document.LocalPosition(path);
}

}  // namespace trickshot::editor
