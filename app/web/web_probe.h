// What the page tells its tests and the loading screen about the running game: the screens
// shown, the level and its state, the saved progress, the frame rate, and where given interface
// elements are drawn. The page calls the exported functions below (web_probe.cpp); they only
// read, so a probe never changes what the player sees.
#pragma once

#include "engine/core/engine.h"

#include <string>

namespace trickshot::web {

// Frame counts and times the probe reports, kept by the frame callback.
class FrameProbe {
 public:
  // Called after every frame, with the frame's start on the page clock (milliseconds).
  void AfterFrame(engine::Engine& engine, double startMs);

  int64_t frames() const { return frames_; }
  // Page-clock time of the first frame drawn (ms), or -1 before it.
  double firstFrameMs() const { return firstFrameMs_; }
  // Frames per second of the page clock over the last full second (0 before one has passed).
  double framesPerSecond() const { return fps_; }
  // The game's own work per frame over that second, in milliseconds (the GPU's is not in it).
  double workMsPerFrame() const { return workMs_; }
  // How the level first ended ("Won", "Lost" or empty) and on which frame.
  const std::string& firstEnd() const { return firstEnd_; }
  int64_t firstEndFrame() const { return firstEndFrame_; }

 private:
  int64_t frames_ = 0;
  double firstFrameMs_ = -1;
  double secondStartMs_ = -1;
  int64_t secondStartFrame_ = 0;
  double fps_ = 0;
  double workSumMs_ = 0;
  double workMs_ = 0;
  std::string firstEnd_;
  int64_t firstEndFrame_ = 0;
};

// The running game's probe (null before the game has started).
FrameProbe* CurrentProbe();

}  // namespace trickshot::web
