/*
 * Makes, shapes and mixes mono sample buffers. Sources return new buffers, envelopes and filters
 * work in place, and Reverb, Echo and Resample return changed copies. Times arrive in seconds and
 * become sample counts through Frames, so one sound must use the same rate throughout its chain.
 * Random sources draw from the caller's Rng, so adding, removing or reordering draws changes
 * everything drawn after them.
 */
#include "tools/sounds/dsp.h"

#include <algorithm>
#include <cmath>

namespace trickshot::soundgen {

// Negative times give zero frames, which keeps the conversion to an unsigned size valid. 5 ms at
// 22050 Hz is 110.25, so 110 frames.
size_t Frames(float seconds, int rate) { return size_t(std::max(0.0, std::round(double(seconds) * rate))); }
float Seconds(const Samples& s, int rate) { return float(s.size()) / float(rate); }

uint64_t Rng::Next() {
  // The state only steps by an odd constant, so it passes through all 2^64 values before
  // repeating. The shifts and multiplications below scramble the returned copy, not the state.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits, as many as a float holds exactly, so the result cannot round up to 1.
float Rng::Uniform() { return float(Next() >> 40) / float(1ull << 24); }

// With n of zero or less no number is drawn, so the sequence does not advance.
int Rng::Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }

Curve Glide(float from, float to, float seconds) {
  // Interpolates logarithms, so equal times give equal ratios: 100 to 400 Hz passes 200 Hz
  // halfway. The small floor keeps the logarithm finite when an end is zero. If `seconds` is not
  // positive, `to` applies from the start.
  float a = std::log(std::max(from, 1e-6f)), b = std::log(std::max(to, 1e-6f));
  return [=](float t) { return std::exp(a + (b - a) * std::clamp(seconds > 0 ? t / seconds : 1.0f, 0.0f, 1.0f)); };
}

Curve Ramp(float from, float to, float seconds) {
  return [=](float t) { return from + (to - from) * std::clamp(seconds > 0 ? t / seconds : 1.0f, 0.0f, 1.0f); };
}

Curve Constant(float value) {
  return [=](float) { return value; };
}

namespace {
// The polyBLEP correction that rounds off a jump at phase 0 (t and dt in cycles).
float PolyBlep(float t, float dt) {
  // The first branch is the sample just after the jump, running from -1 up to 0; the second is the
  // one just before it, running from 0 up to 1. Added to an upward jump of 2, they pull both sides
  // towards the middle.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}
}  // namespace

Samples Oscillator(Wave wave, float seconds, const Curve& hz, float startPhase, int rate) {
  Samples out(Frames(seconds, rate));
  // Held as a double and wrapped to 0..1, so rounding errors stay small over long sounds.
  double phase = startPhase - std::floor(startPhase);
  for (size_t i = 0; i < out.size(); ++i) {
    float f = std::max(0.0f, hz(float(i) / float(rate)));
    // At most half a cycle per sample, which is the Nyquist limit. A curve that goes negative
    // counts as 0 Hz and holds the phase still.
    float dt = std::min(0.5f, f / float(rate));
    float p = float(phase);
    float v = 0;
    switch (wave) {
      case Wave::Sine: v = std::sin(2 * kPi * p); break;
      case Wave::Triangle: v = 1 - 4 * std::abs(p - 0.5f); break;
      // The saw jumps down at phase 0, so the correction is subtracted: at p = 0 the value is -1 +
      // 1 = 0, the middle of the jump.
      case Wave::Saw: v = 2 * p - 1 - (dt > 0 ? PolyBlep(p, dt) : 0); break;
      case Wave::Square: {
        v = p < 0.5f ? 1.0f : -1.0f;
        if (dt > 0) {
          // The square has two jumps: up at phase 0, where the correction is added, and down at
          // 0.5, where it is subtracted with the phase shifted by half a cycle.
          v += PolyBlep(p, dt);
          float q = p + 0.5f;
          v -= PolyBlep(q - std::floor(q), dt);
        }
        break;
      }
    }
    out[i] = v;
    // Adding up steps, rather than computing the phase from time and frequency, keeps the wave
    // continuous while the frequency changes.
    phase += dt;
    phase -= std::floor(phase);
  }
  return out;
}

Samples Noise(Rng& rng, float seconds, int rate) {
  Samples out(Frames(seconds, rate));
  for (float& v : out) v = rng.Bipolar();
  return out;
}

Samples Crackle(Rng& rng, float seconds, const Curve& density, int rate) {
  Samples out(Frames(seconds, rate));
  for (size_t i = 0; i < out.size(); ++i) {
    // Clicks per second become a chance per sample: 220.5 per second at 22050 Hz is 0.01.
    float p = density(float(i) / float(rate)) / float(rate);
    if (rng.Uniform() < p) out[i] = (rng.Uniform() < 0.5f ? -1.0f : 1.0f) * rng.Range(0.3f, 1.0f);
  }
  return out;
}

Samples Modal(const std::vector<Mode>& modes, float seconds, int rate) {
  Samples out(Frames(seconds, rate));
  for (const Mode& m : modes) {
    if (m.hz <= 0 || m.hz >= 0.5f * float(rate)) continue;  // above Nyquist would alias
    double w = 2 * double(kPi) * m.hz / rate;
    // The factor per sample that takes the gain to 1/e after decaySeconds. The sines start at
    // phase 0, so the strike begins without a jump.
    double k = std::exp(-1.0 / (std::max(m.decaySeconds, 1e-4f) * rate));
    double g = m.gain;
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] += float(g * std::sin(w * double(i)));
      g *= k;
    }
  }
  return out;
}

Samples Pluck(Rng& rng, float hz, float seconds, float damping, int rate) {
  Samples out(Frames(seconds, rate));
  // The 20 Hz floor bounds the length of the delay line. At 440 Hz the period is 50.11 samples:
  // less the half sample of the loss filter, that leaves a line of 49 and a fraction of 0.61 for
  // the all-pass.
  float period = float(rate) / std::max(hz, 20.0f);
  // The averaging loss filter adds half a sample of delay; an all-pass makes up the fraction.
  size_t length = std::max<size_t>(2, size_t(std::floor(period - 0.5f)));
  // Clamped away from 0 and 1 so that the coefficient stays strictly between 0 and 1 and the
  // all-pass is stable.
  float fraction = std::clamp(period - 0.5f - float(length), 0.01f, 0.99f);
  float c = (1 - fraction) / (1 + fraction);
  std::vector<float> line(length);
  float previous = 0;
  for (float& v : line) {  // a mellowed noise burst: the string's first shape
    float x = rng.Bipolar();
    v = previous + (x - previous) * (1 - 0.6f * damping);
    previous = v;
  }
  // Loss per trip round the line: 0.991 at the default damping of 0.5. It must stay below 1 for
  // the string to die away.
  float loss = 0.996f - 0.01f * damping;
  float apIn = 0, apOut = 0, last = 0;
  size_t at = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // The cell is read before it is overwritten further down, so a value comes back exactly
    // `length` samples later.
    float y = line[at];
    float averaged = loss * 0.5f * (y + last);
    last = y;
    float tuned = c * averaged + apIn - c * apOut;
    apIn = averaged;
    apOut = tuned;
    line[at] = tuned;
    at = (at + 1) % length;
    out[i] = y;
  }
  return out;
}

void Shape(Samples& s, const Curve& gain, int rate) {
  for (size_t i = 0; i < s.size(); ++i) s[i] *= gain(float(i) / float(rate));
}

void AttackDecay(Samples& s, float attack, float decay, int rate) {
  Shape(s, [=](float t) {
    // With a zero attack this branch is not taken from t = 0 on, so nothing is divided by zero.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / std::max(decay, 1e-4f));
  }, rate);
}

void AttackHoldRelease(Samples& s, float attack, float release, int rate) {
  float length = Seconds(s, rate);
  Shape(s, [=](float t) {
    float g = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
    // Multiplied into the attack rather than replacing it, so in a buffer too short for both the
    // two slopes overlap without a jump.
    if (release > 0 && t > length - release) g *= std::max(0.0f, (length - t) / release);
    return g;
  }, rate);
}

void FadeEdges(Samples& s, float fadeIn, float fadeOut, int rate) {
  // Fades longer than the buffer are cut to its length. A fade of zero frames skips its loop, and
  // with it the division.
  size_t in = std::min(s.size(), Frames(fadeIn, rate)), out = std::min(s.size(), Frames(fadeOut, rate));
  for (size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
  for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
}

float Biquad::Process(float x) {
  // Transposed direct form II: the order matters, because z1 needs the new y and the old z2, which
  // is overwritten last.
  float y = b0 * x + z1;
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

namespace {
struct Omega {
  float cosw, alpha;
};
Omega OmegaOf(float hz, float q, int rate) {
  // Keeping the frequency above zero and under half the rate makes alpha positive, which the
  // stability of the filters depends on. The floor on q prevents a division by zero.
  float f = std::clamp(hz, 10.0f, 0.49f * float(rate));
  float w = 2 * kPi * f / float(rate);
  return {std::cos(w), std::sin(w) / (2 * std::max(q, 0.05f))};
}
// Dividing by a0 makes it 1, so Process can leave it out.
Biquad Normalized(float b0, float b1, float b2, float a0, float a1, float a2) {
  Biquad b;
  b.b0 = b0 / a0;
  b.b1 = b1 / a0;
  b.b2 = b2 / a0;
  b.a1 = a1 / a0;
  b.a2 = a2 / a0;
  return b;
}
}  // namespace

Biquad Biquad::LowPass(float hz, float q, int rate) {
  auto [c, a] = OmegaOf(hz, q, rate);
  // At 0 Hz numerator and denominator both sum to 2 - 2c, so low frequencies pass at unity gain.
  return Normalized((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::HighPass(float hz, float q, int rate) {
  auto [c, a] = OmegaOf(hz, q, rate);
  // The three numerator terms sum to zero, so a constant offset is removed completely.
  return Normalized((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::BandPass(float hz, float q, int rate) {
  auto [c, a] = OmegaOf(hz, q, rate);
  return Normalized(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::Peak(float hz, float q, float gainDb, int rate) {
  auto [c, a] = OmegaOf(hz, q, rate);
  // Divided by 40 rather than 20 because g acts twice, above and below the line: the gain at the
  // centre is g squared. For 6 dB, g is 1.41 and the boost about 2.
  float g = std::pow(10.0f, gainDb / 40);
  return Normalized(1 + a * g, -2 * c, 1 - a * g, 1 + a / g, -2 * c, 1 - a / g);
}

// z1 and z2 are left out on purpose: resetting them in the middle of a sweep would click at every
// refresh.
void Biquad::Retune(const Biquad& other) {
  b0 = other.b0;
  b1 = other.b1;
  b2 = other.b2;
  a1 = other.a1;
  a2 = other.a2;
}

namespace {
Biquad Make(FilterKind kind, float hz, float q, int rate) {
  switch (kind) {
    case FilterKind::LowPass: return Biquad::LowPass(hz, q, rate);
    case FilterKind::HighPass: return Biquad::HighPass(hz, q, rate);
    case FilterKind::BandPass: return Biquad::BandPass(hz, q, rate);
  }
  // A default Biquad has b0 = 1 and zeros elsewhere, so it passes the signal unchanged.
  return {};
}
}  // namespace

void Filter(Samples& s, FilterKind kind, float hz, float q, int rate) {
  // A new filter with empty state for every call, so nothing carries over from one buffer to the
  // next.
  Biquad f = Make(kind, hz, q, rate);
  for (float& v : s) v = f.Process(v);
}

void SweepFilter(Samples& s, FilterKind kind, const Curve& hz, float q, int rate) {
  Biquad f = Make(kind, hz(0), q, rate);
  for (size_t i = 0; i < s.size(); ++i) {
    // Sixteen samples are about 0.7 ms at 22050 Hz, short enough for a smooth sweep while sparing
    // the trigonometry on the samples between.
    if (i % 16 == 0) f.Retune(Make(kind, hz(float(i) / float(rate)), q, rate));
    s[i] = f.Process(s[i]);
  }
}

void Equalize(Samples& s, float hz, float q, float gainDb, int rate) {
  Biquad f = Biquad::Peak(hz, q, gainDb, rate);
  for (float& v : s) v = f.Process(v);
}

void Drive(Samples& s, float drive) {
  if (drive <= 0) return;
  // Scales so that an input of 1 still gives 1, while quieter samples rise: with a drive of 2, 0.5
  // becomes about 0.79. A drive of zero would divide by zero here, hence the early return.
  float norm = 1 / std::tanh(drive);
  for (float& v : s) v = std::tanh(drive * v) * norm;
}

Samples Reverb(const Samples& dry, float roomSize, float damping, float wet, float tail, int rate) {
  // Mutually prime comb lengths (milliseconds) keep the echoes from lining up into a buzz.
  static constexpr float kCombMs[] = {29.7f, 37.1f, 41.1f, 43.7f, 47.9f, 53.3f};
  static constexpr float kAllPassMs[] = {5.0f, 1.7f};
  Samples in = dry;
  // The added silence gives the echoes room to ring out after the dry sound ends.
  in.resize(dry.size() + Frames(tail, rate), 0.0f);
  Samples wetSum(in.size(), 0.0f);
  // Room size 0.5 gives 0.84. The cap below 1 makes the combs die away instead of building up.
  float feedback = std::clamp(0.7f + 0.28f * roomSize, 0.0f, 0.985f);
  for (float ms : kCombMs) {
    size_t n = std::max<size_t>(1, Frames(ms / 1000, rate));
    std::vector<float> line(n, 0.0f);
    float low = 0;
    size_t at = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      float y = line[at];
      // Only the part fed back is smoothed; the output takes y as read, so the first echo keeps
      // its brightness and later ones grow duller.
      low = y + (low - y) * damping;  // high frequencies die faster, as in a real room
      line[at] = in[i] + low * feedback;
      at = (at + 1) % n;
      wetSum[i] += y;
    }
  }
  for (float ms : kAllPassMs) {
    size_t n = std::max<size_t>(1, Frames(ms / 1000, rate));
    std::vector<float> line(n, 0.0f);
    size_t at = 0;
    for (float& v : wetSum) {
      // Each stage rewrites wetSum, so the second works on the output of the first and thickens
      // the echoes further. Half of the old cell is fed back, so repeats shrink by half each time.
      float delayed = line[at];
      float y = delayed - 0.5f * v;
      line[at] = v + 0.5f * delayed;
      at = (at + 1) % n;
      v = y;
    }
  }
  // Shared among the six combs so that their sum does not grow with their number. A wet of 0.3
  // keeps 85% of the dry signal and adds 5% of each comb.
  float wetGain = wet / float(std::size(kCombMs));
  for (size_t i = 0; i < in.size(); ++i) in[i] = in[i] * (1 - 0.5f * wet) + wetSum[i] * wetGain;
  return in;
}

Samples Echo(const Samples& dry, float delay, float feedback, int count, int rate) {
  Samples out = dry;
  float g = 1;
  for (int k = 1; k <= count; ++k) {
    g *= feedback;
    // Mixes the dry sound, not `out`, so echoes are not echoed again: a feedback of 0.5 gives
    // copies at 0.5, 0.25 and 0.125.
    MixAt(out, dry, delay * float(k), g, rate);
  }
  return out;
}

Samples Resample(const Samples& s, float speed) {
  if (s.empty() || speed <= 0) return {};
  // 100 samples at speed 0.5 become 200. Empty input and speeds of zero or less have already
  // returned an empty buffer.
  size_t n = size_t(double(s.size()) / speed);
  Samples out(n);
  for (size_t i = 0; i < n; ++i) {
    double x = double(i) * speed;
    size_t a = size_t(x);
    float f = float(x - double(a));
    // Reads past the end count as silence, so the last sample can blend towards zero.
    float va = a < s.size() ? s[a] : 0.0f, vb = a + 1 < s.size() ? s[a + 1] : 0.0f;
    out[i] = va + (vb - va) * f;
  }
  return out;
}

Samples Reversed(Samples s) {
  std::reverse(s.begin(), s.end());
  return s;
}

void MixAt(Samples& dst, const Samples& src, float offset, float gain, int rate) {
  // A negative offset starts at the beginning; the source is not cut.
  size_t start = Frames(std::max(0.0f, offset), rate);
  if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[start + i] += src[i] * gain;
}

void MixWrapped(Samples& dst, const Samples& src, size_t offset, float gain) {
  // Guards the modulo below against zero. A source longer than the loop wraps more than once and
  // adds onto itself, which lets long tails ring across the seam.
  if (dst.empty()) return;
  for (size_t i = 0; i < src.size(); ++i) dst[(offset + i) % dst.size()] += src[i] * gain;
}

void Scale(Samples& s, float gain) {
  for (float& v : s) v *= gain;
}

void FitLength(Samples& s, float seconds, int rate) { s.resize(Frames(seconds, rate), 0.0f); }

float PeakOf(const Samples& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  return peak;
}

float RmsOf(const Samples& s) {
  if (s.empty()) return 0;
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return float(std::sqrt(sum / double(s.size())));
}

float ShortTermRmsOf(const Samples& s, float window, int rate) {
  size_t n = std::max<size_t>(1, Frames(window, rate));
  // A sound no longer than one window is measured whole, so it is not diluted by silence that is
  // not there.
  if (s.size() <= n) return RmsOf(s);
  double sum = 0, best = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // A running sum of squares: add the new sample, drop the one that leaves the window, so the
    // cost does not depend on the window's length. Only full windows compete for the maximum.
    sum += double(s[i]) * s[i];
    if (i >= n) sum -= double(s[i - n]) * s[i - n];
    if (i + 1 >= n) best = std::max(best, sum);
  }
  return float(std::sqrt(std::max(0.0, best) / double(n)));
}

// The floor turns silence into -180 dB instead of minus infinity.
float ToDb(float linear) { return 20 * std::log10(std::max(linear, 1e-9f)); }
// Amplitude decibels: -20 gives 0.1, and -6 about 0.5.
float FromDb(float db) { return std::pow(10.0f, db / 20); }

}  // namespace trickshot::soundgen
