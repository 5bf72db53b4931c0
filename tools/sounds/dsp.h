// The sound generator's building blocks: mono float buffers, a seeded random source, oscillators,
// envelopes, filters, effects and mixing. Everything is deterministic: the same calls with the
// same seeds give the same samples, so the build regenerates identical files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace trickshot::soundgen {

using Samples = std::vector<float>;

// Sample rate of every generated effect and music track (hertz).
inline constexpr int kRate = 22050;
inline constexpr float kPi = 3.14159265358979f;

// A curve over time in seconds (a frequency, a gain, a cut-off).
using Curve = std::function<float(float seconds)>;

// Sample frames in `seconds` at `rate`, rounded to the nearest frame.
size_t Frames(float seconds, int rate = kRate);
// Seconds of a buffer at `rate`.
float Seconds(const Samples& s, int rate = kRate);

// A small, fast, seedable generator (splitmix64); no standard distributions, whose results differ
// between library implementations.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  float Uniform();                    // [0, 1)
  float Bipolar() { return Uniform() * 2 - 1; }  // [-1, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  int Below(int n);                   // [0, n)

 private:
  uint64_t state_;
};

// --- curves ---
// Exponential glide from `from` to `to` over `seconds`, then holding `to` (frequencies glide evenly).
Curve Glide(float from, float to, float seconds);
// Linear ramp from `from` to `to` over `seconds`, then holding `to`.
Curve Ramp(float from, float to, float seconds);
// A constant.
Curve Constant(float value);

// --- sources ---
enum class Wave { Sine, Triangle, Saw, Square };
// An oscillator following a frequency curve (saw and square band-limited by polyBLEP).
Samples Oscillator(Wave wave, float seconds, const Curve& hz, float startPhase = 0, int rate = kRate);
// White noise in [-1, 1).
Samples Noise(Rng& rng, float seconds, int rate = kRate);
// Sparse random clicks: `density` (per second, a curve) single-sample impulses of random sign and size.
Samples Crackle(Rng& rng, float seconds, const Curve& density, int rate = kRate);
// A struck resonant body: decaying sines at the given frequencies (hertz), gains and decay times.
struct Mode {
  float hz;
  float gain;
  float decaySeconds;
};
Samples Modal(const std::vector<Mode>& modes, float seconds, int rate = kRate);
// A plucked string (a delay line with an averaging loss filter): bright attack, mellow decay.
Samples Pluck(Rng& rng, float hz, float seconds, float damping = 0.5f, int rate = kRate);

// --- envelopes (multiply in place) ---
void Shape(Samples& s, const Curve& gain, int rate = kRate);
// Attack in `attack` seconds, then exponential decay with time constant `decay`.
void AttackDecay(Samples& s, float attack, float decay, int rate = kRate);
// Attack, hold at full, then a linear release ending at the buffer's end.
void AttackHoldRelease(Samples& s, float attack, float release, int rate = kRate);
// Short linear fades at both ends, so no buffer starts or ends on a jump.
void FadeEdges(Samples& s, float fadeIn, float fadeOut, int rate = kRate);

// --- filters ---
// A second-order section (the usual cookbook forms).
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float z1 = 0, z2 = 0;
  float Process(float x);
  static Biquad LowPass(float hz, float q = 0.7071f, int rate = kRate);
  static Biquad HighPass(float hz, float q = 0.7071f, int rate = kRate);
  static Biquad BandPass(float hz, float q, int rate = kRate);  // 0 dB at the centre
  static Biquad Peak(float hz, float q, float gainDb, int rate = kRate);
  // Keeps the state, takes the new coefficients (for swept filters).
  void Retune(const Biquad& other);
};
enum class FilterKind { LowPass, HighPass, BandPass };
// Filters in place with a fixed cut-off.
void Filter(Samples& s, FilterKind kind, float hz, float q = 0.7071f, int rate = kRate);
// Filters in place with a cut-off that follows a curve (coefficients refreshed every 16 samples).
void SweepFilter(Samples& s, FilterKind kind, const Curve& hz, float q = 0.7071f, int rate = kRate);
// A parametric boost or cut around `hz`.
void Equalize(Samples& s, float hz, float q, float gainDb, int rate = kRate);

// --- effects ---
// Soft saturation: tanh(drive x) / tanh(drive).
void Drive(Samples& s, float drive);
// A room: parallel damped combs into series all-passes; returns dry + wet, `tail` seconds longer.
Samples Reverb(const Samples& dry, float roomSize, float damping, float wet, float tail, int rate = kRate);
// Feedback echoes of `delay` seconds with `feedback` gain each, `count` of them.
Samples Echo(const Samples& dry, float delay, float feedback, int count, int rate = kRate);
// Plays the buffer at `speed` (0.5: an octave down, twice as long), by linear interpolation.
Samples Resample(const Samples& s, float speed);
// Reverses the buffer.
Samples Reversed(Samples s);

// --- mixing ---
// Adds `src` x `gain` into `dst` starting at `offset` seconds, growing `dst` as needed.
void MixAt(Samples& dst, const Samples& src, float offset, float gain = 1, int rate = kRate);
// Adds `src` x `gain` into the loop `dst` at frame `offset`, wrapping past the end to the start.
void MixWrapped(Samples& dst, const Samples& src, size_t offset, float gain = 1);
void Scale(Samples& s, float gain);
// Cuts or pads (with silence) to exactly `seconds`.
void FitLength(Samples& s, float seconds, int rate = kRate);

// --- levels ---
float PeakOf(const Samples& s);
float RmsOf(const Samples& s);
// The highest RMS over windows of `window` seconds (how loud a short sound is heard).
float ShortTermRmsOf(const Samples& s, float window = 0.05f, int rate = kRate);
float ToDb(float linear);
float FromDb(float db);

}  // namespace trickshot::soundgen
