/*
 * Lists the things a level can be given, from the game's object kinds, meshes and flat shapes, and
 * turns a chosen one into the JSON entry of a new object. LevelEditor::Place passes an entry to
 * ParentForNewObject to learn where it goes and to NewObjectEntry to have it written. The entry's
 * fields choose the form: switchToken is tested first, then flat(), then the kind.
 */
#include "app/editor/palette.h"

#include "src/meshes/mesh_assets.h"
#include "src/meshes/shape_tool.h"

namespace trickshot::editor {

std::vector<PaletteEntry> BuildPalette() {
  std::vector<PaletteEntry> out;
  const auto kinds = engine::EnumNames<ObjectType>::Get();
  for (size_t k = 0; k < kinds.size(); ++k) {
    // Relies on the names standing in value order from 0 without gaps. NewObjectEntry goes the
    // other way and indexes the same names by value.
    const ObjectType kind = ObjectType(int(k));
    const std::string group(kinds[k]);
    std::vector<std::string> meshes;
    switch (kind) {
      case ObjectType::Character:
      case ObjectType::Player:
      case ObjectType::Attractor: meshes = MeshAssets::GetCharacterNames(kind); break;
      // One empty name yields one entry, labelled with its group; the check below lets empty names
      // through for this kind only.
      case ObjectType::Button: meshes = {""}; break;  // a button builds its own model
      default: meshes = MeshAssets::GetMeshNames(kind); break;
    }
    for (const std::string& mesh : meshes) {
      if (mesh.empty() && kind != ObjectType::Button) continue;
      out.push_back({group, mesh.empty() ? group : mesh, kind, mesh, {}});
    }
  }
  for (std::string_view shape : engine::EnumNames<ShapeTool::ShapeType>::Get())
    out.push_back({"Flat pieces", "Flat " + std::string(shape), ObjectType::StaticObject, {}, std::string(shape)});
  out.push_back({"Flat pieces", "Switch token", ObjectType::StaticObject, {}, "Circle", true});
  return out;
}

// Only x and z of position are used. The height is fixed by the form: 0.05 for a token, 1 for a
// flat piece, 0 for the rest.
Json NewObjectEntry(const PaletteEntry& entry, const std::string& name, const engine::Vec3& position) {
  auto number = [](float f) { return engine::JsonFromFloat(f); };
  Json object = Json::object();
  object["name"] = name;
  // Tested before flat(), because a token's entry carries the shape "Circle" as well.
  if (entry.switchToken) {
    // A token lies on the floor, under the shots, which collect it as they cross it.
    object["position"] = Json::array({number(position.x), 0.05, number(position.z)});
    object["rotation"] = Json{{"euler", Json::array({90, 0, 0})}};
    // The targets start empty, so a new token is not yet wired to anything.
    object["components"] = Json::array({Json{{"type", "ShapeTool"}, {"shapeType", "Circle"}, {"circleRadius", 0.5}},
                                        Json{{"type", "SwitchPickup"}, {"targets", Json::array()}}});
    return object;
  }
  if (entry.flat()) {
    // A flat piece lies in the floor plane, its top a unit above the floor.
    object["position"] = Json::array({number(position.x), 1, number(position.z)});
    object["rotation"] = Json{{"euler", Json::array({90, 0, 0})}};
    Json shape = {{"type", "ShapeTool"}, {"shapeType", entry.flatShape}};
    // Only a polygon gets corners here: a triangle one unit wide and one unit high. Other shapes
    // are written by their name alone.
    if (entry.flatShape == "Polygon")
      shape["points"] = Json::array({Json{{"position", Json::array({-0.5, -0.5})}}, Json{{"position", Json::array({0.5, -0.5})}},
                                     Json{{"position", Json::array({0, 0.5})}}});
    object["components"] = Json::array({shape, Json{{"type", "ObjectControllerBase"}, {"objectType", "Regular"}}});
    return object;
  }
  object["position"] = Json::array({number(position.x), 0, number(position.z)});
  const std::string kind(engine::EnumNames<ObjectType>::Get()[size_t(entry.kind)]);
  Json components = Json::array({Json{{"type", "BaseObject"}, {"objectType", kind}, {"meshName", entry.meshName}}});
  if (entry.kind == ObjectType::Character) {
    // Characters face the player, as the shipped ones do.
    object["rotation"] = Json{{"euler", Json::array({0, 180, 0})}};
    // No waypoints are written, so SetWaypoint changes nothing on a new character until it has
    // some.
    components.push_back(Json{{"type", "Character"}});
  }
  if (entry.kind == ObjectType::Attractor) {
    // Radios face the player, with a standing spot on either side of the front.
    object["rotation"] = Json{{"euler", Json::array({0, 180, 0})}};
    components.push_back(Json{{"type", "AttractorController"},
                              {"interactionPoints", Json::array({Json{{"position", Json::array({-0.8, 0, -0.9})}},
                                                                 Json{{"position", Json::array({0.8, 0, -0.9})}}})}});
  }
  object["components"] = components;
  return object;
}

ObjectPath ParentForNewObject(const LevelDocument& document, const PaletteEntry& entry) {
  // Attractors do not count as standing alone, though their names come from the same list call as
  // characters. They go under the blocks object when the document has one, and otherwise under the
  // root.
  const bool standsAlone = !entry.flat() && (entry.kind == ObjectType::Character || entry.kind == ObjectType::Player);
  if (!standsAlone)
    if (std::optional<ObjectPath> blocks = document.Blocks()) return *blocks;
  return LevelDocument::Root();
}

}  // namespace trickshot::editor
