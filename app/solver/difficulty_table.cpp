/*
 * Lays out solved levels as a padded text table, or gathers their ToJson objects into one
 * document. Both keep the order of the list they are given, and a level with an error still gets
 * its row.
 */
#include "app/solver/difficulty_table.h"

#include <fmt/format.h>

namespace trickshot::solver {

std::string DifficultyTableText(const std::vector<LevelSolution>& levels) {
  std::string text = fmt::format("{:>3}  {:<10} {:>5} {:>11} {:>6}  {:<22} {:<22} {:>7} {:>8}\n", "#", "level", "shots",
                                 "three stars", "fewest", "narrowest window", "three stars reachable", "trials", "time");
  for (const LevelSolution& s : levels) {
    std::string fewest = s.won() ? std::to_string(s.fewestShots()) : "-";
    std::string window = "-";
    // The smallest angle and the smallest time are looked up separately, so the two figures in
    // this cell can belong to different shots.
    if (const auto degrees = s.NarrowestDegrees()) {
      window = fmt::format("{:.2f} deg", *degrees);
      if (const auto seconds = s.NarrowestSeconds()) window += fmt::format(", {:.2f} s", *seconds);
      // The == on doubles works because both sides come from the same seconds() calculation. The
      // plus marks a time that is only a lower bound.
      for (const ShotWindow& w : s.windows)
        if (w.timed && w.lateOpen && s.NarrowestSeconds() && w.seconds() == *s.NarrowestSeconds()) window += "+";
    } else if (s.won()) {
      window = "not measured";
    }
    std::string reachable = s.threeStarsReachable() ? "yes" : "no";
    // The first match wins: an error replaces the yes or no, the later cases add a note to it. A
    // verified win in 1 shot with three stars at 2 gets "(count generous)".
    if (!s.error.empty()) reachable = "error: " + s.error;
    else if (!s.won()) reachable += fmt::format(" (no win in {} shot{})", s.searchedShots, s.searchedShots == 1 ? "" : "s");
    else if (!s.verified) reachable += " (replay did not win)";
    else if (s.fewestShots() < s.threeStars) reachable += " (count generous)";
    text += fmt::format("{:>3}  {:<10} {:>5} {:>11} {:>6}  {:<22} {:<22} {:>7} {:>6.1f} s\n", s.index + 1, s.level,
                        s.shotsAllowed, s.threeStars, fewest, window, reachable, s.trials, s.seconds);
  }
  return text;
}

nlohmann::json DifficultyTableJson(const std::vector<LevelSolution>& levels, const std::string& funnel, int jobs,
                                   double seconds) {
  nlohmann::json rows = nlohmann::json::array();
  for (const LevelSolution& s : levels) rows.push_back(ToJson(s));
  return {{"funnel", funnel}, {"jobs", jobs}, {"seconds", seconds}, {"levels", rows}};
}

}  // namespace trickshot::solver
