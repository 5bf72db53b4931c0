/*
 * Keeps progress in the PlayerDataUtil store: each getter reads its key afresh with a default for
 * a value not yet stored, and nothing is cached here. Setters come in two sorts: those built on
 * the two notifying helpers raise OnValueChanged after the write, while the others only write, so
 * their callers raise it themselves if a screen must react. The level state is the exception,
 * living in memory only. BringIntoRange repairs stored numbers against the size of a funnel, and
 * LoopedLevelIdx derives its number from two stored values and the installed level count.
 */
#include "src/game/player_data.h"

#include "engine/core/log.h"
#include "src/game/player_data_util.h"

#include <algorithm>
#include <climits>

namespace trickshot {

namespace {
// The write comes first, so a listener that reads the value back gets the new one. The event is
// raised even when the value is the same as before.
void SetIntAndNotify(std::string_view key, int value) {
  PlayerDataUtil::SetInt(key, value);
  PlayerData::OnValueWasChanged();
}
void SetBoolAndNotify(std::string_view key, bool value) {
  PlayerDataUtil::SetBool(key, value);
  PlayerData::OnValueWasChanged();
}
// The 0-based index follows the name, so index 3 gives "starsInLevel3". Changing either key format
// would orphan progress already stored.
std::string StarsKey(int levelIndex) { return std::string(PlayerData::starsInLevel) + std::to_string(levelIndex); }
// Here the name comes first: "Shell" gives "ShellUnlocked".
std::string WeaponKey(std::string_view weapon) { return std::string(weapon) + std::string(PlayerData::weaponUnlock); }
}  // namespace

int PlayerData::currentTotalStars() { return PlayerDataUtil::GetInt("currentTotalStars", 0); }
void PlayerData::SetCurrentTotalStars(int stars) { PlayerDataUtil::SetInt("currentTotalStars", stars); }
bool PlayerData::SoundEnabled() { return PlayerDataUtil::GetBool(soundEnabled, true); }
void PlayerData::SetSoundEnabled(bool on) { SetBoolAndNotify(soundEnabled, on); }
bool PlayerData::MusicEnabled() { return PlayerDataUtil::GetBool(musicEnabled, true); }
void PlayerData::SetMusicEnabled(bool on) { SetBoolAndNotify(musicEnabled, on); }
bool PlayerData::VibrateEnabled() { return PlayerDataUtil::GetBool(vibrateEnabled, true); }
void PlayerData::SetVibrateEnabled(bool on) { SetBoolAndNotify(vibrateEnabled, on); }
int PlayerData::SelectedLevelIdx() { return PlayerDataUtil::GetInt(selectedLevelIdx, 0); }
void PlayerData::SetSelectedLevelIdx(int index) { SetIntAndNotify(selectedLevelIdx, index); }
int PlayerData::UnlockedLevelIdx() { return PlayerDataUtil::GetInt(unlockedLevelIdx, 0); }
void PlayerData::SetUnlockedLevelIdx(int index) { SetIntAndNotify(unlockedLevelIdx, index); }
int PlayerData::LevelLoopsCount() { return PlayerDataUtil::GetInt(levelLoopsCount, 0); }
void PlayerData::SetLevelLoopsCount(int loops) { SetIntAndNotify(levelLoopsCount, loops); }
int PlayerData::GetStarsInLevel(int aLevelIndex) { return PlayerDataUtil::GetInt(StarsKey(aLevelIndex), 0); }
void PlayerData::SetStarsInLevel(int levelIndex, int starAmount) { SetIntAndNotify(StarsKey(levelIndex), starAmount); }
bool PlayerData::IsWeaponUnlocked(std::string_view aWeaponName) {
  return PlayerDataUtil::GetBool(WeaponKey(aWeaponName), false);
}
// Raises no event, unlike the level and switch setters.
void PlayerData::UnlockedWeapon(std::string_view aWeaponName, bool isUnlocked) {
  PlayerDataUtil::SetBool(WeaponKey(aWeaponName), isUnlocked);
}
bool PlayerData::IsAllWeaponsUnlocked() {
  bool all = true;
  for (std::string_view weapon : weaponNames) {
    bool owned = IsWeaponUnlocked(weapon);
    // Asked every time the victory bar draws: a trace line, not a warning.
    engine::Log::Detail("{} is Unlocked: {}", weapon, owned ? "True" : "False");
    // No early exit on a missing weapon, so the log shows the flag of all of them.
    all = all && owned;
  }
  return all;
}
int PlayerData::HighestLevelPlayed() { return PlayerDataUtil::GetInt(highestLevelPlayed, 0); }
void PlayerData::SetHighestLevelPlayed(int level) {
  // An equal or lower level writes nothing, so replaying an early level keeps the record.
  if (level > HighestLevelPlayed()) PlayerDataUtil::SetInt(highestLevelPlayed, level);
}
int PlayerData::NewLevelStatus() { return PlayerDataUtil::GetInt(NewLevelKey, 0); }
void PlayerData::SetNewLevelStatus(int status) { PlayerDataUtil::SetInt(NewLevelKey, status); }
int PlayerData::FTUE() { return PlayerDataUtil::GetInt(FTUEKey, 0); }
void PlayerData::SetFTUE(int value) { PlayerDataUtil::SetInt(FTUEKey, value); }

int PlayerData::BringIntoRange(int levelCount) {
  if (levelCount <= 0) return 0;
  // Held until the function returns, so it spans every write below.
  auto together = PlayerDataUtil::SaveTogether();
  int changed = 0;
  // Each default lies within its range, so a key never stored passes the check and is not written.
  auto bring = [&](std::string_view key, int lo, int hi, int defaultValue) {
    const int stored = PlayerDataUtil::GetInt(key, defaultValue);
    if (stored >= lo && stored <= hi) return;
    const int fixed = std::clamp(stored, lo, hi);
    engine::Log::Warning("Progress: stored {} {} is outside {}..{}; it is now {}", key, stored, lo, hi, fixed);
    PlayerDataUtil::SetInt(key, fixed);
    ++changed;
  };
  const int last = levelCount - 1;
  // With 12 levels last is 11, so a stored 14 becomes 11 and a stored -2 becomes 0.
  bring(selectedLevelIdx, 0, last, 0);
  bring(unlockedLevelIdx, 0, last, 0);
  bring(levelLoopsCount, 0, INT_MAX, 0);
  bring(highestLevelPlayed, 0, INT_MAX, 0);
  bring("currentTotalStars", 0, 15, 0);  // one chapter of five levels
  for (int i = 0; i < levelCount; ++i) bring(StarsKey(i), 0, 3, 0);
  // The writes above bypass the notifying setters, so listeners hear one event for the whole
  // repair, and none when nothing changed.
  if (changed) OnValueWasChanged();
  return changed;
}

int PlayerData::LoopedLevelIdx() {
  int selected = SelectedLevelIdx();
  int loops = LevelLoopsCount();
  if (loops <= 0) return selected;
  int levels = amountOfLevels ? amountOfLevels() : 0;
  // With 20 levels, selected 7 and 2 loops this gives 7 + 2 x 15 = 37.
  return selected + loops * (levels - 5);
}

void PlayerData::SetLevelState(LevelStateEnum state) {
  levelState = state;
  OnValueWasChanged();
}

}  // namespace trickshot
