// The names the game plays sounds and music by. Each constant equals its own name; allIds lists
// them after an empty first entry, in the order name pickers show them. The sound generator
// (tools/sounds) renders a clip for every one of them, so a name added here needs a recipe there.
#pragma once

#include <array>
#include <string_view>

namespace trickshot {

// Holds the lookup keys of sounds and music as compile-time text, so that a misspelt constant
// fails to compile instead of missing its clip at run time. A caller hands a constant to
// SoundManager, which searches its data for an entry of that name, ignoring case. Effects and
// music are kept in two sets because the manager searches two separate lists. It is the text that
// has to match, not the identifier: changing a string cuts the sound off from its clip data until
// the entry there is renamed as well.
struct SoundNames {
  static constexpr std::string_view PopupOpen = "PopupOpen";
  static constexpr std::string_view PopupClose = "PopupClose";
  static constexpr std::string_view Fail = "Fail";
  static constexpr std::string_view Success = "Success";
  static constexpr std::string_view StartLevel = "StartLevel";
  static constexpr std::string_view ButtonTap = "ButtonTap";
  static constexpr std::string_view BombExplosion = "BombExplosion";
  static constexpr std::string_view BossDead = "BossDead";
  static constexpr std::string_view BossDeadWoosh = "BossDeadWoosh";
  static constexpr std::string_view BossLaugh = "BossLaugh";
  static constexpr std::string_view BossHit = "BossHit";
  static constexpr std::string_view ButtonToggle = "ButtonToggle";
  static constexpr std::string_view DestructableHit = "DestructableHit";
  static constexpr std::string_view EnemyHit = "EnemyHit";
  static constexpr std::string_view EnemyHitVoice = "EnemyHitVoice";
  static constexpr std::string_view BloodSplat = "BloodSplat";
  static constexpr std::string_view PistolShot = "PistolShot";
  static constexpr std::string_view ShotgunShot = "ShotgunShot";
  static constexpr std::string_view RpgLaunch = "RpgLaunch";
  static constexpr std::string_view Ricochet = "Ricochet";
  static constexpr std::string_view SlowMotionImpact = "SlowMotionImpact";
  static constexpr std::string_view SlowMotionWoosh = "SlowMotionWoosh";
  static constexpr std::string_view Domino = "Domino";
  static constexpr std::string_view Aim = "Aim";
  static constexpr std::string_view DynamicSmash = "DynamicSmash";
  // Played once by AttractorController at the moment it switches on, just before the RadioNews
  // loop starts.
  static constexpr std::string_view RadioStatic = "RadioStatic";
  // Played in a loop by AttractorController, which keeps the player it gets so that it can stop
  // the loop when it switches off.
  static constexpr std::string_view RadioNews = "RadioNews";
  static constexpr std::string_view GrenadeEquip = "GrenadeEquip";
  static constexpr std::string_view GrenadeThrow = "GrenadeThrow";
  static constexpr std::string_view GrenadeExplosion = "GrenadeExplosion";
  static constexpr std::string_view GrenadeTimer = "GrenadeTimer";
  static constexpr std::string_view KatanaEquip = "KatanaEquip";
  static constexpr std::string_view KatanaSlash = "KatanaSlash";
  static constexpr std::string_view PistolEquip = "PistolEquip";
  static constexpr std::string_view RpgEquip = "RpgEquip";
  static constexpr std::string_view ShotgunReload = "ShotgunReload";
  static constexpr std::string_view RpgExplosion = "RpgExplosion";
  static constexpr std::string_view ShieldOn = "ShieldOn";
  static constexpr std::string_view ShieldOff = "ShieldOff";

  // The size counts the 39 names and the empty entry, so it must grow with each new name. Too many
  // entries do not compile, but too few do: the rest of the array is then filled with empty names.
  // Positions start at 0 for the empty entry, which puts PopupOpen at 1 and ShieldOff at 39. The
  // constants must stay above this list, since it reads their values.
  static constexpr std::array<std::string_view, 40> allIds = {
      "",           PopupOpen,    PopupClose,       Fail,          Success,         StartLevel,
      ButtonTap,    BombExplosion, BossDead,        BossDeadWoosh, BossLaugh,       BossHit,
      ButtonToggle, DestructableHit, EnemyHit,      EnemyHitVoice, BloodSplat,      PistolShot,
      ShotgunShot,  RpgLaunch,    Ricochet,         SlowMotionImpact, SlowMotionWoosh, Domino,
      Aim,          DynamicSmash, RadioStatic,      RadioNews,     GrenadeEquip,    GrenadeThrow,
      GrenadeExplosion, GrenadeTimer, KatanaEquip,  KatanaSlash,   PistolEquip,     RpgEquip,
      ShotgunReload, RpgExplosion, ShieldOn,     ShieldOff};
};

// Keys for SoundManager::PlayMusic. They are searched among the music entries only, so PlaySound
// would not find them unless an effect had the same name.
struct MusicNames {
  static constexpr std::string_view MainTrack = "MainTrack";
  static constexpr std::string_view BossTrack = "BossTrack";
  // Has the same layout as the effect list: the empty entry at 0, then the tracks.
  static constexpr std::array<std::string_view, 3> allIds = {"", MainTrack, BossTrack};
};

// The default click of the ButtonClick component; not one of SoundNames, but it has a clip too.
inline constexpr std::string_view kMenuClickSound = "MenuClick";

}  // namespace trickshot
