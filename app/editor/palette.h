// The palette: one entry per prop kind and mesh of the mesh library, and the flat pieces. Kinds
// come from the prop kinds' names and meshes from the mesh library at the time it is asked, so a
// kind or mesh added to the game shows up here without a change to the editor.
#pragma once

#include "app/editor/level_document.h"
#include "src/meshes/object_type.h"

#include <string>
#include <vector>

namespace trickshot::editor {

struct PaletteEntry {
  std::string group;    // the kind's name, or "Flat pieces"
  std::string label;    // the mesh's name (the kind's name when it has no mesh)
  ObjectType kind = ObjectType::StaticObject;
  std::string meshName;
  std::string flatShape;  // "Box", "Circle" or "Polygon" for a flat piece, else empty
  bool switchToken = false;  // the flat token a shot collects (a circle with a SwitchPickup)
  bool flat() const { return !flatShape.empty(); }
};

// Every entry, kinds in their order, meshes in the library's order.
std::vector<PaletteEntry> BuildPalette();

// A new object of the entry standing at `position` (floor level for props, above it for flat
// pieces, just above it for a token), named `name`. A new radio has two interaction points in
// front of it, so the characters it lures do not stand inside it.
Json NewObjectEntry(const PaletteEntry& entry, const std::string& name, const engine::Vec3& position);

// Where a new object of the entry goes: characters and the player under the level root, other
// props under "Blocks" when the level has it.
ObjectPath ParentForNewObject(const LevelDocument& document, const PaletteEntry& entry);

}  // namespace trickshot::editor
