// FrameTimer: measures how long frames take, for the frame-rate monitor (which switches shadows
// off when frames get slow) and for run reports. Times are real seconds of work per frame.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class FrameTimer {
 public:
  // How many recent frames the averages cover.
  static constexpr int kWindow = 60;

  // Records one frame's duration in seconds.
  void AddFrame(double seconds);
  int64_t frames() const { return frames_; }
  double lastMs() const { return lastMs_; }
  // Average over the recent window; 0 before the first frame.
  double averageMs() const;
  // Frames per second the recent average amounts to; 0 before the first frame.
  double averageFps() const;
  // Over the whole run.
  double totalAverageMs() const { return frames_ ? totalMs_ / double(frames_) : 0; }
  double maxMs() const { return maxMs_; }
  // Frames over the whole run slower than the 60 and the 30 frames-per-second budgets.
  int64_t framesOver16ms() const { return over16_; }
  int64_t framesOver33ms() const { return over33_; }

 private:
  std::array<double, kWindow> recent_{};
  int64_t frames_ = 0;
  double lastMs_ = 0, totalMs_ = 0, maxMs_ = 0;
  // Counts over the usual budgets (60 and 30 frames per second).
  int64_t over16_ = 0, over33_ = 0;
};

}  // namespace engine
