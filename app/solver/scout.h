// The scout of a shot: plays a plan's earlier shots into a level host, waits until the next shot
// may be fired, and lists the aims worth trying then (AimScan). Where the level does not change
// while the player waits, the next shot goes when everything has come to rest and one list does;
// where something walks or moves, firing time matters too, and the scout lists the aims at a row
// of firing times over the level's route cycle.
#pragma once

#include "app/solver/aim_scan.h"
#include "app/solver/shot_plan.h"
#include "src/player/bullet_type.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace trickshot::solver {

class LevelHost;

struct ScoutSettings {
  AimScanSettings aims;
  int64_t timeStepFrames = 12;      // firing times tried 0.2 s apart where time matters
  float horizonSeconds = 8;         // at most this long after the first possible moment
  float restHorizonSeconds = 3;     // where only bodies still move, this long
  int64_t waitLimitFrames = 60 * 30;  // the next shot must be possible within this
};

struct ScoutResult {
  struct Slot {
    int64_t frame = 0;  // the aim's frame
    std::vector<AimCandidate> aims;
  };
  bool ok = false;          // false: the level was decided or stuck before the next shot
  std::string why;
  BulletType weapon = BulletType::Bullet;
  int shotsLeft = 0;
  bool timeMatters = false;
  std::string fingerprint;  // the level's state when the next shot may go
  std::vector<Slot> slots;
};

nlohmann::json ToJson(const ScoutResult& r);
ScoutResult ScoutResultFromJson(const nlohmann::json& j);

// Plays `plan` into the freshly opened host and scouts its next shot.
ScoutResult Scout(LevelHost& host, const std::vector<Shot>& plan, const ScoutSettings& settings);

// The frames over which a level's routes repeat (the longest route's cycle), 0 without routes.
int64_t RouteCycleFrames(const LevelHost& host);

}  // namespace trickshot::solver
