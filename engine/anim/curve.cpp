/*
 * Evaluates keyframed curves by cubic Hermite interpolation between the two keys around a time.
 * Evaluate and AddKey use binary search, so keys must stay sorted by time: construction and
 * loading sort them, and AddKey inserts in order. Times beyond the keys are first mapped into
 * range by the wrap mode of that side.
 */
#include "engine/anim/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Keyframe::Reflect(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("value", value);
  v.Field("inTangent", inTangent);
  v.Field("outTangent", outTangent);
  v.Field("inWeight", inWeight);
  v.Field("outWeight", outWeight);
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortKeys(); }

// Both inner tangents equal the slope, which makes the cubic a straight line: from (0, 0) to (2,
// 6) the slope is 3 and time 1 gives 3. Equal times get slope 0 to avoid dividing by zero.
AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({Keyframe(t0, v0, 0, slope), Keyframe(t1, v1, slope, 0)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({Keyframe(t0, v0, 0, 0), Keyframe(t1, v1, 0, 0)});
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({Keyframe(0, value)}); }

// Stable, so keys with equal times keep their order; exactly at that time Evaluate returns the
// value of the last of them.
void AnimationCurve::SortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::AddKey(const Keyframe& key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) {
    *it = key;
  } else {
    it = keys_.insert(it, key);
  }
  return int(it - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
  if (index >= 0 && index < int(keys_.size())) keys_.erase(keys_.begin() + index);
}

float EvaluateHermiteSegment(const Keyframe& a, const Keyframe& b, float time) {
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  // An infinite tangent makes a step that holds a's value until b; the formula below would give
  // infinity or NaN.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  float s = (time - a.time) / span;
  float s2 = s * s;
  float s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, so span rescales them.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

namespace {
// Maps a time outside [first, last] into it by the wrap mode.
float WrapTime(float time, float first, float last, WrapMode mode) {
  float span = last - first;
  if (span <= 0) return first;
  switch (mode) {
    case WrapMode::Clamp: return std::clamp(time, first, last);
    case WrapMode::Loop: {
      // fmod keeps the sign of its input, hence the correction: with keys from 0 to 2, time -0.5
      // becomes 1.5.
      float local = std::fmod(time - first, span);
      if (local < 0) local += span;
      return first + local;
    }
    case WrapMode::PingPong: {
      float local = std::fmod(time - first, 2 * span);
      if (local < 0) local += 2 * span;
      // With keys from 0 to 2, time 3 is on the way back and maps to 4 - 3 = 1.
      return first + (local <= span ? local : 2 * span - local);
    }
  }
  return std::clamp(time, first, last);
}
}  // namespace

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1 || !std::isfinite(time)) {
    // Negative infinity gives the first value; positive infinity and NaN, which fails the
    // comparison, give the last.
    if (!std::isfinite(time)) return time < 0 ? keys_.front().value : keys_.back().value;
    return keys_.front().value;
  }
  float first = keys_.front().time;
  float last = keys_.back().time;
  if (time < first) time = WrapTime(time, first, last, preWrapMode);
  else if (time > last) time = WrapTime(time, first, last, postWrapMode);
  // The segment whose right key is the first key after `time`.
  auto right = std::upper_bound(keys_.begin(), keys_.end(), time,
                                [](float t, const Keyframe& k) { return t < k.time; });
  if (right == keys_.begin()) return keys_.front().value;
  if (right == keys_.end()) return keys_.back().value;
  return EvaluateHermiteSegment(*(right - 1), *right, time);
}

void AnimationCurve::Reflect(FieldVisitor& v) {
  v.Field("keys", keys_);
  v.Field("preWrapMode", preWrapMode);
  v.Field("postWrapMode", postWrapMode);
  if (v.IsLoading()) SortKeys();
}

}  // namespace engine
