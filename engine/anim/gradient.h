// Colour gradients: colour keys (RGB) and alpha keys, each along 0..1, evaluated separately and
// combined. Used by lines, trails and animated colours.
#pragma once

#include "engine/core/math.h"
#include "engine/core/reflect.h"

#include <vector>

namespace engine {

enum class GradientMode {
  Blend,  // linear blend between neighbouring keys
  Fixed,  // each key's value holds from the previous key's time up to its own time
};

// A colour key; its alpha is ignored (alpha comes from the alpha keys).
struct GradientColorKey {
  Color color = Color::White();
  float time = 0;  // 0..1
  void Reflect(FieldVisitor& v);
};

struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;  // 0..1
  void Reflect(FieldVisitor& v);
};

class Gradient {
 public:
  // A gradient without keys evaluates to opaque white.
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
           GradientMode mode = GradientMode::Blend);
  // From `from` at 0 to `to` at 1 (colour and alpha).
  static Gradient TwoColor(const Color& from, const Color& to);

  // The colour at `time`; `time` is clamped to 0..1.
  Color Evaluate(float time) const;

  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

  GradientMode mode = GradientMode::Blend;

  void Reflect(FieldVisitor& v);

 private:
  void SortKeys();
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::GradientMode, "Blend", "Fixed")
