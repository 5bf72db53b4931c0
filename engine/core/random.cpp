/*
 * Turns a seed into a repeatable stream of 32-bit numbers and shapes them into floats, integers
 * and points. Each draw advances the same two state words, so results depend on the order of
 * calls. The Random functions share one source, so an extra draw shifts what later callers get.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void RandomSource::Seed(uint64_t seed) {
  uint64_t x = seed;
  // The two words come from different values of x and so differ; an all-zero state, which would
  // yield zeros forever, cannot arise.
  state_[0] = SplitMix(x);
  state_[1] = SplitMix(x);
}

uint32_t RandomSource::NextU32() {
  // xorshift128+: small, fast and the same everywhere.
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return uint32_t((state_[1] + s0) >> 32);
}

// Keeps 24 bits, which a float holds exactly, so the largest result is 16777215/16777216 and never
// rounds up to 1.
float RandomSource::Value() { return float(NextU32() >> 8) * (1.0f / 16777216.0f); }

float RandomSource::Range(float min, float max) { return min + (max - min) * Value(); }

int RandomSource::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint32_t span = uint32_t(int64_t(maxExclusive) - min);
  // The high half of the 64-bit product picks the offset: for Range(0, 6), a draw of 2147483648
  // gives 3.
  return min + int(uint64_t(NextU32()) * span >> 32);
}

Vec2 RandomSource::InsideUnitCircle() {
  float angle = Value() * 6.2831853f;
  // Area grows with the square of the radius; without the root, points would crowd the centre.
  float r = std::sqrt(Value());
  return {std::cos(angle) * r, std::sin(angle) * r};
}

Vec3 RandomSource::OnUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float angle = Value() * 6.2831853f;
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {std::cos(angle) * r, std::sin(angle) * r, z};
}

Vec3 RandomSource::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

RandomSource& Random::source() {
  static RandomSource source;
  return source;
}
void Random::InitState(uint64_t seed) { source().Seed(seed); }
float Random::value() { return source().Value(); }
float Random::Range(float min, float max) { return source().Range(min, max); }
int Random::Range(int min, int maxExclusive) { return source().Range(min, maxExclusive); }
Vec2 Random::insideUnitCircle() { return source().InsideUnitCircle(); }
Vec3 Random::insideUnitSphere() { return source().InsideUnitSphere(); }
Vec3 Random::onUnitSphere() { return source().OnUnitSphere(); }

}  // namespace engine
