/*
 * Reduces stretches of rendered samples to single figures about pitch, brightness, noisiness and
 * length. The spectral measures start from MagnitudeSpectrum, which windows and pads the stretch
 * and runs Fft on it, and then sum or search the resulting bins. DecaySeconds skips the transform
 * and scans the samples themselves. Nothing is kept between calls, so the measures can run in any
 * order.
 */
#include "tools/sounds/analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace trickshot::soundgen {

namespace {

// In-place iterative radix-2 transform; `a.size()` is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    // j counts along with i but with its bits mirrored, so the carry runs down from the top bit:
    // for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    double angle = -2 * M_PI / double(len);
    std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// `bins` is n / 2 + 1, so 2 * (bins - 1) recovers the transform size n: 513 bins at 22050 Hz lie
// about 21.5 Hz apart.
float BinHz(size_t bin, size_t bins, int rate) { return float(bin) * float(rate) / float(2 * (bins - 1)); }

}  // namespace

std::vector<float> MagnitudeSpectrum(const Samples& s, size_t from, size_t count) {
  // `from` is clamped first, so the unsigned subtraction on the next line cannot wrap. An empty
  // stretch still yields two zero bins.
  from = std::min(from, s.size());
  count = std::min(count, s.size() - from);
  size_t n = 2;
  while (n < count) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < count; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(std::max<size_t>(1, count - 1)));
    a[i] = s[from + i] * w;
  }
  Fft(a);
  std::vector<float> mags(n / 2 + 1);
  for (size_t i = 0; i < mags.size(); ++i) mags[i] = float(std::abs(a[i]));
  return mags;
}

float SpectralCentroid(const Samples& s, int rate, size_t from, size_t count) {
  std::vector<float> m = MagnitudeSpectrum(s, from, count);
  double weighted = 0, total = 0;
  // Bin 0 is left out: a constant offset is not sound and would drag the mean down.
  for (size_t i = 1; i < m.size(); ++i) {
    double p = double(m[i]) * m[i];
    weighted += p * BinHz(i, m.size(), rate);
    total += p;
  }
  return total > 0 ? float(weighted / total) : 0;
}

float DominantHz(const Samples& s, int rate, size_t from, size_t count) {
  std::vector<float> m = MagnitudeSpectrum(s, from, count);
  size_t best = 1;
  for (size_t i = 1; i < m.size(); ++i)
    if (m[i] > m[best]) best = i;
  float offset = 0;
  if (best > 0 && best + 1 < m.size()) {  // a parabola through the peak and its neighbours
    float a = m[best - 1], b = m[best], c = m[best + 1];
    float d = a - 2 * b + c;
    // The offset leans towards the larger neighbour: magnitudes 1, 2, 1.5 give 0.5 * -0.5 / -1.5,
    // a sixth of a bin upwards.
    if (d != 0) offset = 0.5f * (a - c) / d;
  }
  return (float(best) + offset) * float(rate) / float(2 * (m.size() - 1));
}

float BandPowerFraction(const Samples& s, int rate, size_t from, size_t count, float loHz, float hiHz) {
  std::vector<float> m = MagnitudeSpectrum(s, from, count);
  double in = 0, total = 0;
  for (size_t i = 1; i < m.size(); ++i) {
    double p = double(m[i]) * m[i];
    float hz = BinHz(i, m.size(), rate);
    total += p;
    if (hz >= loHz && hz <= hiHz) in += p;
  }
  return total > 0 ? float(in / total) : 0;
}

float SpectralFlatness(const Samples& s, int rate, size_t from, size_t count, float loHz, float hiHz) {
  std::vector<float> m = MagnitudeSpectrum(s, from, count);
  // Smooth over neighbouring bins first: a single noise window is itself spiky.
  double logSum = 0, sum = 0;
  size_t n = 0;
  // Groups of eight bins, i being the middle one: 4 covers 0..7, 12 covers 8..15. A group counts
  // whole or not at all, by the frequency of bin i.
  for (size_t i = 4; i + 4 < m.size(); i += 8) {
    float hz = BinHz(i, m.size(), rate);
    if (hz < loHz || hz > hiHz) continue;
    double p = 0;
    for (size_t k = i - 4; k < i + 4; ++k) p += double(m[k]) * m[k];
    p = std::max(p / 8, 1e-20);
    logSum += std::log(p);
    sum += p;
    ++n;
  }
  if (n == 0 || sum <= 0) return 0;
  // Geometric mean over arithmetic mean: group powers 1 and 4 give 2 / 2.5 = 0.8, equal powers
  // give 1.
  return float(std::exp(logSum / double(n)) / (sum / double(n)));
}

float DecaySeconds(const Samples& s, int rate) {
  float floor = PeakOf(s) * FromDb(-30);
  size_t last = s.size();
  // The envelope: the largest magnitude in 5 ms windows, from the end backwards.
  size_t window = Frames(0.005f, rate);
  // Scanning from the end means a quiet gap in the middle does not cut the result short.
  while (last > 0) {
    size_t start = last > window ? last - window : 0;
    float m = 0;
    for (size_t i = start; i < last; ++i) m = std::max(m, std::abs(s[i]));
    if (m >= floor) break;
    last = start;
  }
  return float(last) / float(rate);
}

}  // namespace trickshot::soundgen
