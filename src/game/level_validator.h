// LevelValidator: the authoring check of every level of every funnel in the catalogue. It reads
// each funnel's level list and each level file afresh and reports, per level: data problems
// (unknown components, kinds, bullet types and other values the loader refused), meshes the
// mesh library lacks, the shot list and the three-star count, the boss flag against the funnel's
// rule, a missing player or target, characters whose capsule (at their place or at any point of
// their route) overlaps a wall or other static prop, buttons wired to nothing, to themselves or in
// a cycle, moving props whose way takes no time or ends inside a wall, radios without interaction
// points, shields that no button switches, spinners whose axis has no direction, and flat shapes
// that cannot be built (an outline that crosses itself or has fewer than three points, an outline thickness
// that is not positive) or that do not lie flat on the floor; and the settings and text data, whose
// values outside their ranges every level would meet. `trickshot --validate` prints its lines.
#pragma once

#include "engine/data/json_io.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AssetStore;
}

namespace trickshot {

// The verdict on one level of one funnel.
struct LevelCheck {
  std::string file;    // the level's resource path ("Levels/L03")
  std::string funnel;  // the funnel's name in the catalogue
  int index = 0;       // 0-based place in the funnel
  std::string levelName;
  std::string shots;   // the shot list, "Bullet x2, Shell x1"
  int totalShots = 0;
  int threeStars = 0;
  std::vector<std::string> problems;

  bool clean() const { return problems.empty(); }
};

// Which levels to check: every funnel (empty `funnel`) or one, every level or one index of it;
// `progress`, when set, hears one line per level checked and per step of a long level.
struct ValidateScope {
  std::string funnel;
  std::optional<int> level;
  std::function<void(const std::string&)> progress;
};

class LevelValidator {
 public:
  // Needs a running engine with a physics system and the open asset store holding the catalogue
  // (LevelAssets), the mesh library and the layer tables; the level copies it builds for the wall
  // check are destroyed before it returns.
  explicit LevelValidator(engine::AssetStore& store) : store_(store) {}

  // Every level of every funnel of the catalogue, funnel by funnel in catalogue order (or what
  // `scope` names). A funnel that lists no levels, and a scope naming a funnel or level that
  // does not exist, are problems too.
  std::vector<LevelCheck> ValidateAll(const ValidateScope& scope = {});
  // One level file as entry `index` of a funnel (`bossFunnel`: its fifth levels are bosses).
  LevelCheck ValidateLevel(const std::string& file, const std::string& funnel, int index, bool bossFunnel);
  // The same for a level's text, named `file` in the verdict (tools and fuzzing).
  LevelCheck ValidateLevelText(std::string_view text, const std::string& file, const std::string& funnel, int index,
                               bool bossFunnel);
  // The same for a level document held in memory (an edited level), named `file` in the verdict.
  LevelCheck ValidateDocument(const engine::Json& document, const std::string& file, const std::string& funnel,
                              int index, bool bossFunnel);

  // One line per level ("Levels/L03: ok: ...") and one per problem ("Levels/L03: ..."), each
  // starting with the level's file.
  static std::vector<std::string> Lines(const std::vector<LevelCheck>& checks);
  static bool Clean(const std::vector<LevelCheck>& checks);

 private:
  LevelCheck ValidateDocument(const engine::Json* json, engine::DataReport& report, const std::string& file,
                              const std::string& funnel, int index, bool bossFunnel);
  // The settings and the text data read afresh; an entry for each that has problems.
  void CheckDataAssets(std::vector<LevelCheck>& checks);
  void CheckMeshesAndCast(LevelCheck& check, class Level& level);
  // Characters clear of walls where they stand and on their routes; moving props whose way ends
  // inside a wall.
  void CheckCharactersClearOfWalls(LevelCheck& check, class Level& level);
  // Buttons wired to no prop, to themselves or in a cycle; moving props with a way that takes no
  // time or a negative wait.
  void CheckWiringAndMovers(LevelCheck& check, class Level& level);
  // Flat shapes that cannot be built or do not lie flat on the floor.
  void CheckFlatShapes(LevelCheck& check, class Level& level);
  // Radios without interaction points, shields that nothing switches, spinners without an axis.
  void CheckSwitchedProps(LevelCheck& check, class Level& level);
  void Progress(const std::string& line) const {
    if (progress_) progress_(line);
  }
  engine::AssetStore& store_;
  std::function<void(const std::string&)> progress_;
};

}  // namespace trickshot
