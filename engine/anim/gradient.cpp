/*
 * Evaluates colour keys and alpha keys as two independent tracks and joins the results into one
 * Color. The constructor, SetKeys and a loading Reflect all end in SortKeys, because evaluation
 * finds its keys by binary search and needs ascending times.
 */
#include "engine/anim/gradient.h"

#include <algorithm>

namespace engine {

void GradientColorKey::Reflect(FieldVisitor& v) {
  v.Field("color", color);
  v.Field("time", time);
}

void GradientAlphaKey::Reflect(FieldVisitor& v) {
  v.Field("alpha", alpha);
  v.Field("time", time);
}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode gradientMode)
    : mode(gradientMode), colorKeys_(std::move(colorKeys)), alphaKeys_(std::move(alphaKeys)) {
  SortKeys();
}

Gradient Gradient::TwoColor(const Color& from, const Color& to) {
  // Each colour's alpha goes into its own key, since Evaluate drops the alpha of the colour keys.
  return Gradient({{from, 0}, {to, 1}}, {{from.a, 0}, {to.a, 1}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
  SortKeys();
}

void Gradient::SortKeys() {
  // A stable sort keeps keys with equal times in the order given. Two keys at 0.5 therefore make a
  // hard step: values before it blend towards the first, values after it start from the last.
  std::stable_sort(colorKeys_.begin(), colorKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(alphaKeys_.begin(), alphaKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

namespace {
// Evaluates sorted keys (each with .time) at t; `value` reads a key, `mix` blends two values.
template <class Key, class Value, class Read, class Mix>
Value EvaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, Value fallback, Read value, Mix mix) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return value(keys.front());
  if (t >= keys.back().time) return value(keys.back());
  // The end checks above leave t strictly between the first and last times, so the search finds
  // neither the first key nor the end, and right - 1 is valid.
  auto right = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float x) { return k.time < x; });
  const Key& b = *right;
  if (mode == GradientMode::Fixed || b.time == t) return value(b);
  const Key& a = *(right - 1);
  // With keys at 0 and 0.5, t = 0.3 gives s = 0.6. Times differ here, because a.time < t < b.time.
  float s = (t - a.time) / (b.time - a.time);
  return mix(value(a), value(b), s);
}
}  // namespace

Color Gradient::Evaluate(float time) const {
  float t = std::clamp(time, 0.0f, 1.0f);
  // std::clamp lets NaN through, and NaN would fail each comparison in EvaluateKeys and make it
  // read before the first key.
  if (!(t == t)) t = 0;  // NaN
  Color rgb = EvaluateKeys(colorKeys_, t, mode, Color::White(), [](const GradientColorKey& k) { return k.color; },
                           [](const Color& a, const Color& b, float s) { return math::Lerp(a, b, s); });
  float alpha = EvaluateKeys(alphaKeys_, t, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
                             [](float a, float b, float s) { return a + (b - a) * s; });
  return Color(rgb.r, rgb.g, rgb.b, alpha);
}

void Gradient::Reflect(FieldVisitor& v) {
  v.Field("colorKeys", colorKeys_);
  v.Field("alphaKeys", alphaKeys_);
  v.Field("mode", mode);
  if (v.IsLoading()) SortKeys();
}

}  // namespace engine
