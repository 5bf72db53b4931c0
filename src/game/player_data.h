// PlayerData: every piece of progress kept between runs (levels, loops, stars, owned weapons, sound
// switches) over PlayerDataUtil, plus the in-memory state of the running level.
#pragma once

#include "engine/core/event.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace trickshot {

class PlayerData {
 public:
  enum class LevelStateEnum { Playing = 0, Won = 1, Lost = 2, IsInSlowMotion = 3 };

  // Store keys (PlayerDataUtil adds the "PlayerData:" prefix).
  static constexpr std::string_view soundEnabled = "soundEnabled";
  static constexpr std::string_view musicEnabled = "musicEnabled";
  static constexpr std::string_view vibrateEnabled = "vibrateEnabled";
  static constexpr std::string_view selectedLevelIdx = "selectedLevelIdx";
  static constexpr std::string_view starsInLevel = "starsInLevel";
  static constexpr std::string_view unlockedLevelIdx = "UnlockedLevelIdx";
  static constexpr std::string_view levelLoopsCount = "LevelLoopsCount";
  static constexpr std::string_view weaponUnlock = "Unlocked";
  static constexpr std::string_view highestLevelPlayed = "highestLevelPlayed";
  static constexpr std::string_view FTUEKey = "FTUE";
  static constexpr std::string_view NewLevelKey = "NewLevelStatus";
  // The weapon names, in the order of the bullet types.
  static constexpr std::array<std::string_view, 5> weaponNames = {"Bullet", "Shell", "Grenade", "RocketLauncher",
                                                                  "Katana"};

  static int currentTotalStars();
  static void SetCurrentTotalStars(int stars);
  static bool SoundEnabled();
  static void SetSoundEnabled(bool on);
  static bool MusicEnabled();
  static void SetMusicEnabled(bool on);
  static bool VibrateEnabled();
  static void SetVibrateEnabled(bool on);
  static int SelectedLevelIdx();
  static void SetSelectedLevelIdx(int index);
  static int UnlockedLevelIdx();
  static void SetUnlockedLevelIdx(int index);
  static int LevelLoopsCount();
  static void SetLevelLoopsCount(int loops);
  static int GetStarsInLevel(int aLevelIndex);
  static void SetStarsInLevel(int levelIndex, int starAmount);
  static bool IsWeaponUnlocked(std::string_view aWeaponName);
  static void UnlockedWeapon(std::string_view aWeaponName, bool isUnlocked = true);
  // True when all five weapons are owned; logs each weapon's flag.
  static bool IsAllWeaponsUnlocked();
  static int HighestLevelPlayed();
  // Stores the value only when it is greater than the stored one.
  static void SetHighestLevelPlayed(int level);
  static int NewLevelStatus();
  static void SetNewLevelStatus(int status);
  static int FTUE();
  static void SetFTUE(int value);

  // Brings stored progress that no funnel of `levelCount` levels can hold back into range (a
  // level index past the end or below 0, negative loops or counts, stars outside 0..3), each with
  // a warning, all saved together. Returns how many values it changed. Nothing with no levels.
  static int BringIntoRange(int levelCount);

  // The level's running number across loops: SelectedLevelIdx on the first pass, afterwards
  // SelectedLevelIdx + LevelLoopsCount x (levels in the active funnel - 5).
  static int LoopedLevelIdx();
  // How many levels the active funnel has (the level catalogue installs this).
  static inline std::function<int()> amountOfLevels = [] { return 0; };

  static LevelStateEnum LevelState() { return levelState; }
  static void SetLevelState(LevelStateEnum state);
  // Raises OnValueChanged (after shots, hits and changes the screens must show).
  static void OnValueWasChanged() { OnValueChanged(); }

  static inline engine::Event<> OnValueChanged;
  static inline int LastPlayedLoopedLevelIdx = 0;
  static inline bool hostageWasHit = false;
  static inline LevelStateEnum levelState = LevelStateEnum::Playing;
};

}  // namespace trickshot
