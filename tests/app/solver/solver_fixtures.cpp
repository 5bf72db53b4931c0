#include "tests/app/solver/solver_fixtures.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace trickshot::solver::fixtures {

namespace fs = std::filesystem;

std::string LevelJson(const FixtureLevel& level) {
  const std::string shots = level.weapons.empty() ? fmt::format(R"("amountOfBullets": {})", level.shots)
                                                  : R"("levelBulletTypes": )" + level.weapons;
  return fmt::format(R"({{"objects": [{{"name": "{}", "components": [{{"type": "Level", {},
      "amountOfBullets3Stars": {}, "cameraDistance": 38}}],
    "children": [
      {{"name": "Floor", "position": [0, 0, 6], "components": [{{"type": "BaseObject", "objectType": "Floor", "meshName": "Floor12x26"}}]}},
      {{"name": "Player", "position": [{}, 0, {}], "rotation": {{"euler": [0, {}, 0]}},
        "components": [{{"type": "BaseObject", "objectType": "Player", "meshName": "Player"}}]}}{}{}]}}]}})",
                     level.name, shots, level.threeStars, level.playerX, level.playerZ, level.playerYaw,
                     level.props.empty() ? "" : ", ", level.props);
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

std::string Walker(const std::string& name, float fromX, float fromZ, float toX, float toZ, float walk, float idle) {
  return fmt::format(R"({{"name": "{}", "position": [{}, 0, {}], "rotation": {{"euler": [0, 180, 0]}},
      "components": [{{"type": "BaseObject", "objectType": "Character", "meshName": "Enemy"}},
        {{"type": "Character", "waypointMode": "PingPong", "waypoints": [
          {{"position": [{}, 0, {}], "walkToNextDuration": {}}},
          {{"position": [{}, 0, {}], "idleDuration": {}, "walkToNextDuration": {}}}]}}]}})",
                     name, fromX, fromZ, fromX, fromZ, walk, toX, toZ, idle, walk);
}

std::string Pad(const std::string& name, float x, float z, const std::string& target) {
  return fmt::format(R"({{"name": "{}", "position": [{}, 0, {}],
      "components": [{{"type": "BaseObject", "objectType": "Button", "meshName": ""}},
        {{"type": "ButtonController", "targets": [{}], "selectedColorIndex": 2}}]}})",
                     name, x, z, target.empty() ? "" : "\"" + target + "\"");
}

void WriteCatalogue(const fs::path& root, const std::vector<FixtureLevel>& levels) {
  fs::create_directories(root / "Levels");
  fs::create_directories(root / "Funnels");
  nlohmann::json funnel = {{"type", "LevelFunnelDataAsset"}, {"hasSoundAndMusic", false}, {"levels", nlohmann::json::array()}};
  for (const FixtureLevel& l : levels) {
    std::ofstream(root / "Levels" / (l.name + ".json")) << LevelJson(l);
    funnel["levels"].push_back("Levels/" + l.name);
  }
  std::ofstream(root / "Funnels" / (std::string(kFunnel) + ".json")) << funnel.dump(2);
  // The shipped catalogue, with the fixture funnel beside its own.
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  std::ifstream shipped(fs::path(source ? source : ".") / "assets" / "LevelAssets.json");
  nlohmann::json catalogue = nlohmann::json::parse(shipped, nullptr, false);
  if (!catalogue.is_object()) catalogue = {{"type", "LevelAssets"}, {"gameController", "Prefabs/GameController"}};
  catalogue["funnelData"].push_back({{"funnelName", kFunnel}, {"funnel", std::string("Funnels/") + kFunnel}});
  std::ofstream(root / "LevelAssets.json") << catalogue.dump(2);
}

int IndexOf(const std::vector<FixtureLevel>& levels, const std::string& name) {
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i].name == name) return int(i);
  return -1;
}

void Catalogue::Write() {
  root_ = fs::temp_directory_path() / ("trickshot-" + tag_ + "-" + std::to_string(::getpid()));
  fs::remove_all(root_);
  WriteCatalogue(root_, levels_);
}

void Catalogue::Remove() { fs::remove_all(root_); }

SolveRequest Catalogue::Request(const std::string& level, SolverSettings settings) const {
  SolveRequest r;
  r.funnel = kFunnel;
  r.level = Index(level);
  r.assetRoots = {root_};
  r.settings = std::move(settings);
  return r;
}

}  // namespace trickshot::solver::fixtures
