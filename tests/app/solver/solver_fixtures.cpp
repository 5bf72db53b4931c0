/*
 * Builds levels as JSON text and writes them to disk as a loadable catalogue. Wall and Enemy
 * return one object's text each, which the caller joins with commas into a level's props, and
 * LevelJson splices those into a fixed scene. WriteCatalogue writes a file per level, then the
 * funnel listing them, then the catalogue naming the funnel.
 */
#include "tests/app/solver/solver_fixtures.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace trickshot::solver::fixtures {

namespace fs = std::filesystem;

// Doubled braces are fmt's escape for literal ones. Name and props go in unescaped, so they must
// already be valid JSON text; the comma before props is left out when there are none.
std::string LevelJson(const FixtureLevel& level) {
  return fmt::format(R"({{"objects": [{{"name": "{}", "components": [{{"type": "Level", "amountOfBullets": {},
      "amountOfBullets3Stars": {}, "cameraDistance": 38}}],
    "children": [
      {{"name": "Floor", "position": [0, 0, 6], "components": [{{"type": "BaseObject", "objectType": "Floor", "meshName": "Floor12x26"}}]}},
      {{"name": "Player", "components": [{{"type": "BaseObject", "objectType": "Player", "meshName": "Player"}}]}}{}{}]}}]}})",
                     level.name, level.shots, level.threeStars, level.props.empty() ? "" : ", ", level.props);
}

std::string Wall(const std::string& name, const std::string& mesh, float x, float z, float yaw) {
  return fmt::format(R"({{"name": "{}", "position": [{}, 0, {}], "rotation": {{"euler": [0, {}, 0]}},
      "components": [{{"type": "BaseObject", "objectType": "StaticObject", "meshName": "{}"}}]}})",
                     name, x, z, yaw, mesh);
}

std::string Enemy(const std::string& name, float x, float z) {
  return fmt::format(R"({{"name": "{}", "position": [{}, 0, {}], "rotation": {{"euler": [0, 180, 0]}},
      "components": [{{"type": "BaseObject", "objectType": "Character", "meshName": "Enemy"}}, {{"type": "Character"}}]}})",
                     name, x, z);
}

void WriteCatalogue(const fs::path& root, const std::vector<FixtureLevel>& levels) {
  fs::create_directories(root / "Levels");
  fs::create_directories(root / "Funnels");
  nlohmann::json funnel = {{"type", "LevelFunnelDataAsset"}, {"hasSoundAndMusic", false}, {"levels", nlohmann::json::array()}};
  for (const FixtureLevel& l : levels) {
    std::ofstream(root / "Levels" / (l.name + ".json")) << LevelJson(l);
    // The entry drops the extension: level A is written to Levels/A.json and listed as Levels/A.
    funnel["levels"].push_back("Levels/" + l.name);
  }
  std::ofstream(root / "Funnels" / (std::string(kFunnel) + ".json")) << funnel.dump(2);
  // The shipped catalogue, with the fixture funnel beside its own.
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  std::ifstream shipped(fs::path(source ? source : ".") / "assets" / "LevelAssets.json");
  nlohmann::json catalogue = nlohmann::json::parse(shipped, nullptr, false);
  // With exceptions off, a missing or broken file parses to a discarded value, which is no object,
  // so a minimal catalogue takes its place.
  if (!catalogue.is_object()) catalogue = {{"type", "LevelAssets"}, {"gameController", "Prefabs/GameController"}};
  // The minimal catalogue has no funnelData; indexing creates it as null and push_back turns that
  // into an array.
  catalogue["funnelData"].push_back({{"funnelName", kFunnel}, {"funnel", std::string("Funnels/") + kFunnel}});
  std::ofstream(root / "LevelAssets.json") << catalogue.dump(2);
}

}  // namespace trickshot::solver::fixtures
