#include "engine/anim/curve.h"
#include "engine/anim/gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

TEST(AnimationCurve, HermiteSegmentsMatchHandComputedValues) {
  // Flat tangents: the smoothstep polynomial 3s^2 - 2s^3.
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.75f), 0.84375f);

  // Span 2, out slope 2, in slope -1, at s = 0.5:
  // h00 = 0.5, h10 = 0.125, h01 = 0.5, h11 = -0.125 -> 0.125*2*2 + 0.5*1 + (-0.125)*2*(-1) = 1.25.
  AnimationCurve overshoot({Keyframe(0, 0, 0, 2), Keyframe(2, 1, -1, 0)});
  EXPECT_FLOAT_EQ(overshoot.Evaluate(1.0f), 1.25f);

  // Matching slopes reproduce a straight line exactly.
  AnimationCurve line = AnimationCurve::Linear(1, 10, 3, 20);
  EXPECT_FLOAT_EQ(line.Evaluate(2.0f), 15.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 12.5f);
}

TEST(AnimationCurve, PicksTheSegmentAroundTheTimeAndHitsKeysExactly) {
  AnimationCurve c;
  c.AddKey(Keyframe(2, 5));
  c.AddKey(Keyframe(0, 1));  // inserted out of order: kept sorted
  c.AddKey(Keyframe(1, -3));
  ASSERT_EQ(c.length(), 3);
  EXPECT_FLOAT_EQ(c.keys()[0].time, 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1), -3.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(2), 5.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.5f), -3.0f + (5.0f + 3.0f) * 0.5f);  // flat tangents: midpoint
  c.AddKey(Keyframe(1, 7));  // same time replaces
  EXPECT_EQ(c.length(), 3);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 7.0f);
}

TEST(AnimationCurve, DegenerateCurves) {
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0.0f);
  EXPECT_FLOAT_EQ(AnimationCurve::Constant(4).Evaluate(-10), 4.0f);
  EXPECT_FLOAT_EQ(AnimationCurve::Constant(4).Evaluate(10), 4.0f);
  // An infinite tangent is a step: the left key's value holds until the right key.
  float inf = std::numeric_limits<float>::infinity();
  AnimationCurve step({Keyframe(0, 2, 0, inf), Keyframe(1, 8, inf, 0)});
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 2.0f);
  EXPECT_FLOAT_EQ(step.Evaluate(1.0f), 8.0f);
  // Non-finite times give an end value rather than NaN.
  AnimationCurve line = AnimationCurve::Linear(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(line.Evaluate(inf), 1.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(-inf), 0.0f);
  EXPECT_FALSE(std::isnan(line.Evaluate(std::nanf(""))));
}

struct WrapCase {
  WrapMode mode;
  float time;
  float expected;
};

TEST(AnimationCurve, WrapModesBeyondTheKeys) {
  // A straight line 0 -> 1 over times 1..3, so the wrapped time is easy to read off.
  const WrapCase cases[] = {
      {WrapMode::Clamp, 5.0f, 1.0f},     {WrapMode::Clamp, -4.0f, 0.0f},
      {WrapMode::Loop, 3.5f, 0.25f},     {WrapMode::Loop, 6.0f, 0.5f},   {WrapMode::Loop, 0.5f, 0.75f},
      {WrapMode::PingPong, 3.5f, 0.75f}, {WrapMode::PingPong, 5.5f, 0.25f}, {WrapMode::PingPong, 0.5f, 0.25f},
  };
  for (const WrapCase& c : cases) {
    AnimationCurve curve = AnimationCurve::Linear(1, 0, 3, 1);
    curve.preWrapMode = c.mode;
    curve.postWrapMode = c.mode;
    EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << "mode " << int(c.mode) << " t " << c.time;
  }
}

TEST(Gradient, BlendsColourAndAlphaKeysSeparately) {
  Gradient g({{Color::Red(), 0}, {Color::Blue(), 1}}, {{1, 0}, {0, 0.5f}});
  Color c = g.Evaluate(0.25f);
  EXPECT_FLOAT_EQ(c.r, 0.75f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  EXPECT_FLOAT_EQ(c.b, 0.25f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
  EXPECT_FLOAT_EQ(g.Evaluate(0.75f).a, 0.0f);  // past the last alpha key
  EXPECT_EQ(g.Evaluate(-1), Color(1, 0, 0, 1));  // time clamped to 0..1
  EXPECT_EQ(g.Evaluate(2), Color(0, 0, 1, 0));
}

TEST(Gradient, FixedModeHoldsEachKeyUpToItsTime) {
  Gradient g({{Color::Red(), 0.5f}, {Color::Green(), 1}}, {{0.2f, 0.3f}, {0.9f, 1}}, GradientMode::Fixed);
  EXPECT_EQ(g.Evaluate(0.25f), Color(1, 0, 0, 0.2f));
  EXPECT_EQ(g.Evaluate(0.5f), Color(1, 0, 0, 0.9f));
  EXPECT_EQ(g.Evaluate(0.51f), Color(0, 1, 0, 0.9f));
  EXPECT_EQ(g.Evaluate(0.1f), Color(1, 0, 0, 0.2f));
}

TEST(Gradient, WithoutKeysIsOpaqueWhite) { EXPECT_EQ(Gradient().Evaluate(0.4f), Color::White()); }

}  // namespace
