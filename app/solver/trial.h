// A trial: shots played into a level that stands where a plan's earlier shots left it, run
// until the level is decided, or until it is undecided with nothing left moving. Trials run in
// forked copies of a level host, so they leave the host as it was.
#pragma once

#include "app/solver/shot_plan.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace trickshot::solver {

class LevelHost;

struct TrialResult {
  enum class Verdict {
    Won,      // every target down, and the win sure (LevelHost::WinCertain)
    Lost,     // a hostage hit, the player touched or shot, or the shots spent
    Open,     // shots left and targets standing, nothing moving any more
    Refused,  // a shot of the plan was not taken (the player could not fire then)
    Failed,   // the trial's process died or the plan could not be played
  };
  Verdict verdict = Verdict::Failed;
  int shotsFired = 0;      // in all, earlier shots included
  int targetsLeft = 0;
  int64_t endFrame = 0;    // the frame it was decided, or came to rest
  std::string fingerprint;  // what the shots did (LevelHost::Fingerprint)
  std::string error;

  bool won() const { return verdict == Verdict::Won; }
};

const char* VerdictName(TrialResult::Verdict v);
nlohmann::json ToJson(const TrialResult& r);
TrialResult TrialResultFromJson(const nlohmann::json& j);

struct TrialLimits {
  int restFrames = 10;                // frames at rest before an undecided level counts as open
  int64_t framesAfterLastShot = 600;  // an undecided level is left open this long after the last shot
};

// Plays `shots` (their frames at or after the host's) into the host and runs it to the end of the
// trial. `shotsBefore` is how many shots the host has fired already.
TrialResult PlayTrial(LevelHost& host, const std::vector<Shot>& shots, int shotsBefore, const TrialLimits& limits);

}  // namespace trickshot::solver
