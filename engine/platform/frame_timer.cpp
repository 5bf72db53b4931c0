/*
 * Keeps the latest frame times in a ring for the averages, beside totals for the whole run.
 */
#include "engine/platform/frame_timer.h"

#include <algorithm>

namespace engine {

void FrameTimer::AddFrame(double seconds) {
  const double ms = std::max(0.0, seconds * 1000.0);
  // The 61st frame lands in slot 0 again, replacing the oldest time.
  recent_[size_t(frames_ % kWindow)] = ms;
  ++frames_;
  lastMs_ = ms;
  totalMs_ += ms;
  maxMs_ = std::max(maxMs_, ms);
  if (ms > 1000.0 / 60.0) ++over16_;
  if (ms > 1000.0 / 30.0) ++over33_;
}

double FrameTimer::averageMs() const {
  // Until the ring is full, only the slots already written count.
  const int64_t n = std::min<int64_t>(frames_, kWindow);
  if (n == 0) return 0;
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += recent_[size_t(i)];
  return sum / double(n);
}

double FrameTimer::averageFps() const {
  const double ms = averageMs();
  return ms > 0 ? 1000.0 / ms : 0;
}

}  // namespace engine
