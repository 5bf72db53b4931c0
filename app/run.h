// The app's frame loop for its three modes (windowed, headless, capture) and its run report.
#pragma once

#include "app/options.h"

#include <cstdint>

namespace engine {
class Engine;
}

namespace trickshot {

// Watches a run from outside (the benchmarks): told once the game is up, before its first
// interactive frame, and after every frame with the frame's wall time.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void Started(engine::Engine&) {}
  virtual void FrameDone(int64_t /*frame*/, engine::Engine&, double /*wallSeconds*/) {}
};

// Runs the game as the options say; returns the process exit code (0 ok, 1 failure, 2 bad input).
int Run(const AppOptions& options, RunObserver* observer = nullptr);

}  // namespace trickshot
