// FPSAverage: watches the real frame rate and raises OnLowFPS / OnHighFPS when the average stays
// on the other side of the threshold for several averages in a row (the game switches shadows).
#pragma once

#include "engine/core/event.h"
#include "src/foundation/singleton.h"

#include <vector>

namespace trickshot {

class FPSAverage : public SingletonCreate<FPSAverage> {
  TRICKSHOT_TYPE(FPSAverage)
 public:
  // The tunables of the switch (the game settings' camera-focus record holds the authored values).
  struct Thresholds {
    int averageOverFrames = 30;      // frames per average
    int minimumFPS = 45;             // frames per second
    int averagesBeforeChanging = 5;  // consecutive averages beyond the threshold, minus one
  };

  void Init() override {}
  void Update() override;
  void OnApplicationFocus(bool) override { hasChanged = false; }
  void OnApplicationPause(bool) override { hasChanged = false; }
  // Feeds one frame of `realSeconds` (Update does this with the real frame time).
  void AddFrame(float realSeconds);

  std::vector<float> fpsAvg;
  float averageFps = 0;
  bool isLowFPS = false;
  bool hasChanged = false;
  int fpsChangeCount = 0;
  Thresholds thresholds;

  static inline engine::Event<> OnLowFPS;
  static inline engine::Event<> OnHighFPS;
};

}  // namespace trickshot
