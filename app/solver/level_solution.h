// What the solver found for one level: the fewest shots that win, the plan that wins with them,
// and how much each of its shots may be off and still win.
#pragma once

#include "app/solver/shot_plan.h"
#include "src/player/bullet_type.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace trickshot::solver {

// The aims around a shot of a plan that still win, the other shots unchanged.
struct ShotWindow {
  float yawFrom = 0, yawTo = 0;         // degrees
  bool timed = false;                    // firing time matters for this shot
  int64_t frameFrom = 0, frameTo = 0;    // the aim frames that win (inclusive), when timed
  bool lateOpen = false;                 // it still won at the latest frame tried: frameTo is a floor
  bool thrown = false;                   // the drag distance matters for this shot
  float distanceFrom = 0, distanceTo = 0;

  float degrees() const { return yawTo - yawFrom; }
  double seconds() const;  // frames to seconds, both ends included
};

struct LevelSolution {
  int index = 0;                     // in the funnel
  std::string level;                 // the level's name
  int shotsAllowed = 0;
  int threeStars = 0;
  std::vector<BulletType> weapons;   // the level's shot list
  int searchedShots = 0;             // plans of up to this many shots were searched
  std::vector<Shot> shots;           // the winning plan, empty when none was found
  std::vector<BulletType> shotWeapons;
  std::vector<ShotWindow> windows;   // one per shot when measured
  bool verified = false;             // the plan, replayed from the start, won with as many shots
  int64_t trials = 0;                // simulated trials
  int64_t failedTrials = 0;          // trials whose process died
  double seconds = 0;
  std::string error;                 // the level could not be solved at all

  bool won() const { return !shots.empty(); }
  int fewestShots() const { return int(shots.size()); }
  // Three stars need at most the three-star count of shots.
  bool threeStarsReachable() const { return won() && fewestShots() <= threeStars; }
  // The narrowest yaw window of the plan's shots (none when not measured).
  std::optional<float> NarrowestDegrees() const;
  std::optional<double> NarrowestSeconds() const;
  std::string Script() const;  // the plan as a --script file, with a comment per shot
};

nlohmann::json ToJson(const LevelSolution& s);
LevelSolution LevelSolutionFromJson(const nlohmann::json& j);

}  // namespace trickshot::solver
