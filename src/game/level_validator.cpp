/*
 * Checks levels and the data they share, and reports what it finds as lists of plain-text
 * problems. ValidateAll goes from the shared data assets to the funnels and then to each listed
 * level, and every way of checking a single level ends in the ValidateDocument that takes a
 * report. That one builds the level in a scene of its own, checks shots and stars, then hands the
 * template to the mesh, wiring, shape and switch checks. The wall check comes last and works on a
 * live copy. Problems are collected rather than thrown, so one fault does not hide the next.
 */
#include "src/game/level_validator.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/data/asset_store.h"
#include "engine/data/data_asset.h"
#include "engine/data/instantiate.h"
#include "engine/data/json_io.h"
#include "engine/data/prefab.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "src/characters/character.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/game/level_assets.h"
#include "src/game/tunable_ranges.h"
#include "src/meshes/mesh_assets.h"
#include "src/meshes/mesh_util.h"
#include "src/meshes/shape_tool.h"
#include "src/objects/base_object.h"
#include "src/objects/button_controller.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/objects/flat_world.h"
#include "src/objects/object_controller_base.h"
#include "engine/physics2d/polygon2d.h"
#include "src/ui/localization.h"
#include "src/objects/bomb.h"
#include "src/characters/attractor_controller.h"
#include "src/objects/shield.h"
#include "src/objects/spinning_object.h"
#include "src/objects/switch_pickup.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <set>

namespace trickshot {

using engine::Vec3;

namespace {

// "Blocks/WallLeft": the node's place under the level root, by authored names.
std::string PathOf(const engine::SceneObject& node, const engine::SceneObject& root) {
  // Built from the node upwards by putting each parent's name in front, stopping below the root,
  // whose own name is left out.
  std::string path = node.name();
  for (const engine::Transform* t = node.transform().parent(); t && &t->sceneObject() != &root; t = t->parent())
    path = t->sceneObject().name() + "/" + path;
  return path;
}

// Uses the enum value as an index, so the name table must be in the order of the enum's values.
std::string KindName(ObjectType type) { return std::string(engine::EnumNames<ObjectType>::Get()[size_t(type)]); }

// The shot list in runs: "Bullet x2, Shell x1".
std::string DescribeShots(const std::vector<BulletType>& shots) {
  // Only neighbouring equal shots are joined. Bullet, Bullet, Shell makes a run from 0 to 2 and
  // one from 2 to 3, while Bullet, Shell, Bullet gives three runs, so the order of play stays
  // visible.
  std::string out;
  for (size_t i = 0; i < shots.size();) {
    size_t j = i;
    while (j < shots.size() && shots[j] == shots[i]) ++j;
    out += fmt::format("{}{} x{}", out.empty() ? "" : ", ", BulletTypeName(shots[i]), j - i);
    i = j;
  }
  return out.empty() ? "none" : out;
}

// The floor plan position, x and z; the height y is left out.
std::string Point(const Vec3& p) { return fmt::format("({:.1f}, {:.1f})", p.x, p.z); }

// The authored names along a data path ("objects[0].children[0].children[9].components[1].x" ->
// "L26/Blocks/Door"), so a data problem names the prop it is in; empty when the path leads to no
// named object.
std::string ObjectNamesOf(const engine::Json& document, const std::string& path) {
  // Follows the path and the document together, one "key[index]" step at a time, and stops at the
  // first key that is not "objects" or "children". For "objects[0].children[2].components[1].x" it
  // takes two steps, stops at "components" and returns the two names joined by a slash. A step
  // that does not match the document also ends the walk, keeping the names found so far.
  const engine::Json* at = &document;
  std::string names;
  size_t i = 0;
  while (i < path.size()) {
    const size_t open = path.find('[', i), close = path.find(']', i);
    if (open == std::string::npos || close == std::string::npos || close < open) break;
    const std::string key = path.substr(i, open - i);
    if (key != "objects" && key != "children") break;
    const size_t index = size_t(std::strtoul(path.c_str() + open + 1, nullptr, 10));
    if (!at->is_object() || !at->contains(key) || !(*at)[key].is_array() || index >= (*at)[key].size()) break;
    at = &(*at)[key][index];
    if (at->is_object() && at->contains("name") && (*at)["name"].is_string())
      names += (names.empty() ? "" : "/") + (*at)["name"].get<std::string>();
    // When the path ends right after the bracket this lands past its end, and the loop condition
    // stops the walk.
    i = close + 2;  // past "]."
  }
  return names;
}

}  // namespace

// An empty funnel name in the scope means every funnel, and an unset level means every entry. A
// fault in one funnel adds a line and moves on to the next funnel.
std::vector<LevelCheck> LevelValidator::ValidateAll(const ValidateScope& scope) {
  std::vector<LevelCheck> checks;
  progress_ = scope.progress;
  CheckDataAssets(checks);
  LevelAssets* assets = LevelAssets::Instance();
  if (!assets) {
    // No funnel can be reached without the catalogue, so this one line replaces all the level
    // checks.
    checks.push_back({.file = "LevelAssets", .problems = {"the level catalogue cannot be loaded"}});
    return checks;
  }
  bool funnelFound = false;
  for (const LevelAssets::FunnelData& entry : assets->funnelData) {
    if (!scope.funnel.empty() && entry.funnelName != scope.funnel) continue;
    funnelFound = true;
    if (!entry.funnel) {
      checks.push_back({.file = "LevelAssets", .funnel = entry.funnelName,
                        .problems = {fmt::format("funnel \"{}\" names no funnel file that loads", entry.funnelName)}});
      continue;
    }
    // The funnel file itself, so entries that name no level are seen rather than dropped.
    const std::string funnelPath = entry.funnel->path();
    engine::DataReport report;
    std::optional<engine::Json> json;
    if (auto file = store_.FindFile(funnelPath, {"json"})) json = engine::ReadJsonFile(*file, funnelPath, report);
    // Points into json, so it is valid only within this turn of the loop.
    const engine::Json* levels = json && json->is_object() && json->contains("levels") ? &(*json)["levels"] : nullptr;
    if (!levels || !levels->is_array()) {
      checks.push_back({.file = funnelPath, .funnel = entry.funnelName, .problems = {"the funnel lists no levels"}});
      continue;
    }
    if (levels->empty()) {
      checks.push_back({.file = funnelPath, .funnel = entry.funnelName,
                        .problems = {fmt::format("funnel {} lists no levels: the game cannot start it", entry.funnelName)}});
      continue;
    }
    // The level in the scope is zero-based: a funnel of 20 accepts 0 to 19. The negative test
    // comes first because the cast to size_t would turn -1 into a huge number.
    if (scope.level && (*scope.level < 0 || size_t(*scope.level) >= levels->size())) {
      checks.push_back({.file = funnelPath, .funnel = entry.funnelName, .index = *scope.level,
                        .problems = {fmt::format("funnel {} has {} levels (0..{}); there is no level {}", entry.funnelName,
                                                 levels->size(), levels->size() - 1, *scope.level)}});
      continue;
    }
    for (size_t i = 0; i < levels->size(); ++i) {
      if (scope.level && size_t(*scope.level) != i) continue;
      const engine::Json& item = (*levels)[i];
      if (!item.is_string()) {
        checks.push_back({.file = funnelPath, .funnel = entry.funnelName, .index = int(i),
                          .problems = {fmt::format("levels[{}] is not a level's resource path", i)}});
        continue;
      }
      Progress(fmt::format("funnel {} level {} of {}: {}", entry.funnelName, i + 1, levels->size(), item.get<std::string>()));
      checks.push_back(ValidateLevel(item.get<std::string>(), entry.funnelName, int(i), entry.funnel->isBossLevels));
    }
  }
  // Reported only for a funnel asked for by name.
  if (!scope.funnel.empty() && !funnelFound)
    checks.push_back({.file = "LevelAssets", .funnel = scope.funnel,
                      .problems = {fmt::format("the catalogue has no funnel named \"{}\"", scope.funnel)}});
  progress_ = nullptr;
  return checks;
}

// Reads each asset from its file through the same parsers that load it and keeps just the
// complaints. An asset without complaints adds no entry.
void LevelValidator::CheckDataAssets(std::vector<LevelCheck>& checks) {
  // Every level plays with the settings and the texts: their problems (values outside the range
  // table first) are read afresh here, and only a data asset with problems gets lines.
  auto add = [&](const std::string& file, const engine::DataReport& report) {
    if (report.empty()) return;
    LevelCheck check{.file = file};
    for (const engine::DataIssue& issue : report.issues())
      check.problems.push_back("data: " + (issue.path.empty() ? std::string() : issue.path + ": ") + issue.reason);
    checks.push_back(std::move(check));
  };
  engine::DataReport settings;
  // The asset built here is dropped; the call is made for the problems it writes into the report.
  if (auto file = store_.FindFile("GameSettings", {"json"}))
    if (std::optional<engine::Json> json = engine::ReadJsonFile(*file, "GameSettings", settings))
      engine::DataAssetFromJson(*json, "GameSettings", settings, &store_);
  add("GameSettings", settings);
  engine::DataReport texts;
  if (auto file = store_.FindFile("TextData", {"json"})) {
    // ParseTextData takes the whole text, so the file is read raw, and binary mode keeps its line
    // ends unchanged. The Localization object is a temporary, so the texts in use are not
    // replaced.
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Localization().ParseTextData(text.str(), "TextData", texts);
  }
  add("TextData", texts);
}

LevelCheck LevelValidator::ValidateLevel(const std::string& file, const std::string& funnel, int index, bool bossFunnel) {
  LevelCheck check{.file = file, .funnel = funnel, .index = index};
  // The path test runs before the lookup, so a path it refuses is reported in the same way as a
  // missing file.
  const std::optional<std::filesystem::path> path =
      engine::AssetStore::IsSafePath(file) ? store_.FindFile(file, {"json"}) : std::nullopt;
  if (!path) {
    check.problems.push_back("no level file of this name");
    return check;
  }
  engine::DataReport report;
  std::optional<engine::Json> json = engine::ReadJsonFile(*path, file, report);
  // A file that does not parse goes on as null together with its report, so the parse errors
  // become this level's problems.
  return ValidateDocument(json ? &*json : nullptr, report, file, funnel, index, bossFunnel);
}

// For a document already in memory: the report starts empty, so the problems come from building
// and checking alone.
LevelCheck LevelValidator::ValidateDocument(const engine::Json& document, const std::string& file,
                                            const std::string& funnel, int index, bool bossFunnel) {
  engine::DataReport report;
  return ValidateDocument(&document, report, file, funnel, index, bossFunnel);
}

// For level text that has no file on disk; file is then just the name used in messages.
LevelCheck LevelValidator::ValidateLevelText(std::string_view text, const std::string& file, const std::string& funnel,
                                             int index, bool bossFunnel) {
  engine::DataReport report;
  std::optional<engine::Json> json = engine::ParseJson(text, file, report);
  return ValidateDocument(json ? &*json : nullptr, report, file, funnel, index, bossFunnel);
}

// The shared end of every single-level check. The report may already hold read errors, and
// building the prefab adds more to it before it is turned into problems. Without a Level component
// nothing further can be checked, so the function returns early with what it has.
LevelCheck LevelValidator::ValidateDocument(const engine::Json* json, engine::DataReport& report, const std::string& file,
                                            const std::string& funnel, int index, bool bossFunnel) {
  LevelCheck check{.file = file, .funnel = funnel, .index = index};
  // A fresh read into a scene of our own: the loader's complaints are this level's data problems.
  engine::Scene templates;
  // Set before FromJson fills the scene, so it already holds when the first object is built.
  templates.SetDormant(true);
  std::shared_ptr<engine::Prefab> prefab;
  if (json) prefab = engine::Prefab::FromJson(*json, templates, file, report, &store_);
  // A problem inside a prop reads "data: in L26/Blocks/Door: objects[0]...: reason"; the names or
  // the path are left out when there are none.
  for (const engine::DataIssue& issue : report.issues()) {
    const std::string owner = json && !issue.path.empty() ? ObjectNamesOf(*json, issue.path) : std::string();
    check.problems.push_back("data: " + (owner.empty() ? std::string() : "in " + owner + ": ") +
                             (issue.path.empty() ? std::string() : issue.path + ": ") + issue.reason);
  }
  Level* level = prefab && prefab->root() ? prefab->root()->GetComponent<Level>() : nullptr;
  if (!level) {
    // The general message is added only when no data problem already explains the failure.
    if (prefab && prefab->root()) check.problems.push_back("the top object has no Level component");
    else if (check.problems.empty()) check.problems.push_back("the file builds no level");
    return check;
  }
  check.levelName = level->sceneObject().name();

  // Must run before the reads below, because a freshly built template has an empty shot list and a
  // total of 0.
  level->CheckBullets();
  check.totalShots = level->totalBulletCount;
  check.threeStars = level->amountOfBullets3Stars;
  check.shots = DescribeShots(level->bulletTypes);
  // The set reports each weapon once, however many shots of it the level gives.
  for (BulletType type : std::set<BulletType>(level->bulletTypes.begin(), level->bulletTypes.end()))
    if (!GameSettings::Player().GetBulletSetting(type))
      check.problems.push_back(fmt::format("shots of type {} have no bullet setting", BulletTypeName(type)));
  // The thrown and launched weapons copy a projectile template named by the catalogue.
  const LevelAssets* assets = LevelAssets::Instance();
  const struct {
    BulletType type;
    const char* field;
    bool present;
  } projectiles[] = {{BulletType::Grenade, "grenade", assets && assets->grenade && assets->grenade->root()},
                   {BulletType::RocketLauncher, "rocketLauncher",
                    assets && assets->rocketLauncher && assets->rocketLauncher->root()}};
  // A missing template matters only to a level whose shots need it, so the others stay free of
  // this problem.
  for (const auto& t : projectiles)
    if (!t.present && std::find(level->bulletTypes.begin(), level->bulletTypes.end(), t.type) != level->bulletTypes.end())
      check.problems.push_back(fmt::format("shots of type {} need a projectile template (LevelAssets.{}), which the catalogue lacks",
                                           BulletTypeName(t.type), t.field));
  if (check.totalShots <= 0) check.problems.push_back("the level gives no shots");
  // Compares the amount asked for, because totalShots is already capped and can never show the
  // excess.
  if (level->AskedShots() > kMaxLevelShots)
    check.problems.push_back(fmt::format("the shot groups ask for {} shots; a level gives at most {}", level->AskedShots(),
                                         kMaxLevelShots));
  // The limit must lie from 1 to the number of shots given: with 3 shots, 0 and 4 are both
  // problems, while 1 to 3 pass.
  if (check.threeStars < 1)
    check.problems.push_back(fmt::format("three stars at {} shots: a win with a shot fired never earns three", check.threeStars));
  else if (check.threeStars > check.totalShots)
    check.problems.push_back(
        fmt::format("three stars at {} shots, more than the {} the level gives", check.threeStars, check.totalShots));

  // The same rule as the funnel's own ValidateLevels: index 4 is the fifth level and should be a
  // boss. A negative index never matches.
  const bool shouldBeBoss = bossFunnel && index % 5 == 4;
  if (level->isBossLevel != shouldBeBoss)
    check.problems.push_back(fmt::format("funnel {}: 关卡{}: {}{}", funnel, index + 1, check.levelName,
                                         shouldBeBoss ? "Should be boss level" : "Should be regular level"));

  Progress(fmt::format("{}: {} props read; checking meshes and the cast", file, level->sceneObject().GetComponentsInChildren<BaseObject>(true).size()));
  // The first four checks read the template as it was authored. The wall check follows them
  // because it has to build and rebuild a copy.
  CheckMeshesAndCast(check, *level);
  CheckWiringAndMovers(check, *level);
  CheckFlatShapes(check, *level);
  CheckSwitchedProps(check, *level);
  Progress(fmt::format("{}: building a copy for the wall check", file));
  CheckCharactersClearOfWalls(check, *level);
  return check;
}

// One pass over the props tests their mesh names and counts the cast as it goes. Two shorter
// passes test the bombs' values and the objects that carry a Character.
void LevelValidator::CheckMeshesAndCast(LevelCheck& check, Level& level) {
  const engine::SceneObject& root = level.sceneObject();
  int players = 0, targets = 0;
  std::map<ObjectType, std::set<std::string>> meshNames;
  for (BaseObject* prop : root.GetComponentsInChildren<BaseObject>(true)) {
    const std::string where = PathOf(prop->sceneObject(), root);
    const std::string kind = KindName(prop->objectType);
    if (prop->objectType == ObjectType::Button) continue;  // buttons build no mesh
    if (prop->meshName.empty()) {
      // The prop is left before the counts below, so a Player without a mesh name also brings up
      // the missing-player problem.
      check.problems.push_back(fmt::format("{} ({}) has no mesh name", where, kind));
      continue;
    }
    if (prop->objectType == ObjectType::Character || prop->objectType == ObjectType::Player) {
      if (!MeshAssets::GetCharacterMeshData(prop->meshName))
        check.problems.push_back(fmt::format("{} ({}): no character model \"{}\"", where, kind, prop->meshName));
      // Character props count as targets unless their mesh name contains "Hostage" with that exact
      // case. A level whose only characters are hostages therefore has no target.
      if (prop->objectType == ObjectType::Player) ++players;
      else if (prop->meshName.find("Hostage") == std::string::npos) ++targets;
      continue;
    }
    // The library's names once per kind: asking reloads the library, which a level of thousands
    // of props must not do per prop.
    auto known = meshNames.find(prop->objectType);
    if (known == meshNames.end()) {
      const std::vector<std::string> list = MeshAssets::GetMeshNames(prop->objectType);
      known = meshNames.emplace(prop->objectType, std::set<std::string>(list.begin(), list.end())).first;
    }
    if (!known->second.count(prop->meshName))
      check.problems.push_back(fmt::format("{} ({}): the mesh library has no {} mesh \"{}\"", where, kind, kind, prop->meshName));
  }
  for (Bomb* bomb : root.GetComponentsInChildren<Bomb>(true)) {
    const std::string where = PathOf(bomb->sceneObject(), root);
    // Zero is accepted for both the radius and the delay; only negative values are problems.
    if (bomb->explosionRadius < 0)
      check.problems.push_back(fmt::format("{} (Bomb): Bomb.explosionRadius {} is negative", where, bomb->explosionRadius));
    if (bomb->explosionDelay < 0)
      check.problems.push_back(fmt::format("{} (Bomb): Bomb.explosionDelay {} is negative", where, bomb->explosionDelay));
  }
  for (Character* character : root.GetComponentsInChildren<Character>(true)) {
    // Looks on the character's own object, so a prop on a parent or child does not count.
    BaseObject* prop = character->GetComponent<BaseObject>();
    if (!prop || prop->objectType != ObjectType::Character)
      check.problems.push_back(fmt::format("{}: a Character without a Character prop has no body to hit",
                                           PathOf(character->sceneObject(), root)));
  }
  if (players == 0) check.problems.push_back("no player (a Player prop)");
  else if (players > 1) check.problems.push_back(fmt::format("{} players; a level has one", players));
  if (targets == 0) check.problems.push_back("no target: the level can never be won");
}

// Checks two separate things: that every button leads to real props without coming back to itself,
// and that moving props have usable times.
void LevelValidator::CheckWiringAndMovers(LevelCheck& check, Level& level) {
  const engine::SceneObject& root = level.sceneObject();
  std::vector<BaseObject*> props = root.GetComponentsInChildren<BaseObject>(true);
  auto nameOf = [&](const BaseObject* prop) { return PathOf(prop->sceneObject(), root); };
  // The button a button's targets lead to (a button answers to no button: a cycle is a mistake).
  auto buttonTargets = [](const BaseObject* button) {
    // Keeps the targets that are buttons themselves, since only those can carry a cycle on. A
    // button without a controller leads nowhere.
    std::vector<const BaseObject*> out;
    if (const ButtonController* b = button->GetComponent<ButtonController>())
      for (const auto& t : b->targets)
        if (const BaseObject* target = t.get(); target && target->objectType == ObjectType::Button) out.push_back(target);
    return out;
  };
  for (const BaseObject* prop : props) {
    if (prop->objectType != ObjectType::Button) continue;
    const ButtonController* button = prop->GetComponent<ButtonController>();
    const std::string where = nameOf(prop);
    if (!button) {
      check.problems.push_back(fmt::format("{} (Button) has no ButtonController: it is wired to nothing", where));
      continue;
    }
    // The number in the message is the zero-based place in the target list.
    for (size_t i = 0; i < button->targets.size(); ++i) {
      const BaseObject* target = button->targets[i].get();
      if (!target) check.problems.push_back(fmt::format("{} (Button): target {} names no prop of this level", where, i));
      else if (target == prop) check.problems.push_back(fmt::format("{} (Button) is wired to itself", where));
    }
    // A walk along button-to-button wiring that comes back to this button.
    std::vector<const BaseObject*> trail{prop};
    // A depth-first walk in which trail holds the buttons from the start to the current one. For A
    // to B to C to A it grows to A, B, C, then finds A again and returns true. It is a
    // std::function because the lambda calls itself.
    std::function<bool(const BaseObject*)> loops = [&](const BaseObject* at) {
      for (const BaseObject* next : buttonTargets(at)) {
        // Must come before the trail test, because prop is in the trail from the start and would
        // be skipped there. A button wired straight to itself is left out, having been reported
        // above.
        if (next == prop && at != prop) return true;
        // Stops the walk from circling in a loop that does not include prop, such as B to C and
        // back to B when started from A.
        if (std::find(trail.begin(), trail.end(), next) != trail.end()) continue;
        trail.push_back(next);
        if (loops(next)) return true;
        trail.pop_back();
      }
      return false;
    };
    // On success nothing is popped, so trail still holds the full way round and prints as "A -> B
    // -> C -> " followed by A. Every button on the cycle is tested in turn, so each one reports
    // it.
    if (loops(prop)) {
      std::string cycle;
      for (const BaseObject* b : trail) cycle += nameOf(b) + " -> ";
      check.problems.push_back(fmt::format("{} (Button) is wired in a cycle: {}{}", where, cycle, where));
    }
  }
  for (const BaseObject* prop : props) {
    if (prop->objectType != ObjectType::MoveableObject) continue;
    const ObjectMovementController3D* mover = prop->GetComponent<ObjectMovementController3D>();
    if (!mover) continue;
    const std::string where = nameOf(prop);
    // Durations matter only to a prop that goes somewhere, by moving or by turning to a target
    // rotation.
    const bool moves = mover->useMovement || (mover->useRotation && mover->useTargetRotation);
    auto positive = [&](const char* field, float value) {
      // Written as a negated comparison so that NaN is reported along with zero and negative
      // values.
      if (moves && !(value > 0))
        check.problems.push_back(fmt::format("{} (MoveableObject): {} is {} s; a way must take time", where, field, value));
    };
    positive("moveUpDuration", mover->moveUpDuration);
    // The way down is tested only when it has a time of its own.
    if (mover->enableSeparateMoveUpDown()) positive("moveDownDuration", mover->moveDownDuration);
    // A wait of 0 is fine, and waits are tested even on a prop that does not move.
    for (auto [field, value] : {std::pair{"moveUpWait", mover->moveUpWait}, std::pair{"moveDownWait", mover->moveDownWait}})
      if (value < 0) check.problems.push_back(fmt::format("{} (MoveableObject): {} is {} s; a wait cannot be negative", where, field, value));
  }
}

// Gathers every prop that a button or pick-up names, then looks at each prop by its kind for
// settings that leave it without effect.
void LevelValidator::CheckSwitchedProps(LevelCheck& check, Level& level) {
  const engine::SceneObject& root = level.sceneObject();
  // What switches a shield: a button or a pick-up that names its prop.
  std::set<const BaseObject*> switched;
  // A target that leads to no prop puts a null in the set, which does no harm because only real
  // props are looked up.
  for (const ButtonController* button : root.GetComponentsInChildren<ButtonController>(true))
    for (const auto& t : button->targets) switched.insert(t.get());
  for (const SwitchPickup* pickup : root.GetComponentsInChildren<SwitchPickup>(true))
    for (const auto& t : pickup->targets) switched.insert(t.get());
  // By the props' kinds: a file may leave a kind's behaviour out, to be added with its defaults.
  for (const BaseObject* prop : root.GetComponentsInChildren<BaseObject>(true)) {
    const std::string path = PathOf(prop->sceneObject(), root);
    if (prop->objectType == ObjectType::Attractor) {
      const AttractorController* radio = prop->GetComponent<AttractorController>();
      // A missing controller is treated like one without points.
      if (!radio || radio->interactionPoints.empty())
        check.problems.push_back(
            fmt::format("{} (Attractor) has no interaction points: the characters it lures would stand inside it", path));
    } else if (prop->objectType == ObjectType::Shield) {
      const Shield* shield = prop->GetComponent<Shield>();
      // The message names the state that cannot be reached: a shield that starts on can never be
      // switched off. Without a Shield component it is taken to start on.
      if (!switched.count(prop))
        check.problems.push_back(fmt::format("{} (Shield) has no button: nothing can switch it {}", path,
                                             !shield || shield->startOn ? "off" : "on"));
    } else if (prop->objectType == ObjectType::SpinningObject) {
      const SpinningObject* spinner = prop->GetComponent<SpinningObject>();
      // Without the component there is no authored axis to test.
      if (!spinner) continue;
      const engine::Vec3 a = spinner->spinAxis;
      const float length = glm::length(a);
      // An axis of (0, 0, 0) has length 0 and is caught by the threshold, while NaN or infinite
      // parts are caught by the finite test.
      if (!std::isfinite(length) || length < 1e-6f)
        check.problems.push_back(fmt::format("{} (SpinningObject): spinAxis ({}, {}, {}) has no direction; it would turn "
                                             "about its x axis",
                                             path, a.x, a.y, a.z));
    }
  }
}

// Checks the outlines of drawn shapes first, then how each flat piece is placed. An outline is
// sampled here just to be tested, and no mesh is built from it.
void LevelValidator::CheckFlatShapes(LevelCheck& check, Level& level) {
  const engine::SceneObject& root = level.sceneObject();
  for (ShapeTool* tool : root.GetComponentsInChildren<ShapeTool>(true)) {
    const std::string where = PathOf(tool->sceneObject(), root);
    // The negated comparison catches NaN, zero and negative values; the second test adds infinity.
    if (!(tool->outlineThickness > 0) || !std::isfinite(tool->outlineThickness))
      check.problems.push_back(fmt::format("{}: the outline thickness {} is not positive", where, tool->outlineThickness));
    std::vector<engine::Vec2> outline;
    if (tool->shapeType == ShapeTool::ShapeType::Polygon) {
      if (tool->points.size() < 3) {
        check.problems.push_back(
            fmt::format("{}: the polygon has {} points; an outline needs 3 or more", where, tool->points.size()));
        // Skips the sampling as well, since fewer than 3 points enclose no area.
        continue;
      }
      std::vector<ShapePoint> points = tool->points;  // sampling stretches short handles: leave the template be
      outline = ShapeTool::SampleOutline(points, tool->meshResolution);
    } else {
      outline = tool->shapeType == ShapeTool::ShapeType::Circle
                    ? MeshUtil::GetCircleShape(tool->circleRadius, tool->circleSegments, tool->pivot)
                    : MeshUtil::GetBoxShape(tool->boxSize, tool->pivot);
    }
    std::string why;
    // CheckOutline gives its reason through why, which becomes the text of the problem.
    if (!engine::CheckOutline(outline, why)) check.problems.push_back(fmt::format("{}: {}", where, why));
  }
  for (ObjectControllerBase* piece : root.GetComponentsInChildren<ObjectControllerBase>(true)) {
    const engine::Transform& t = piece->transform();
    const std::string where = PathOf(piece->sceneObject(), root);
    if (!FlatWorld::LiesFlat(t.rotation()))
      check.problems.push_back(fmt::format(
          "{}: a flat piece must lie flat on the floor (rotation {{\"euler\": [90, 0, angle]}})", where));
    // The height must be strictly above 0, so a piece exactly at floor level is reported too.
    if (!(t.position().y > 0))
      check.problems.push_back(fmt::format("{}: a flat piece at height {:.2f} is not above the floor", where, t.position().y));
  }
}

// Places a copy of the level in the physics world and tests two things against its static props:
// each character's capsule where it stands and at each route point, and each moving prop's
// colliders at the end of their way.
void LevelValidator::CheckCharactersClearOfWalls(LevelCheck& check, Level& level) {
  LayerManager* layers = LayerManager::Instance();
  // Without a physics system or the layer table the check is skipped and adds no problem. Both
  // returns come before the copy is kept; a return added further down would have to destroy the
  // copy first.
  if (!engine::Physics::System() || !layers) return;
  engine::SceneObject* copy = engine::Instantiate(level.sceneObject());
  if (!copy) return;
  // Authored names first: the rebuild renames props after their kind and mesh.
  std::vector<std::pair<engine::Handle<Character>, std::string>> cast;
  // Handles are kept rather than plain pointers, and each is tested again after the rebuild before
  // its character is used.
  for (Character* c : copy->GetComponentsInChildren<Character>(true)) cast.emplace_back(c, PathOf(c->sceneObject(), *copy));
  std::map<const BaseObject*, std::string> propNames;
  // The pointers serve only as keys for finding the authored name. A prop that is not in the map
  // falls back to its current path.
  for (BaseObject* prop : copy->GetComponentsInChildren<BaseObject>(true)) propNames[prop] = PathOf(prop->sceneObject(), *copy);
  // Applies the props' settings to the copy, so it has to come before the overlap queries that
  // look for their colliders.
  if (Level* live = copy->GetComponent<Level>()) live->UpdatePreview();
  // Turns the layer's number into a bit mask: layer 0 gives 1 and layer 3 gives 8.
  const uint32_t staticLayer = 1u << layers->defaultLayer;
  for (auto& [handle, name] : cast) {
    Character* character = handle.get();
    engine::CapsuleCollider* capsule = character ? character->box.get() : nullptr;
    if (!capsule) continue;
    const engine::Transform& t = character->transform();
    const Vec3 scale = t.lossyScale();
    // The wider of the two horizontal scales is used, so an unevenly scaled character is tested at
    // its full width.
    const float radius = capsule->radius() * std::max(scale.x, scale.z) - 0.02f;  // touching is fine
    // The distance from the capsule's centre to the centre of either round end. A height of 2 and
    // a radius of 0.5 at scale 1 give 1 - 0.5 = 0.5. A capsule no taller than its two ends gives 0
    // and is tested as one sphere.
    const float half = std::max(0.0f, capsule->height() * 0.5f * scale.y - capsule->radius() * std::max(scale.x, scale.z));
    const Vec3 centre = t.TransformPoint(capsule->center());
    std::vector<Vec3> places{t.position()};
    // The first place is where the character stands, so route point n is at place n + 1, and the
    // message below subtracts 1 again. A single waypoint makes no route and is left out.
    if (character->waypoints.size() > 1)
      for (const Waypoint& w : character->waypoints) places.push_back(w.position);
    std::set<std::string> reported;
    for (size_t p = 0; p < places.size(); ++p) {
      const Vec3 offset = places[p] - t.position();
      // Covers the capsule with overlapping spheres from bottom to top. With half 0.5 and radius
      // 0.48 the step is 0.24, giving heights -0.5, -0.26, -0.02, 0.22 and 0.46. The floor of 0.05
      // keeps the loop moving for a tiny radius, and the small margin at the end allows for
      // rounding.
      for (float y = -half; y <= half + 1e-4f; y += std::max(0.05f, radius * 0.5f)) {
        for (engine::Collider* hit :
             engine::Physics::OverlapSphere(centre + offset + Vec3(0, y, 0), radius, staticLayer, engine::QueryTriggers::Ignore)) {
          // A collider may sit on a child object, so the prop is looked for upwards. Hits that
          // belong to other kinds of props are not walls.
          BaseObject* wall = hit->GetComponentInParent<BaseObject>(true);
          if (!wall || wall->objectType != ObjectType::StaticObject) continue;
          const auto known = propNames.find(wall);
          const std::string wallName = known != propNames.end() ? known->second : PathOf(wall->sceneObject(), *copy);
          const std::string text =
              p == 0 ? fmt::format("{} stands inside {} at {}", name, wallName, Point(places[p]))
                     : fmt::format("{}: route point {} at {} is inside {}", name, p - 1, Point(places[p]), wallName);
          // Neighbouring spheres often touch the same wall and produce the same text, so the set
          // lets it through once for each character.
          if (reported.insert(text).second) check.problems.push_back(text);
        }
      }
    }
  }
  // Moving props: the colliders at the end of the way (shrunk a little: touching is fine).
  for (BaseObject* prop : copy->GetComponentsInChildren<BaseObject>(true)) {
    const ObjectMovementController3D* mover = prop->GetComponent<ObjectMovementController3D>();
    // Props under gravity are left out, as are those that only turn.
    if (prop->objectType != ObjectType::MoveableObject || !mover || !mover->useMovement || mover->useGravity) continue;
    const auto known = propNames.find(prop);
    const std::string moverName = known != propNames.end() ? known->second : PathOf(prop->sceneObject(), *copy);
    std::set<std::string> reported;
    for (engine::Collider* collider : prop->GetComponentsInChildren<engine::Collider>()) {
      // Triggers and disabled colliders block nothing.
      if (collider->isTrigger() || !collider->enabled()) continue;
      auto [lo, hi] = collider->bounds();
      // A collider 1 wide has a half size of 0.5 and is tested with 0.45. One 0.08 wide would come
      // out at -0.01, so the floor of 0.01 keeps the box valid.
      const Vec3 half = glm::max((hi - lo) * 0.5f - Vec3(0.05f), Vec3(0.01f));
      // moveToPosition is added as an offset from where the collider is now, not read as a place
      // in the world.
      const Vec3 end = (lo + hi) * 0.5f + mover->moveToPosition;
      // The cast is just 0.001 long, so it tests the end place itself and not the way there. The
      // box is not rotated because the bounds it comes from are aligned with the world axes.
      for (const engine::RaycastHit& hit : engine::Physics::BoxCastAll(end, half, Vec3(0, 1, 0), engine::Quat(1, 0, 0, 0),
                                                                      0.001f, staticLayer, engine::QueryTriggers::Ignore)) {
        BaseObject* wall = hit.collider ? hit.collider->GetComponentInParent<BaseObject>(true) : nullptr;
        if (!wall || wall->objectType != ObjectType::StaticObject) continue;
        const auto wallKnown = propNames.find(wall);
        const std::string wallName = wallKnown != propNames.end() ? wallKnown->second : PathOf(wall->sceneObject(), *copy);
        const std::string text = fmt::format("{} (MoveableObject): its way ends inside {} at {}", moverName, wallName,
                                             Point(prop->transform().position() + mover->moveToPosition));
        // One prop may have several colliders that end in the same wall; the shared text is
        // reported once.
        if (reported.insert(text).second) check.problems.push_back(text);
      }
    }
  }
  // Removed at once, so that this copy's walls cannot be hit when the next level is checked.
  engine::Engine::Current().scene().DestroyImmediate(copy);
}

// One heading for each check, followed by its problems, each starting with the file's name so that
// a line makes sense on its own. Entries with neither funnel nor level name, such as the data
// assets, get the short heading. The level number shown is one-based: index 4 prints as level 5.
std::vector<std::string> LevelValidator::Lines(const std::vector<LevelCheck>& checks) {
  std::vector<std::string> lines;
  for (const LevelCheck& c : checks) {
    const std::string head = c.funnel.empty() && c.levelName.empty()
                                 ? fmt::format("{}: {}", c.file, c.clean() ? "ok" : "problems")
                                 : fmt::format("{}: {}: funnel {} level {}", c.file, c.clean() ? "ok" : "problems", c.funnel,
                                               c.index + 1);
    // Without a level name no level was read, so there are no shots or stars to show.
    if (c.levelName.empty()) lines.push_back(head);
    else
      lines.push_back(fmt::format("{} \"{}\", shots {}, three stars at {} of {}", head, c.levelName, c.shots, c.threeStars,
                                  c.totalShots));
    for (const std::string& p : c.problems) lines.push_back(c.file + ": " + p);
  }
  return lines;
}

// An empty list counts as clean, because no check in it has a problem.
bool LevelValidator::Clean(const std::vector<LevelCheck>& checks) {
  return std::all_of(checks.begin(), checks.end(), [](const LevelCheck& c) { return c.clean(); });
}

}  // namespace trickshot
