// LevelHost: one level of a funnel played headless exactly as `trickshot --headless --level N
// --script FILE` plays it: the same systems in the same order, the same fixed frame time, the
// scripted pointer input through the game's aim mapper, progress kept in memory only. The solver
// builds one per level and forks its worker processes from it, so every trial starts from the same
// freshly loaded level without loading it again.
#pragma once

#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/platform/platform_system.h"
#include "src/game/player_data.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trickshot {
class BaseObject;
class GameController;
class PlayerController;
}  // namespace trickshot

namespace trickshot::solver {

class LevelHost {
 public:
  static constexpr int kFrameRate = 60;  // the app's default, and the frame time of its scripted runs

  struct Setup {
    std::string funnel;                               // empty: the default funnel
    int level = 0;                                    // index in the funnel
    std::vector<std::filesystem::path> assetRoots;    // searched before the shipped assets
  };

  LevelHost() = default;
  LevelHost(const LevelHost&) = delete;
  LevelHost& operator=(const LevelHost&) = delete;

  // Builds the engine and starts the level, ready for its first frame. False with the reason in
  // `error` when the level cannot be started (no such funnel entry, a broken file).
  bool Open(const Setup& setup, std::string& error);

  // Runs one frame of the app's loop.
  void RunFrame();
  // Frames run so far: the frame number a script command "at Nf" waits for next.
  int64_t frame() const { return frame_; }
  // Replaces the scripted input with `scriptText` (the --script format), from the next frame on.
  // False with the parse error in `error`.
  bool Play(const std::string& scriptText, std::string& error);
  bool ScriptFinished() const;

  GameController* controller() const;
  PlayerController* player() const;
  PlayerData::LevelStateEnum state() const { return PlayerData::LevelState(); }
  bool Decided() const;  // won or lost
  // Every target is down and nothing is left that could still lose the level before the win
  // sequence ends: no character stands (none can touch the player or be a hit hostage) and no
  // shot is in flight (none can hit the player).
  bool WinCertain() const;
  int ShotsLeft() const;
  int ShotsFired() const;
  int TargetsLeft() const;

  // Whether an aim pressed on the next frame would be taken: the level plays, the player may
  // shoot and the delay since the last shot has passed, a shot is left.
  bool CanAimNow() const;
  // Nothing of the shots in flight, every body the level watches slower than the level's own
  // loss check asks (spin aside).
  bool AtRest() const;
  // Whether what happens next depends on when the player fires: a character walks a route, or a
  // body is still moving.
  bool TimeMatters() const;

  // What the shots have done so far, for telling outcomes apart: each character down or up (with
  // a boss's health), and every other movable prop that has left its place, by where it is now.
  std::string Fingerprint() const;

  // The level's props (the level copy's BaseObjects), its name, shots and three-star count.
  std::vector<BaseObject*> Props() const;
  std::string LevelName() const;
  int FunnelSize() const;

 private:
  engine::Engine engine_;
  std::unique_ptr<engine::AssetStore> assets_;
  engine::PlatformSystem* platform_ = nullptr;
  int64_t frame_ = 0;
  std::map<const BaseObject*, engine::Vec3> startPositions_;
};

}  // namespace trickshot::solver
