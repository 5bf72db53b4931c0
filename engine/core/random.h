// The engine's seedable random source. Same seed, same sequence, on every platform (no standard
// library distributions, whose results differ between implementations).
#pragma once

#include "engine/core/math.h"

#include <cstdint>

namespace engine {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  float Value();                         // 0..1 inclusive of 0, exclusive of 1
  float Range(float min, float max);     // min..max
  int Range(int min, int maxExclusive);  // min..maxExclusive-1; min when the range is empty
  Vec2 InsideUnitCircle();
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();

 private:
  uint64_t state_[2];
};

// The process-wide source that game code uses (reseeded by the engine at start-up).
class Random {
 public:
  static void InitState(uint64_t seed);
  static float value();
  static float Range(float min, float max);
  static int Range(int min, int maxExclusive);
  static Vec2 insideUnitCircle();
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();
  static RandomSource& source();
};

}  // namespace engine
