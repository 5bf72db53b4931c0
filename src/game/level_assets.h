// The level catalogue: every level template (resource folder "Levels"), the shared templates the
// game copies at run time, and the funnels — ordered level lists under names, one of which the
// A/B layer picks. The weapon-unlock levels are derived from the active funnel.
#pragma once

#include "engine/data/prefab.h"
#include "engine/render/material.h"
#include "src/foundation/asset_singleton.h"
#include "src/game/level.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trickshot {

// One funnel: the levels in play order and its feature flags.
class LevelFunnelDataAsset : public engine::DataAsset {
  TRICKSHOT_TYPE(LevelFunnelDataAsset)
 public:
  bool isBossLevels = false;
  bool hasSoundAndMusic = true;
  bool hasExtraHaptics = false;
  bool useNewWeapons = false;
  bool useAimCanceling = false;
  std::vector<std::shared_ptr<engine::Prefab>> levels;
  // The Level templates of `levels`, same order; an entry whose file did not load keeps its place
  // as null, so every later level keeps its index (and its stored stars).
  std::vector<Level*> LevelsObjects;
  // The resource path each entry of `levels` names in the file ("" when it names none).
  std::vector<std::string> levelFiles;

  // Resolves the level templates by name and counts their shots.
  void Init();
  void OnRead(const engine::Json& document) override;
  // The resource path of entry `index`, "" outside the list.
  std::string LevelFile(int index) const;
  void OnValueChanged() { Init(); }
  // Logs a warning per level that breaks the boss-funnel rule.
  void ValidateLevels() const;
  Level* GetLevel(int index) const;
  Level* GetLevel(std::string_view name) const;
  int GetAmountOfLevels() const { return int(LevelsObjects.size()); }
  void Reflect(engine::FieldVisitor& v) override;
};

class LevelAssets : public SingletonAssetCustom<LevelAssets> {
  TRICKSHOT_TYPE(LevelAssets)
 public:
  struct FunnelData {
    std::string funnelName;
    std::shared_ptr<LevelFunnelDataAsset> funnel;
    void Reflect(engine::FieldVisitor& v) {
      v.Field("funnelName", funnelName);
      v.Field("funnel", funnel);
    }
  };

  std::vector<std::shared_ptr<engine::Prefab>> levels;
  std::shared_ptr<engine::Prefab> gameController;
  std::shared_ptr<engine::Material> shapeMaterial;
  std::shared_ptr<engine::Prefab> buttonObject;
  std::shared_ptr<engine::Prefab> bulletHole;
  std::shared_ptr<engine::Prefab> healthBar;
  std::shared_ptr<engine::Prefab> gunFx;
  std::shared_ptr<engine::Prefab> shotgunFX;
  // The projectiles the player copies for the grenade and the rocket launcher.
  std::shared_ptr<engine::Prefab> grenade;
  std::shared_ptr<engine::Prefab> rocketLauncher;
  int shotgunLevel = -1;
  int grenadeLevel = -1;
  int rocketLauncherLevel = -1;
  int katanaLevel = -1;
  std::vector<int> weaponUnlockLevels;
  std::vector<FunnelData> funnelData;

  // Unlock levels reset, then OnValueChanged (runs twice at start-up with the same result).
  void Init() override;
  // Reloads the templates, initialises every funnel and derives the unlock levels.
  void OnValueChanged() override;
  // Finds the first level of the funnel using each weapon and rewrites the owned flags.
  void SetWeaponUnlockLevel();
  void Reflect(engine::FieldVisitor& v) override;

  // The name of the funnel to play: this override when set (the command line's --funnel, tests),
  // else the one the A/B test chose (NimWrapper::FunnelToPlay, "C" when none).
  static inline std::function<std::string()> selectedFunnelName;
  static std::string FunnelToUse();
  static LevelFunnelDataAsset* GetFunnel();
  // Whether the catalogue holds a funnel of that name.
  static bool HasFunnel(std::string_view name);
  static bool IsBossLevels();
  static bool HasSoundAndMusic();
  static bool HasExtraHaptics();
  static bool UseNewWeapons();
  static bool UseAimCanceling();
  static int GetAmountOfLevels();
  // Entry `aLevelIndex` of the funnel; null (with an error) outside it, without a funnel, or when
  // the entry's file did not load.
  static Level* GetLevel(int aLevelIndex);
  // The resource path of entry `aLevelIndex` of the funnel ("Levels/L03"); "" when there is none.
  static std::string GetLevelFile(int aLevelIndex);
  static Level* GetLevel(std::string_view aLevelName);
  static Level* GetLevelFromResources(std::string_view aName);
  static std::vector<Level*> GetAllLevels();

  BulletType GetUnlockBulletAtLevel(int aLevelIndex) const;
  BulletType GetNextUnlockBulletAtLevel(int aLevelIndex) const;
  int GetWeaponUnlockLevel(int aLevelIndex) const;
  int GetPreviousWeaponUnlockLevel(int aLevelIndex) const;
};

}  // namespace trickshot
