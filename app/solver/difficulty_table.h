// The difficulty table of a funnel: per level, the shots allowed, the three-star count, the
// fewest shots the solver won with, the narrowest aim window of that plan and whether three stars
// can be had; as readable text and as JSON (see docs/levels.md for how to read it).
#pragma once

#include "app/solver/level_solution.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace trickshot::solver {

// One line per level under a header line.
std::string DifficultyTableText(const std::vector<LevelSolution>& levels);
// {"funnel", "jobs", "seconds", "levels": [LevelSolution...]}.
nlohmann::json DifficultyTableJson(const std::vector<LevelSolution>& levels, const std::string& funnel, int jobs,
                                   double seconds);

}  // namespace trickshot::solver
