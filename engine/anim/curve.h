// Keyed animation curves: a value over time, made of keys with in and out tangents, evaluated as
// cubic Hermite segments between neighbouring keys. Outside the keyed range the wrap modes apply.
#pragma once

#include "engine/core/reflect.h"

#include <vector>

namespace engine {

// What a curve does before its first key or after its last.
enum class WrapMode {
  Clamp,     // hold the first or last key's value
  Loop,      // repeat the keyed range
  PingPong,  // repeat the keyed range forwards, then backwards
};

// One key: a value at a time and the slopes (value per second) on each side of it.
// An infinite tangent makes the segment on that side a step (it holds the left key's value).
// Weights are stored for data round-trips but not used: every segment is a plain Hermite cubic.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  float inWeight = 1.0f / 3.0f;
  float outWeight = 1.0f / 3.0f;

  Keyframe() = default;
  Keyframe(float t, float v, float inSlope = 0, float outSlope = 0)
      : time(t), value(v), inTangent(inSlope), outTangent(outSlope) {}
  void Reflect(FieldVisitor& v);
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // An ease in and out from (t0, v0) to (t1, v1): flat tangents at both ends.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  // A curve that is `value` everywhere.
  static AnimationCurve Constant(float value);

  // The value at `time`; 0 for a curve without keys.
  float Evaluate(float time) const;

  // Inserts a key in time order (a key at the same time is replaced); returns its index.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  void RemoveKey(int index);
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return int(keys_.size()); }
  // Time of the first and last key (0 without keys).
  float firstTime() const { return keys_.empty() ? 0 : keys_.front().time; }
  float lastTime() const { return keys_.empty() ? 0 : keys_.back().time; }

  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  void Reflect(FieldVisitor& v);

 private:
  void SortKeys();
  std::vector<Keyframe> keys_;
};

// Hermite value between two keys at `time` (which lies in [a.time, b.time]).
float EvaluateHermiteSegment(const Keyframe& a, const Keyframe& b, float time);

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::WrapMode, "Clamp", "Loop", "PingPong")
