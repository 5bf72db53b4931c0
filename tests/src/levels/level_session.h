// A shipped level played headless through the game's own loop: the game manager loads level N of
// the funnel from the shipped catalogue, the level controller runs it, and a solution (an input
// script, the same files the app plays with --script) drives the pointer exactly as in the app:
// its aims become presses and drags through the game's aim mapper, its fires releases, and the
// player fires every weapon itself.
#pragma once

#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/scripted_input.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/objects/base_object.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace trickshot::levels {

// What a run came to.
struct Outcome {
  PlayerData::LevelStateEnum state = PlayerData::LevelStateEnum::Playing;
  int stars = 0;            // the controller's count when won, else 0
  int storedStars = 0;      // the stars stored for the level in the progress store
  int shotsFired = 0;
  int targetsLeft = 0;
  bool hostageHit = false;
  int64_t frames = 0;       // frames run in all
  int64_t decidedFrame = -1;  // frame at which the level left Playing (won, lost or slow motion)
  std::vector<std::string> refusedFires;  // fires the player would not have taken, with why
  std::string fingerprint;  // state, counts and every character's pose when the level was decided

  std::string Describe() const;
};

class LevelSession {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60;  // the app's fixed frame time

  explicit LevelSession(const std::string& tag);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  // Loads and starts level `index` of the active funnel (of `funnel` when one is named); false when
  // it cannot be built.
  bool Start(int index, const std::string& funnel = {});

  // Plays the script through the input path, then runs until the level is decided and the stars
  // are stored, or `frameLimit` frames have passed in all.
  Outcome Play(const engine::InputScript& script, int64_t frameLimit = 60 * 40);
  // Fires every shot of the level along the player's authored facing, each once the weapon's
  // delays allow it, then runs as Play does.
  Outcome PlayStraightAhead(int64_t frameLimit = 60 * 40);
  // The script PlayStraightAhead plays, as text.
  std::string StraightAheadScriptText() const;

  GameManager* manager() const { return manager_; }
  GameController* controller() const;
  BaseObject* player() const;
  // The player's authored yaw (projectile convention: 0 = +Z, 90 = +X).
  float PlayerYaw() const { return playerYaw_; }

 private:
  void Frame();
  // Why a fire of the script spent no shot.
  std::string WhyRefused() const;
  bool Decided() const;
  void RecordDecision();
  Outcome Finish(int64_t frameLimit);

  std::filesystem::path data_;
  engine::Engine engine_;
  std::unique_ptr<engine::AssetStore> store_;
  engine::PlatformSystem* platform_ = nullptr;
  GameManager* manager_ = nullptr;
  int levelIndex_ = 0;
  float playerYaw_ = 0;
  Outcome outcome_;
};

// The solution script of a shipped level file ("L01" -> tests/src/levels/solutions/L01.txt).
std::filesystem::path SolutionFile(const std::string& levelName);


}  // namespace trickshot::levels
