#include "src/foundation/fps_average.h"

#include "engine/core/time.h"

#include <numeric>

namespace trickshot {

void FPSAverage::Update() { AddFrame(engine::Time::unscaledDeltaTime()); }

void FPSAverage::AddFrame(float realSeconds) {
  if (realSeconds <= 0) return;  // a frame of no time has no rate
  fpsAvg.push_back(1.0f / realSeconds);
  if (int(fpsAvg.size()) < thresholds.averageOverFrames) return;
  averageFps = std::accumulate(fpsAvg.begin(), fpsAvg.end(), 0.0f) / float(fpsAvg.size());
  fpsAvg.clear();
  if (hasChanged) return;  // at most one switch between two focus or pause changes
  const float threshold = float(thresholds.minimumFPS);
  bool beyond = isLowFPS ? averageFps > threshold : averageFps < threshold;
  if (!beyond) {
    fpsChangeCount = 0;
    return;
  }
  ++fpsChangeCount;
  if (fpsChangeCount <= thresholds.averagesBeforeChanging) return;
  fpsChangeCount = 0;
  hasChanged = true;
  isLowFPS = !isLowFPS;
  if (isLowFPS) OnLowFPS();
  else OnHighFPS();
}

}  // namespace trickshot
