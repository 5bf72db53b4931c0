// EditorScene: what the editor builds from the level document. A template of the level in a
// dormant scene of its own (no hook runs there: the inspector reads and writes its components,
// a play-test copies it), and a preview copy in the game's scene, set up the way the level
// controller sets up a level (every prop rebuilt from the mesh library, the theme applied) but
// never started: the editor holds the time scale at 0, so nothing walks, falls or fires.
// Both are mapped to the document's object paths, so a pick in the scene names an object of the
// file and an edit of the file finds its objects.
#pragma once

#include "app/editor/level_document.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/data/data_report.h"
#include "engine/render/mesh.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AssetStore;
class Prefab;
class SceneObject;
struct Ray;
}  // namespace engine

namespace trickshot {
class Level;
}

namespace trickshot::editor {

class EditorScene {
 public:
  EditorScene();
  ~EditorScene();

  // Builds the template and the preview from `document` (the previous ones are destroyed).
  // `showPreview`: whether the preview is made and shown (a play-test hides it).
  void Rebuild(const LevelDocument& document, const std::string& file, engine::AssetStore* store, bool showPreview);
  // Destroys the preview (the template stays).
  void DestroyPreview();

  // What the loader reported on the document (unknown types, bad values).
  const engine::DataReport& report() const { return report_; }
  // The template's level root (for a play-test), or null when the document builds none.
  Level* templateLevel() const;
  Level* previewLevel() const;

  // --- mapping ---
  engine::SceneObject* TemplateObject(const ObjectPath& path) const;
  engine::SceneObject* PreviewObject(const ObjectPath& path) const;
  // The document object an object of the template or the preview belongs to (itself or the
  // nearest mapped parent), or nothing.
  std::optional<ObjectPath> PathOf(const engine::SceneObject* object) const;

  // The `nth` component of `type` on the template object, added there when the object has none
  // (a kind's behaviour that the file leaves to its defaults), so the inspector can show its fields.
  engine::Component* TemplateComponent(const ObjectPath& path, const std::string& type, size_t nth);

  // --- the preview in space ---
  // The world box of what the object and its children draw; nothing when it draws nothing.
  std::optional<engine::Bounds> WorldBounds(const ObjectPath& path) const;
  // The object whose drawn box the ray enters first (the smaller box on a tie, so a prop standing
  // on the floor wins over the floor); nothing when the ray misses every one. The level root and
  // "Blocks" are never picked.
  std::optional<ObjectPath> Pick(const engine::Ray& ray) const;
  // The object's world position in the preview (its document position when it has no preview).
  engine::Vec3 WorldPosition(const ObjectPath& path, const LevelDocument& document) const;

 private:
  void MapTree(const engine::Json& entries, engine::SceneObject* const* objects, size_t count, ObjectPath prefix,
               std::map<ObjectPath, engine::Handle<engine::SceneObject>>& into);

  std::unique_ptr<engine::Scene> templates_;
  std::shared_ptr<engine::Prefab> prefab_;
  engine::Handle<engine::SceneObject> previewRoot_;  // the level copy
  engine::DataReport report_;
  std::map<ObjectPath, engine::Handle<engine::SceneObject>> templateObjects_;
  std::map<ObjectPath, engine::Handle<engine::SceneObject>> previewObjects_;
  std::map<const engine::SceneObject*, ObjectPath> pathOf_;  // both maps the other way round
};

}  // namespace trickshot::editor
