/*
 * Synthesises speech-like syllables by shaping a buzzing source with resonances. For each syllable
 * it builds noise for the breath and a jittered saw with noise for the voice, applies an envelope,
 * then runs the result through three moving band-passes that glide from one vowel to the other.
 * Voice places the finished syllables by their start times.
 */
#include "tools/sounds/voice.h"

#include <algorithm>
#include <cmath>

namespace trickshot::soundgen {

Vowel VowelOf(char letter) {
  switch (letter) {
    case 'a': return {730, 1090, 2440};
    case 'u': return {640, 1190, 2390};
    case 'o': return {570, 840, 2410};
    case 'w': return {300, 870, 2240};
    case 'U': return {440, 1020, 2240};
    case 'e': return {530, 1840, 2480};
    case 'i': return {270, 2290, 3010};
    case 'A': return {660, 1720, 2410};
    case 'm': return {250, 1100, 2300};
    default: return {640, 1190, 2390};
  }
}

namespace {

Samples OneSyllable(Rng& rng, const Syllable& s, const VoiceStyle& style, int rate) {
  float total = s.breath + s.length;
  size_t n = Frames(total, rate);
  Samples excitation(n, 0.0f);
  // The glottal buzz: a band-limited saw softened by a one-pole low-pass (about -12 dB per octave),
  // with slow random jitter so it never sounds like a synthesiser.
  float jitter = 0, jitterTarget = 0;
  // Each phase is wrapped to 0..1 on its own. Halving the wrapped main phase would not do for the
  // sub-octave, which needs two cycles of the main one.
  double phase = 0, subPhase = 0;
  float soft = 0;
  Curve pitch = Glide(s.pitchFrom, s.pitchTo, s.length);
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / float(rate);
    float voiced = t < s.breath ? 0.0f : 1.0f;
    // A new target every 256 frames, approached slowly below, makes the pitch wander instead of
    // jump. At a roughness of 1 the target stays within 6%.
    if (i % 256 == 0) jitterTarget = rng.Bipolar() * style.roughness * 0.06f;
    jitter += (jitterTarget - jitter) * 0.01f;
    float f0 = pitch(std::max(0.0f, t - s.breath)) * (1 + jitter);
    phase += f0 / float(rate);
    phase -= std::floor(phase);
    subPhase += 0.5 * f0 / float(rate);
    subPhase -= std::floor(subPhase);
    float saw = float(2 * phase - 1);
    float sub = float(2 * subPhase - 1);
    float buzz = saw + style.growl * 0.8f * sub;
    soft += (buzz - soft) * 0.25f;
    float noise = rng.Bipolar();
    float breathGain = voiced > 0 ? style.breathiness : 0.7f;
    excitation[i] = voiced * soft + breathGain * noise;
  }
  // Envelope: the breath rises, the voice starts and fades.
  float attack = 0.02f, release = std::min(0.08f, s.length * 0.4f);
  Shape(excitation, [&](float t) {
    if (t < s.breath) return 0.5f * t / std::max(s.breath, 1e-3f);
    float u = t - s.breath;
    float g = std::min(1.0f, u / attack);
    if (u > s.length - release) g *= std::max(0.0f, (s.length - u) / release);
    return g;
  }, rate);

  Vowel from = VowelOf(s.vowelFrom), to = VowelOf(s.vowelTo);
  auto formant = [&](float Vowel::*f) {
    float a = from.*f * style.formantScale, b = to.*f * style.formantScale;
    // Holds s by reference, so the curve must not outlive this call.
    return [=, &s](float t) {
      float u = std::clamp((t - s.breath) / std::max(s.length, 1e-3f), 0.0f, 1.0f);
      return a + (b - a) * u;
    };
  };
  Samples out(n, 0.0f);
  struct Band {
    float Vowel::*f;
    float gain, q;
  };
  const Band bands[] = {{&Vowel::f1, 1.0f, 5}, {&Vowel::f2, 0.55f, 8}, {&Vowel::f3, 0.3f, 10}};
  for (const Band& b : bands) {
    // Each band filters a fresh copy of the source. In a chain, the first band-pass would remove
    // what the others need.
    Samples band = excitation;
    SweepFilter(band, FilterKind::BandPass, formant(b.f), b.q, rate);
    MixAt(out, band, 0, b.gain, rate);
  }
  Scale(out, s.gain);
  return out;
}

}  // namespace

Samples Voice(Rng& rng, const std::vector<Syllable>& syllables, const VoiceStyle& style, int rate) {
  Samples out;
  for (const Syllable& s : syllables) MixAt(out, OneSyllable(rng, s, style, rate), s.start, 1, rate);
  return out;
}

}  // namespace trickshot::soundgen
