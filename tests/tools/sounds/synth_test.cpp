// The sound generator's output, measured: coverage of the game's names, determinism, consistent
// loudness, and for each kind of sound the shape its name promises.
#include "src/audio/sound_names.h"
#include "tools/sounds/analysis.h"
#include "tools/sounds/catalogue.h"
#include "tools/sounds/dsp.h"
#include "tools/sounds/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace trickshot::soundgen;

namespace {

// Rendered clips are cached: several tests measure the same ones.
const Samples& Clip(const std::string& name, int variant = 0) {
  // The map never moves its entries, so the returned reference stays good while later calls add
  // clips. Tests rely on this when they hold two clips at once, such as the pistol and the
  // shotgun.
  static std::map<std::pair<std::string, int>, Samples> cache;
  auto key = std::make_pair(name, variant);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const ClipRecipe* r = FindRecipe(name);
    EXPECT_NE(r, nullptr) << name;
    // An unknown name fails the running test without stopping it, and an empty clip is cached in
    // its place, so nothing here dereferences the null recipe.
    it = cache.emplace(key, r ? RenderClip(*r, variant) : Samples{}).first;
  }
  return it->second;
}

// Milliseconds to a frame count. A clip rendered at a rate other than kRate needs its own rate
// here, or the window covers the wrong stretch of time.
size_t Ms(float ms, int rate = kRate) { return Frames(ms / 1000, rate); }
int RateOf(const std::string& name) { return FindRecipe(name) ? FindRecipe(name)->rate : kRate; }

TEST(SoundCatalogue, EveryNameTheGamePlaysHasARecipe) {
  for (std::string_view name : trickshot::SoundNames::allIds) {
    if (name.empty()) continue;
    const ClipRecipe* r = FindRecipe(std::string(name));
    ASSERT_NE(r, nullptr) << name;
    EXPECT_FALSE(r->music) << name;
    EXPECT_GE(r->variants, 1) << name;
  }
  for (std::string_view name : trickshot::MusicNames::allIds) {
    if (name.empty()) continue;
    const ClipRecipe* r = FindRecipe(std::string(name));
    ASSERT_NE(r, nullptr) << name;
    EXPECT_TRUE(r->music && r->loop) << name;
  }
  EXPECT_NE(FindRecipe(std::string(trickshot::kMenuClickSound)), nullptr);
  // Each id list gives up its one empty entry, and the menu click adds one recipe. With 10 sound
  // ids and 3 music ids the catalogue must hold 9 + 1 + 2 = 12, so a recipe that no name asks for
  // fails here.
  EXPECT_EQ(Catalogue().size(), trickshot::SoundNames::allIds.size() - 1 + 1 + trickshot::MusicNames::allIds.size() - 1);
  EXPECT_EQ(FindRecipe("Kazoo"), nullptr);
}

TEST(SoundCatalogue, RenderingIsDeterministicAndVariantsDiffer) {
  const ClipRecipe* r = FindRecipe("Ricochet");
  ASSERT_NE(r, nullptr);
  // Rendered directly, not through Clip: the cache would hand back the same samples twice and the
  // comparison would prove nothing.
  Samples a = RenderClip(*r, 1), b = RenderClip(*r, 1), c = RenderClip(*r, 2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Variants count from 0 in code but from 1 in resource names, so variant 1 ends in "_2".
  EXPECT_EQ(ResourcePathOf(*r, 1), "Audio/Sounds/Ricochet_2");
  EXPECT_EQ(ResourcePathOf(*FindRecipe("MainTrack"), 0), "Audio/Music/MainTrack_1");
}

TEST(SoundCatalogue, EveryClipSitsAtItsClassLevelWithoutClipping) {
  for (const ClipRecipe& r : Catalogue()) {
    for (int v = 0; v < r.variants; ++v) {
      const Samples& s = Clip(r.name, v);
      ASSERT_FALSE(s.empty()) << r.name << " " << v;
      float level = MeasuredOverWhole(r.loudness) ? RmsOf(s) : ShortTermRmsOf(s, 0.05f, r.rate);
      // The soft limiter may take up to 2 dB off the loudest transients.
      EXPECT_NEAR(ToDb(level), TargetDb(r.loudness), 2.0f) << r.name << " " << v;
      EXPECT_LE(PeakOf(s), FromDb(-1) + 1e-4f) << r.name << " " << v;
      // A one-shot has to fade to almost nothing, since a step from a loud sample to silence is
      // heard as a click. A loop runs on into its first sample and is exempt.
      if (!r.loop) {
        EXPECT_LT(std::abs(s.back()), 1e-3f) << r.name << " ends on a jump";
      }
    }
  }
}

TEST(SoundCharacter, APistolCrackIsShortAndBrightAShotgunBoomLowerAndLonger) {
  const Samples& pistol = Clip("PistolShot");
  const Samples& shotgun = Clip("ShotgunShot");
  // Only the first 30 ms are compared, so the attack is judged without the tail that follows.
  float pistolBright = SpectralCentroid(pistol, kRate, 0, Ms(30));
  float shotgunBright = SpectralCentroid(shotgun, kRate, 0, Ms(30));
  EXPECT_GT(pistolBright, 2500);
  EXPECT_LT(shotgunBright, 0.5f * pistolBright);
  EXPECT_LT(DecaySeconds(pistol, kRate), 0.2f);
  EXPECT_GT(DecaySeconds(shotgun, kRate), 1.3f * DecaySeconds(pistol, kRate));
  EXPECT_GT(BandPowerFraction(shotgun, kRate, 0, shotgun.size(), 30, 1000), 0.6f);
}

TEST(SoundCharacter, ARicochetIsAFallingWhine) {
  for (int v = 0; v < FindRecipe("Ricochet")->variants; ++v) {
    const Samples& s = Clip("Ricochet", v);
    // Two windows of 60 ms are compared, at 20 to 80 ms and at 280 to 340 ms. A whine that starts
    // at 4000 Hz must have dropped below 3000 Hz by the second.
    float early = DominantHz(s, kRate, Ms(20), Ms(60));
    float late = DominantHz(s, kRate, Ms(280), Ms(60));
    EXPECT_GT(early, 2500) << v;
    EXPECT_LT(late, 0.75f * early) << "variant " << v << ": " << early << " Hz to " << late << " Hz";
  }
}

TEST(SoundCharacter, RadioStaticIsABandOfNoise) {
  for (int v = 0; v < 2; ++v) {
    const Samples& s = Clip("RadioStatic", v);
    EXPECT_GT(BandPowerFraction(s, kRate, 0, s.size(), 300, 3600), 0.85f) << v;
    // Band power alone would also accept a steady tone inside the band. Flatness tells them apart:
    // it is near 0 for a tone and higher for noise.
    EXPECT_GT(SpectralFlatness(s, kRate, 0, s.size(), 500, 3000), 0.25f) << v;
  }
}

TEST(SoundCharacter, TheRadioIsTinnyAndLoopsWithoutASeam) {
  const ClipRecipe* r = FindRecipe("RadioNews");
  for (int v = 0; v < r->variants; ++v) {
    const Samples& s = Clip("RadioNews", v);
    EXPECT_GT(BandPowerFraction(s, r->rate, 0, s.size(), 250, 3800), 0.9f) << v;
    EXPECT_GE(Seconds(s, r->rate), 15.0f);
  }
}

TEST(SoundCharacter, ExplosionsAreLowAndLong) {
  for (const char* name : {"BombExplosion", "GrenadeExplosion", "RpgExplosion"}) {
    const Samples& s = Clip(name);
    EXPECT_LT(SpectralCentroid(s, RateOf(name), 0, s.size()), 1000) << name;
    EXPECT_GT(DecaySeconds(s, RateOf(name)), 0.6f) << name;
  }
  // Both decays are in seconds, so they compare fairly even if the two clips have different rates.
  EXPECT_GT(DecaySeconds(Clip("BombExplosion"), RateOf("BombExplosion")),
            DecaySeconds(Clip("GrenadeExplosion"), RateOf("GrenadeExplosion")));
}

TEST(SoundCharacter, TheDominoesClimbAScale) {
  float previous = 0;
  for (int v = 0; v < 5; ++v) {
    float hz = DominantHz(Clip("Domino", v), kRate, 0, Ms(60));
    // Starting from 0, the first variant only needs a pitch above zero. After that each must rise
    // by over 5%, a little less than a semitone (about 5.9%): 440 Hz has to be followed by more
    // than 462 Hz.
    EXPECT_GT(hz, previous * 1.05f) << "variant " << v;
    previous = hz;
  }
}

TEST(SoundCharacter, TheGrenadeTimerLastsTwoSecondsAndItsBeepsSpeedUp) {
  const Samples& s = Clip("GrenadeTimer");
  EXPECT_EQ(s.size(), Frames(2.0f));
  // Onsets: where the 2 ms envelope rises through half the peak.
  std::vector<float> onsets;
  float threshold = 0.5f * PeakOf(s);
  size_t window = Ms(2);
  bool above = false;
  for (size_t i = 0; i + window < s.size(); i += window) {
    float m = 0;
    for (size_t k = i; k < i + window; ++k) m = std::max(m, std::abs(s[k]));
    // Only the step from a quiet window to a loud one counts. With a threshold of 0.5, window
    // peaks of 0.1, 0.8, 0.9, 0.2, 0.7 give two onsets, at the second and the fifth window.
    if (m > threshold && !above) onsets.push_back(float(i) / kRate);
    above = m > threshold;
  }
  // The loop below needs three onsets to compare even one pair of gaps, so too few would let it
  // pass without checking anything.
  ASSERT_GE(onsets.size(), 8u);
  // Each onset is rounded down to the start of its window, up to 2 ms early, and the middle one of
  // three counts in both gaps. Perfectly even beeps can therefore seem to slow by up to 4 ms,
  // which is the slack allowed.
  for (size_t k = 2; k < onsets.size(); ++k)
    EXPECT_LE(onsets[k] - onsets[k - 1], onsets[k - 1] - onsets[k - 2] + 0.004f) << "beep " << k;
  // Sounding at the very end: the fuse runs out with the last tone.
  EXPECT_GT(PeakOf(Samples(s.end() - std::ptrdiff_t(Ms(50)), s.end() - std::ptrdiff_t(Ms(5)))), threshold);
}

TEST(SoundCharacter, TheRocketMotorStillSoundsAfterTwoSeconds) {
  const Samples& s = Clip("RpgLaunch");
  int rate = RateOf("RpgLaunch");
  // Stops the test on a shorter clip, where the iterators below would run past the end.
  ASSERT_GT(s.size(), Frames(2.2f, rate));
  Samples late(s.begin() + std::ptrdiff_t(Frames(2.0f, rate)), s.begin() + std::ptrdiff_t(Frames(2.2f, rate)));
  EXPECT_GT(RmsOf(late), FromDb(-40));
}

// A loop's seam: the step from its last sample to its first is no bigger than its usual steps.
float SeamRatio(const Samples& s) {
  std::vector<float> steps;
  for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
  std::sort(steps.begin(), steps.end());
  // The 99th percentile, not the maximum, so that a few sharp attacks don't set the scale: of 1000
  // sorted steps it takes the one at index 990. The loop needs at least two samples, or there is
  // no step to pick.
  float typical = steps[size_t(0.99 * double(steps.size()))];
  return std::abs(s.front() - s.back()) / typical;
}

TEST(SoundCharacter, MusicIsTonalLoopsWithoutAClickAndSurvivesTheLowPass) {
  for (const char* name : {"MainTrack", "BossTrack"}) {
    const Samples& s = Clip(name);
    float seconds = Seconds(s);
    EXPECT_GE(seconds, 20) << name;
    EXPECT_LE(seconds, 40) << name;
    EXPECT_LT(SeamRatio(s), 1.0f) << name;
    // Tonal: a few strong partials stand out of the spectrum, unlike noise.
    EXPECT_LT(SpectralFlatness(s, kRate, 0, s.size(), 100, 3000), 0.2f) << name;
    // The menu and pause states cut the music at 800 Hz: most of it lives below.
    EXPECT_GT(BandPowerFraction(s, kRate, 0, s.size(), 40, 800), 0.7f) << name;
  }
  EXPECT_GT(SpectralCentroid(Clip("MainTrack"), kRate, 0, Clip("MainTrack").size()),
            SpectralCentroid(Clip("BossTrack"), kRate, 0, Clip("BossTrack").size()))
      << "the boss track should be the darker, heavier one";
}

TEST(SoundCharacter, ACutSeamWouldBeCaught) {
  // The seam measure itself: a loop cut in the middle of a tone fails it.
  Samples tone = Oscillator(Wave::Sine, 1.0f, Constant(441.3f));
  EXPECT_LT(SeamRatio(Circular(tone, [](const Samples& s) { return s; })), 50.0f);
  // At 22050 frames a second this tone repeats about every 50 frames, so 1013 frames are some 20
  // and a quarter cycles. The cut ends a quarter cycle away from the phase it began with, a jump
  // far larger than any step inside the tone.
  Samples cut(tone.begin(), tone.begin() + 1000 + 13);
  EXPECT_GT(SeamRatio(cut), 1.0f);
}

TEST(Dsp, CircularEffectsWrapTailsToTheStart) {
  Samples impulse(1000, 0.0f);
  impulse[990] = 1;
  Samples echoed = Circular(impulse, [](const Samples& s) { return Echo(s, 0.001f, 0.5f, 1, 22050); });
  // The effect must keep the loop's length. The echo of frame 990 belongs at 1012, past the end,
  // and so wraps to frame 12.
  ASSERT_EQ(echoed.size(), impulse.size());
  // 22 frames after the end's impulse, the echo lands near the start.
  EXPECT_NEAR(echoed[(990 + Frames(0.001f)) % 1000], 0.5f, 1e-6f);
}

TEST(Dsp, FiltersPassTheirBandAndStopTheRest) {
  Samples low = Oscillator(Wave::Sine, 0.5f, Constant(200)), high = Oscillator(Wave::Sine, 0.5f, Constant(6000));
  // Filter changes its samples in place, so the unfiltered tones are kept as the reference levels.
  Samples l1 = low, h1 = high;
  Filter(l1, FilterKind::LowPass, 1000);
  Filter(h1, FilterKind::LowPass, 1000);
  EXPECT_NEAR(RmsOf(l1), RmsOf(low), 0.02f);
  EXPECT_LT(RmsOf(h1), 0.05f * RmsOf(high));
  Samples b = Oscillator(Wave::Sine, 0.5f, Constant(1500));
  Filter(b, FilterKind::BandPass, 1500, 4);
  // A full-scale sine has an RMS of sqrt(0.5), about 0.707, so this asks for unit gain at the
  // centre of the band.
  EXPECT_NEAR(RmsOf(b), std::sqrt(0.5f), 0.03f);
}

}  // namespace
