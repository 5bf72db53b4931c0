// SolverClient: the level solver (`trickshot --solve`) run on the level being edited, so a
// designer sees the fewest shots that win it and how wide each shot's aim window is. The edited
// level is written into a temporary asset folder under its own resource path, which the solver
// reads before the shipped assets, and the solver runs as a child process (it forks workers of
// its own and must not share the editor's process); the editor polls it and keeps running.
#pragma once

#include "app/editor/level_document.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trickshot::editor {

struct SolveResult {
  std::string error;               // why there is no answer (the solver could not run, no win found)
  std::optional<int> fewestShots;  // the fewest shots that win
  int threeStars = 0;
  struct Shot {
    std::string weapon;
    float yaw = 0;
    float yawFrom = 0, yawTo = 0;  // the aims that still win, degrees
    bool timed = false;            // firing time matters
    double seconds = 0;            // the time window, when timed
  };
  std::vector<Shot> shots;
  std::string output;  // what the solver printed (its table, or its complaint)
};

class SolverClient {
 public:
  virtual ~SolverClient() = default;
  // Starts solving `levelText` in `place`; false with the reason when it cannot start.
  virtual bool Start(const std::string& levelText, const LevelPlace& place, std::string& error) = 0;
  virtual bool Running() const = 0;
  // The result of the last run, once it has finished (then until the next Start).
  virtual std::optional<SolveResult> Result() const = 0;
};

// The command line of a solve of level `index` of `funnel`, reading `assetRoot` first, writing its
// report and solution scripts into `work`.
std::vector<std::string> SolverCommand(const std::filesystem::path& executable, const std::filesystem::path& assetRoot,
                                       const std::string& funnel, int index, const std::filesystem::path& work);
// The result in the solver's report (the JSON its --report writes; the first level counts).
SolveResult ParseSolveReport(const std::string& reportText);

// A client that runs `executable --solve ...` as a child process.
std::unique_ptr<SolverClient> MakeProcessSolver(std::filesystem::path executable);

}  // namespace trickshot::editor
