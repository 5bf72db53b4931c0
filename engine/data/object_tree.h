// Object-tree files: a tree of scene objects with their components, as JSON.
//
//   {"objects": [
//     {"id": 1, "name": "Level", "layer": 0, "tag": "Untagged", "active": true,
//      "position": [0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1],
//      "components": [{"type": "Door", "id": 2, "enabled": true, "opener": 3}],
//      "children": [{"id": 3, "name": "Button"}]}]}
//
// Every key but "objects" may be left out (defaults: name "Object", layer 0, tag "Untagged",
// active, identity placement). Ids (integers or strings) are unique within a file and shared by
// objects and components; fields refer to them (see json_io.h). "type", "id" and "enabled" are
// reserved in a component; its other keys are its reflected fields. Positions, rotations and
// scales are local to the parent.
//
// Loading builds every object inactive, adds the components, sets every field and reference, and
// only then switches each top-level object to its saved active state, in file order, so creation
// hooks see complete data. Problems are reported (file, path, reason) and skipped.
#pragma once

#include "engine/core/scene.h"
#include "engine/data/data_report.h"
#include "engine/data/json_io.h"

#include <span>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;

// Builds the objects of an object-tree document in `scene` below `parent` (null: the top level).
// Returns the objects made for the document's top-level entries; empty when it is unusable.
std::vector<SceneObject*> LoadObjectTree(const Json& document, Scene& scene, Transform* parent, std::string_view file,
                                         DataReport& report, AssetStore* assets = nullptr);
// The same from JSON text; malformed text is reported and builds nothing.
std::vector<SceneObject*> LoadObjectTreeText(std::string_view text, Scene& scene, Transform* parent,
                                             std::string_view file, DataReport& report, AssetStore* assets = nullptr);

// The document for `roots` and their subtrees. Ids are numbered from 1 in tree order; references
// to stored templates are saved as {"prefab": path}, others leaving the saved objects as null.
Json SaveObjectTree(std::span<SceneObject* const> roots, DataReport& report, std::string_view file = {});
Json SaveObjectTree(SceneObject& root, DataReport& report, std::string_view file = {});

}  // namespace engine
