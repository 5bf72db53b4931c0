// The Lerper family: a value animated from a start to a target along a curve, timed by an
// OurTimer of one second whose multiplier is the speed (so an animation lasts 1 / speed seconds).
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/math.h"
#include "src/foundation/our_timer.h"

namespace trickshot {

template <class T>
class Lerper {
 public:
  using Callback = OurTimer::Callback;

  Lerper(T sv, T tv, engine::AnimationCurve ac, float speed, Callback onDone = {}, Callback onUpdate = {})
      : startValue(sv), targetValue(tv), animationCurve(std::move(ac)) {
    timer.Init(1.0f, OurTimer::TimerSetting::Once, std::move(onDone), std::move(onUpdate));
    timer.SetMultiplier(speed);
    timer.Pause();
  }
  virtual ~Lerper() = default;

  void Restart() {
    timer.Restart();
    shouldUpdate = true;
  }
  // Advances the timer while the lerper runs; the owner calls it every frame.
  virtual void Update() {
    if (shouldUpdate) timer.Update();
  }
  // The value now: start to target by the curve at the timer's normalised time, clamped to 0..1.
  virtual T GetValue() const = 0;
  bool IsPlaying() const { return timer.IsPlaying(); }
  void SetUpdateMode(OurTimer::UpdateType aUpdateType) { timer.SetUpdateType(aUpdateType); }
  void SetStartValue(T v) { startValue = v; }
  void SetTargetValue(T v) { targetValue = v; }

  T startValue;
  T targetValue;
  engine::AnimationCurve animationCurve;
  OurTimer timer;
  bool shouldUpdate = false;

 protected:
  float Factor() const { return engine::math::Clamp01(animationCurve.Evaluate(timer.GetNormalizedTime())); }
};

class FloatLerper : public Lerper<float> {
 public:
  using Lerper::Lerper;
  float GetValue() const override { return startValue + (targetValue - startValue) * Factor(); }
};

class Vector3Lerper : public Lerper<engine::Vec3> {
 public:
  using Lerper::Lerper;
  engine::Vec3 GetValue() const override { return startValue + (targetValue - startValue) * Factor(); }
};

class QuaternionLerper : public Lerper<engine::Quat> {
 public:
  using Lerper::Lerper;
  engine::Quat GetValue() const override { return engine::math::Nlerp(startValue, targetValue, Factor()); }
};

class ColorLerper : public Lerper<engine::Color> {
 public:
  using Lerper::Lerper;
  engine::Color GetValue() const override { return engine::math::Lerp(startValue, targetValue, Factor()); }
};

}  // namespace trickshot
