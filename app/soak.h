// The soak run (`--soak N`): the game wins N levels back to back in one process, each with its
// solution script (the file named after the level, "L03.txt", in the solutions folder), going on
// through the victory screen's next-level button as a player would, and loops past the funnel's
// end like the game does. It measures the process's resident memory when the first level starts
// and after the last win, so a leak per level shows as a growing figure.
#pragma once

#include "engine/platform/platform_system.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace trickshot {

class GameController;

class Soak {
 public:
  // Frames a level may take before the soak counts it as not won (40 s at 60 frames a second).
  static constexpr int64_t kFramesPerLevel = 60 * 40;

  Soak(int levels, std::filesystem::path solutions) : levels_(levels), solutions_(std::move(solutions)) {}

  // The folder of the shipped solutions: tests/src/levels/solutions of the source tree.
  static std::filesystem::path DefaultSolutions();
  // The resident memory of this process in KiB (0 where the system does not say).
  static int64_t ResidentKiB();

  // Called after every frame; false once the soak is over (every level won, or one failed).
  bool AfterFrame(engine::PlatformSystem& platform, int64_t frame);
  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  int won() const { return won_; }
  // {"levels", "won", "memoryStartKiB", "memoryAfterFirstWinKiB", "memoryEndKiB", "failure"}: the
  // memory when the first level starts, once it is won (caches filled), after the last win.
  nlohmann::json Report() const;

 private:
  // A new level was built: its script from the solutions folder.
  bool StartLevel(engine::PlatformSystem& platform, int64_t frame);
  bool Fail(std::string why);

  int levels_;
  std::filesystem::path solutions_;
  const GameController* current_ = nullptr;
  std::string levelFile_;
  int64_t levelStart_ = 0;
  bool clickedNext_ = false;
  int won_ = 0;
  int64_t memoryStartKiB_ = 0;
  int64_t memoryAfterFirstKiB_ = 0;
  int64_t memoryEndKiB_ = 0;
  std::string failure_;
};

}  // namespace trickshot
