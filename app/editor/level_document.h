// LevelDocument: the level being edited, held as the JSON of its file. Every edit changes this
// document and nothing else; the scene the editor shows, the copy a play-test runs and the fields
// the inspector reads are all built from it. Keys the editor does not touch keep their order and
// their form ({"euler": [0, 90, 0]} stays Euler angles), and the saved text is the canonical
// text of engine/data/json_text.h, so a file opened and saved without an edit keeps its bytes.
//
// Objects are named by their path in the tree: the index in "objects", then in each "children".
#pragma once

#include "engine/core/math.h"
#include "engine/data/json_io.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trickshot::editor {

using engine::Json;
using ObjectPath = std::vector<size_t>;

class LevelDocument {
 public:
  LevelDocument() = default;
  explicit LevelDocument(Json json) : json_(std::move(json)) {}

  // Parses level text; false with the reason when it is not JSON or holds no "objects" list.
  bool Parse(std::string_view text, std::string& error);
  // The canonical text of the document (what Save writes).
  std::string Text() const;

  const Json& json() const { return json_; }
  void Replace(Json json) { json_ = std::move(json); }
  bool operator==(const LevelDocument& other) const { return json_ == other.json_; }

  // --- the tree ---
  // The entry at `path`, or null when there is none.
  Json* Find(const ObjectPath& path);
  const Json* Find(const ObjectPath& path) const;
  // Every object, depth first in file order.
  std::vector<ObjectPath> Walk() const;
  // The level root (the first top-level object).
  static ObjectPath Root() { return {0}; }
  // The object named "Blocks" under the root, when there is one.
  std::optional<ObjectPath> Blocks() const;
  std::string NameOf(const ObjectPath& path) const;
  // A name no sibling under `parent` has: `base`, else "base 2", "base 3", ...
  std::string UniqueChildName(const ObjectPath& parent, const std::string& base) const;
  // Puts `entry` among the children of `parent` (the top level for an empty path) at `index`
  // (clamped); returns its path.
  ObjectPath Insert(const ObjectPath& parent, size_t index, Json entry);
  // Takes the entry out; null when there is none.
  Json Remove(const ObjectPath& path);
  size_t ChildCount(const ObjectPath& parent) const;
  // A copy of the entry for pasting beside it: ids inside it are dropped (they must stay unique).
  static Json Duplicate(const Json& entry);

  // --- components ---
  Json* FindComponent(const ObjectPath& path, std::string_view type, size_t nth = 0);
  const Json* FindComponent(const ObjectPath& path, std::string_view type, size_t nth = 0) const;
  // The component entry of `type`, added at the end of the list when missing.
  Json& EnsureComponent(const ObjectPath& path, std::string_view type, size_t nth = 0);
  std::vector<std::string> ComponentTypes(const ObjectPath& path) const;

  // --- placement (local to the parent, as stored) ---
  engine::Vec3 LocalPosition(const ObjectPath& path) const;
  engine::Quat LocalRotation(const ObjectPath& path) const;
  engine::Vec3 LocalScale(const ObjectPath& path) const;
  void SetLocalPosition(const ObjectPath& path, const engine::Vec3& position);
  void SetLocalScale(const ObjectPath& path, const engine::Vec3& scale);
  // Turns the object about the vertical axis by `degrees`, keeping the stored form: Euler angles
  // take the turn on their yaw (on their own angle for a flat piece, which lies in the floor
  // plane), quaternions are multiplied.
  void RotateAboutVertical(const ObjectPath& path, float degrees);
  // Moves the object by `delta` (world units; parents in levels are not rotated or scaled) and,
  // for a character, its route with it (waypoints are world positions).
  void MoveBy(const ObjectPath& path, const engine::Vec3& delta);

  // --- references ---
  // The object's id, given one when it has none (its name when no other id uses it).
  Json EnsureId(const ObjectPath& path);
  // The id of the `nth` component of `type` on the object, given one when it has none.
  Json EnsureComponentId(const ObjectPath& path, std::string_view type, size_t nth = 0);
  // The object (or the object of the component) whose id is `id`.
  std::optional<ObjectPath> FindById(const Json& id) const;

 private:
  Json* ChildList(const ObjectPath& parent, bool create);
  const Json* ChildList(const ObjectPath& parent) const;
  Json json_ = Json::object();
};

// --- files ---

// Where a level file sits in the catalogue: its resource path, its file, its place in a funnel.
struct LevelPlace {
  std::string resource;          // "Levels/L02"
  std::filesystem::path file;    // the file on disk
  std::string funnel;            // "C"
  int index = 0;                 // in the funnel
  bool bossFunnel = false;
  // The file's name without folder and extension ("L02"): what a save writes.
  std::string name() const { return file.stem().string(); }
};

// Whether `name` can be a level's file name: 1 to 64 letters, digits, '_' or '-' (no folders,
// no dots), so a save never leaves the levels folder.
bool IsLevelFileName(std::string_view name);
// Writes `text` as `folder/<name>.json` through a temporary file in the same folder and a rename,
// so the file is either the old one or the whole new one. False with the reason otherwise.
bool WriteLevelFile(const std::filesystem::path& folder, std::string_view name, const std::string& text,
                    std::string& error);
// The text of a file; false with the reason when it cannot be read.
bool ReadTextFile(const std::filesystem::path& file, std::string& text, std::string& error);

}  // namespace trickshot::editor
