/*
 * Resolves the levels of each funnel from the loaded templates, and answers questions about the
 * funnel in play and where its weapons first appear. Loading runs in a fixed order: the templates,
 * then each funnel's Init, then the unlock search, since each step reads what the one before it
 * stored. The static questions look up the current funnel by name on each call, so a changed
 * choice shows at once. Level indices are zero-based positions in the funnel, and unplayable
 * entries stay as null to keep those positions stable.
 */
#include "src/game/level_assets.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "src/game/color_styles.h"
#include "src/game/player_data.h"
#include "src/services/nim_wrapper.h"

namespace trickshot {

namespace {
Level* LevelOf(const std::shared_ptr<engine::Prefab>& prefab) {
  return prefab && prefab->root() ? prefab->root()->GetComponent<Level>() : nullptr;
}
}  // namespace

void LevelFunnelDataAsset::Reflect(engine::FieldVisitor& v) {
  v.Field("isBossLevels", isBossLevels);
  v.Field("hasSoundAndMusic", hasSoundAndMusic);
  v.Field("hasExtraHaptics", hasExtraHaptics);
  v.Field("useNewWeapons", useNewWeapons);
  v.Field("useAimCanceling", useAimCanceling);
  v.Field("levels", levels);
}

// Keeps the paths as written, so LevelFile can still name an entry whose template did not load. An
// entry that is not a string becomes "" to keep the positions in step with the file.
void LevelFunnelDataAsset::OnRead(const engine::Json& document) {
  levelFiles.clear();
  if (auto list = document.find("levels"); list != document.end() && list->is_array())
    for (const engine::Json& entry : *list) levelFiles.push_back(entry.is_string() ? entry.get<std::string>() : "");
}

// The loaded template's own path is preferred; the path read from the file covers entries that are
// null or have no path.
std::string LevelFunnelDataAsset::LevelFile(int index) const {
  if (index < 0) return {};
  if (size_t(index) < levels.size() && levels[size_t(index)] && !levels[size_t(index)]->path().empty())
    return levels[size_t(index)]->path();
  return size_t(index) < levelFiles.size() ? levelFiles[size_t(index)] : std::string();
}

void LevelFunnelDataAsset::Init() {
  LevelsObjects.clear();
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto& entry = levels[i];
    Level* level = nullptr;
    if (entry && entry->root()) {
      // Looked up by the root object's name, so the catalogue's template of that name is used
      // before the entry's own.
      level = LevelAssets::GetLevelFromResources(entry->root()->name());
      if (!level) level = LevelOf(entry);  // a template outside "Levels" still plays
    }
    if (!level) {
      // The place stays, so the levels after it keep their indices and stored stars.
      const std::string file = LevelFile(int(i));
      if (entry && entry->root())
        engine::Log::Warning("Funnel {}: level {} ({}) has no Level component; it cannot be played", path(), i + 1, file);
      else
        engine::Log::Warning("Funnel {}: level {} ({}) did not load; it cannot be played", path(), i + 1,
                             file.empty() ? "no file named" : file);
    }
    LevelsObjects.push_back(level);
    // Fills the shot list on the template itself, which HasBulletType reads during the unlock
    // search.
    if (level) level->CheckBullets();
  }
}

void LevelFunnelDataAsset::ValidateLevels() const {
  for (size_t i = 0; i < LevelsObjects.size(); ++i) {
    const Level* level = LevelsObjects[i];
    if (!level) continue;
    // In a boss funnel the fifth level of each five is the boss: indices 4, 9 and 14 are levels 5,
    // 10 and 15. In other funnels no level should be one.
    bool shouldBeBoss = isBossLevels && i % 5 == 4;
    if (level->isBossLevel == shouldBeBoss) continue;
    engine::Log::Warning("关卡{}: {}{}", i + 1, level->sceneObject().name(),
                         shouldBeBoss ? "Should be boss level" : "Should be regular level");
  }
}

Level* LevelFunnelDataAsset::GetLevel(int index) const {
  if (index < 0 || index >= int(LevelsObjects.size())) {
    engine::Log::Error("Level index {} is outside the funnel's {} levels", index, LevelsObjects.size());
    return nullptr;
  }
  if (!LevelsObjects[size_t(index)])
    engine::Log::Error("Level {} of funnel {} ({}) did not load", index, path(), LevelFile(index));
  return LevelsObjects[size_t(index)];
}

// Unlike the lookup by index, a miss here logs nothing.
Level* LevelFunnelDataAsset::GetLevel(std::string_view name) const {
  for (Level* l : LevelsObjects)
    if (l && l->sceneObject().name() == name) return l;
  return nullptr;
}

void LevelAssets::Reflect(engine::FieldVisitor& v) {
  v.Field("gameController", gameController);
  v.Field("shapeMaterial", shapeMaterial);
  v.Field("buttonObject", buttonObject);
  v.Field("bulletHole", bulletHole);
  v.Field("healthBar", healthBar);
  v.Field("gunFx", gunFx);
  v.Field("shotgunFX", shotgunFX);
  v.Field("grenade", grenade);
  v.Field("rocketLauncher", rocketLauncher);
  v.Field("funnelData", funnelData);
}

void LevelAssets::Init() {
  // SetWeaponUnlockLevel looks only for weapons still at -1, so this reset is what makes it search
  // afresh.
  shotgunLevel = grenadeLevel = rocketLauncherLevel = katanaLevel = -1;
  weaponUnlockLevels.clear();
  // The catalogue owns the level count and the boss flag that the progress store and themes ask.
  PlayerData::amountOfLevels = [] { return LevelAssets::GetAmountOfLevels(); };
  ColorStyles::isBossFunnel = [] { return LevelAssets::IsBossLevels(); };
  OnValueChanged();
}

void LevelAssets::OnValueChanged() {
  // Must come before the funnels' Init, which finds its levels by name in this list. Without a
  // store the earlier list stays.
  if (engine::AssetStore* store = engine::AssetStore::CurrentOrNull()) levels = store->LoadAll<engine::Prefab>("Levels");
  for (FunnelData& f : funnelData)
    if (f.funnel) f.funnel->Init();
  SetWeaponUnlockLevel();
}

// Walks the funnel from its first level and gives each weapon the first index whose level holds
// it. If Shell first appears at index 3 and Grenade at 7, a player who has reached 5 gets the
// Shell flag set and the Grenade flag cleared. A weapon found nowhere stays at -1 and its flag is
// not touched.
void LevelAssets::SetWeaponUnlockLevel() {
  LevelFunnelDataAsset* funnel = GetFunnel();
  if (!funnel || !funnel->useNewWeapons) return;
  const int reached = PlayerData::UnlockedLevelIdx();
  struct Weapon {
    BulletType type;
    // Points at the member, so the loop below writes the result straight into the catalogue.
    int* level;
  } weapons[] = {{BulletType::Shell, &shotgunLevel},
                 {BulletType::Grenade, &grenadeLevel},
                 {BulletType::RocketLauncher, &rocketLauncherLevel},
                 {BulletType::Katana, &katanaLevel}};
  for (int i = 0; i < funnel->GetAmountOfLevels(); ++i) {
    bool allKnown = true;
    for (Weapon& w : weapons) {
      if (*w.level != -1) continue;
      const Level* level = funnel->LevelsObjects[size_t(i)];
      if (level && level->HasBulletType(w.type)) {
        *w.level = i;
        PlayerData::UnlockedWeapon(BulletTypeName(w.type), reached >= i);
      } else {
        allKnown = false;
      }
    }
    // Stops at the level where the last missing weapon turned up; if one never does, the whole
    // funnel is scanned.
    if (allKnown) break;
  }
  weaponUnlockLevels = {shotgunLevel, grenadeLevel, rocketLauncherLevel, katanaLevel};
  engine::Log::Detail("ShotgunLevel: {}", shotgunLevel);
  engine::Log::Detail("GrenadeLevel: {}", grenadeLevel);
  engine::Log::Detail("RPGLevel: {}", rocketLauncherLevel);
  engine::Log::Detail("KatanaLevel: {}", katanaLevel);
}

std::string LevelAssets::FunnelToUse() {
  return selectedFunnelName ? selectedFunnelName() : NimWrapper::FunnelToPlay();
}

bool LevelAssets::HasFunnel(std::string_view name) {
  LevelAssets* assets = Instance();
  if (!assets) return false;
  for (const FunnelData& f : assets->funnelData)
    if (f.funnelName == name && f.funnel) return true;
  return false;
}

// The first entry with the name decides, so the result is null when that entry holds no funnel, as
// well as when no name matches or there is no catalogue.
LevelFunnelDataAsset* LevelAssets::GetFunnel() {
  LevelAssets* assets = Instance();
  if (!assets) return nullptr;
  const std::string name = FunnelToUse();
  for (FunnelData& f : assets->funnelData)
    if (f.funnelName == name) return f.funnel.get();
  return nullptr;
}

// Without a funnel these flags read as false and the level count as 0, so callers need no null
// test.
bool LevelAssets::IsBossLevels() { return GetFunnel() && GetFunnel()->isBossLevels; }
bool LevelAssets::HasSoundAndMusic() { return GetFunnel() && GetFunnel()->hasSoundAndMusic; }
bool LevelAssets::HasExtraHaptics() { return GetFunnel() && GetFunnel()->hasExtraHaptics; }
bool LevelAssets::UseNewWeapons() { return GetFunnel() && GetFunnel()->useNewWeapons; }
bool LevelAssets::UseAimCanceling() { return GetFunnel() && GetFunnel()->useAimCanceling; }
int LevelAssets::GetAmountOfLevels() { return GetFunnel() ? GetFunnel()->GetAmountOfLevels() : 0; }

Level* LevelAssets::GetLevel(int aLevelIndex) {
  LevelFunnelDataAsset* funnel = GetFunnel();
  return funnel ? funnel->GetLevel(aLevelIndex) : nullptr;
}

std::string LevelAssets::GetLevelFile(int aLevelIndex) {
  LevelFunnelDataAsset* funnel = GetFunnel();
  return funnel ? funnel->LevelFile(aLevelIndex) : std::string();
}

Level* LevelAssets::GetLevel(std::string_view aLevelName) {
  LevelFunnelDataAsset* funnel = GetFunnel();
  return funnel ? funnel->GetLevel(aLevelName) : nullptr;
}

// The first template with the name decides; the result is null if it has no Level component.
Level* LevelAssets::GetLevelFromResources(std::string_view aName) {
  LevelAssets* assets = Instance();
  if (!assets) return nullptr;
  for (const auto& prefab : assets->levels)
    if (prefab && prefab->root() && prefab->root()->name() == aName) return LevelOf(prefab);
  return nullptr;
}

std::vector<Level*> LevelAssets::GetAllLevels() {
  LevelFunnelDataAsset* funnel = GetFunnel();
  return funnel ? funnel->LevelsObjects : std::vector<Level*>{};
}

// When several weapons unlock at the same level, the one tested first wins, so Katana comes before
// the others. Pass an index of 0 or more, since -1 marks a weapon that was not found.
BulletType LevelAssets::GetUnlockBulletAtLevel(int i) const {
  if (katanaLevel == i) return BulletType::Katana;
  if (rocketLauncherLevel == i) return BulletType::RocketLauncher;
  if (grenadeLevel == i) return BulletType::Grenade;
  if (shotgunLevel == i) return BulletType::Shell;
  return BulletType::Bullet;
}

// The nearest unlock strictly after level i, or INT_MAX when there is none. With unlocks at 3, 7,
// -1 and 12, i = 7 gives 12; the -1 is never later than a valid index.
int LevelAssets::GetWeaponUnlockLevel(int i) const {
  int best = INT_MAX;
  for (int level : {shotgunLevel, grenadeLevel, rocketLauncherLevel, katanaLevel})
    if (level > i && level < best) best = level;
  return best;
}

// The same search as GetWeaponUnlockLevel, returning the weapon instead of the level. With Shell
// at 3 and Grenade at 7, i = 3 gives Grenade; Bullet means nothing is left to unlock.
BulletType LevelAssets::GetNextUnlockBulletAtLevel(int i) const {
  int best = INT_MAX;
  BulletType weapon = BulletType::Bullet;
  const std::pair<int, BulletType> order[] = {{shotgunLevel, BulletType::Shell},
                                              {grenadeLevel, BulletType::Grenade},
                                              {rocketLauncherLevel, BulletType::RocketLauncher},
                                              {katanaLevel, BulletType::Katana}};
  for (auto [level, type] : order)
    if (level > i && level < best) {  // strict: on a tie the earlier weapon wins
      best = level;
      weapon = type;
    }
  return weapon;
}

// The latest unlock at or before level i. With unlocks at 3, 7, -1 and 12, i = 8 gives 7, and i =
// 2 gives 0 because the first weapon is still ahead.
int LevelAssets::GetPreviousWeaponUnlockLevel(int i) const {
  int p = shotgunLevel <= i ? shotgunLevel : 0;
  for (int level : {grenadeLevel, rocketLauncherLevel, katanaLevel})
    if (level > p && level <= i) p = level;
  return p;
}

}  // namespace trickshot
