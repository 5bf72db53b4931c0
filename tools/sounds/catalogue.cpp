/*
 * Holds the table of clips and turns an entry into finished samples. Build fills the table once,
 * and Catalogue and FindRecipe hand out references into it. RenderClip seeds a generator from the
 * clip's name and variant, runs the entry's render function, and then corrects rate, rumble,
 * level, peaks and ends in that order. The later steps work at the file's rate, so the halving has
 * to come first.
 */
#include "tools/sounds/catalogue.h"

#include "tools/sounds/effects.h"
#include "tools/sounds/music.h"

#include <algorithm>
#include <cmath>

namespace trickshot::soundgen {

// These are RMS targets, not peaks: RenderClip divides them by a measured RMS, and SoftLimit deals
// with the peaks that result.
float TargetDb(Loudness loudness) {
  switch (loudness) {
    case Loudness::Interface: return -21;
    case Loudness::Handling: return -17;
    case Loudness::Jingle: return -15;
    case Loudness::Impact: return -13;
    case Loudness::Voice: return -14;
    case Loudness::Weapon: return -9;
    case Loudness::Blast: return -8;
    case Loudness::Music: return -20;
    case Loudness::Ambience: return -23;
  }
  return -15;
}

bool MeasuredOverWhole(Loudness loudness) { return loudness == Loudness::Music || loudness == Loudness::Ambience; }

namespace {

constexpr int kRadioRate = 11025;  // the radio is band-limited to 3 kHz, so half the rate loses nothing

// Long sounds whose energy lies below 5 kHz (booms, roars, the motor's hiss, deep voices): stored
// at half the rate, which halves their size and loses nothing they need.
bool IsHalfRate(const std::string& name) {
  // Matched by exact name against the entries in Build, so a clip renamed there must be renamed
  // here too or it goes back to the full rate.
  static const char* const kNames[] = {"BombExplosion", "GrenadeExplosion", "RpgExplosion", "RpgLaunch", "BossDead",
                                       "BossLaugh",     "BossDeadWoosh",    "SlowMotionImpact", "SlowMotionWoosh"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// Fields not set here keep the defaults of ClipRecipe: no loop, pitch 1, both rates at kRate. A
// null `render` becomes an empty std::function, which RenderClip tests for.
ClipRecipe Effect(std::string name, int variants, Loudness loudness, Samples (*render)(Rng&, int)) {
  ClipRecipe r;
  r.name = std::move(name);
  r.variants = variants;
  r.loudness = loudness;
  r.render = render;
  return r;
}

std::vector<ClipRecipe> Build() {
  using L = Loudness;
  namespace fx = effects;
  std::vector<ClipRecipe> list = {
      Effect("PopupOpen", 2, L::Interface, fx::PopupOpen),
      Effect("PopupClose", 2, L::Interface, fx::PopupClose),
      Effect("Fail", 1, L::Jingle, fx::Fail),
      Effect("Success", 1, L::Jingle, fx::Success),
      Effect("StartLevel", 1, L::Handling, fx::StartLevel),
      Effect("ButtonTap", 2, L::Interface, fx::ButtonTap),
      Effect("BombExplosion", 3, L::Blast, fx::BombExplosion),
      Effect("BossDead", 1, L::Voice, fx::BossDead),
      Effect("BossDeadWoosh", 1, L::Blast, fx::BossDeadWoosh),
      Effect("BossLaugh", 1, L::Voice, fx::BossLaugh),
      Effect("BossHit", 2, L::Impact, fx::BossHit),
      Effect("ButtonToggle", 1, L::Interface, fx::ButtonToggle),
      Effect("DestructableHit", 2, L::Impact, fx::DestructableHit),
      Effect("EnemyHit", 3, L::Impact, fx::EnemyHit),
      Effect("EnemyHitVoice", 3, L::Voice, fx::EnemyHitVoice),
      Effect("BloodSplat", 3, L::Impact, fx::BloodSplat),
      Effect("PistolShot", 3, L::Weapon, fx::PistolShot),
      Effect("ShotgunShot", 2, L::Weapon, fx::ShotgunShot),
      Effect("RpgLaunch", 1, L::Weapon, fx::RpgLaunch),
      Effect("Ricochet", 4, L::Impact, fx::Ricochet),
      Effect("SlowMotionImpact", 1, L::Blast, fx::SlowMotionImpact),
      Effect("SlowMotionWoosh", 1, L::Handling, fx::SlowMotionWoosh),
      Effect("Domino", 5, L::Impact, fx::Domino),
      Effect("Aim", 1, L::Interface, fx::Aim),
      Effect("DynamicSmash", 3, L::Weapon, fx::DynamicSmash),  // its volume is the contact's loudness: made loud
      Effect("RadioStatic", 2, L::Handling, fx::RadioStatic),
      Effect("RadioNews", 2, L::Ambience, nullptr),
      Effect("GrenadeEquip", 1, L::Handling, fx::GrenadeEquip),
      Effect("GrenadeThrow", 2, L::Handling, fx::GrenadeThrow),
      Effect("GrenadeExplosion", 2, L::Blast, fx::GrenadeExplosion),
      Effect("GrenadeTimer", 1, L::Handling, fx::GrenadeTimer),
      Effect("KatanaEquip", 1, L::Handling, fx::KatanaEquip),
      Effect("KatanaSlash", 3, L::Handling, fx::KatanaSlash),
      Effect("PistolEquip", 1, L::Handling, fx::PistolEquip),
      Effect("RpgEquip", 1, L::Handling, fx::RpgEquip),
      Effect("ShotgunReload", 1, L::Handling, fx::ShotgunReload),
      Effect("RpgExplosion", 2, L::Blast, fx::RpgExplosion),
      Effect("MenuClick", 1, L::Interface, fx::MenuClick),
      Effect("ShieldOn", 1, L::Handling, fx::ShieldOn),
      Effect("ShieldOff", 1, L::Handling, fx::ShieldOff),
  };
  // Second pass for entries that need more than Effect can set. They are found by name, so their
  // place in the list does not matter.
  for (ClipRecipe& r : list) {
    if (r.name == "RadioNews") {
      r.loop = true;
      // Both rates are equal, so RenderClip does not halve this clip: the programme is rendered
      // directly at 11025 Hz. The render function set below replaces the null from the table.
      r.rate = r.renderRate = kRadioRate;
      r.render = [](Rng& rng, int variant) { return RadioProgramme(rng, variant, kRadioRate); };
    } else if (r.name == "GrenadeTimer") {
      // Played at pitch 2 / fuse time, so the 2 s of ticking last exactly the fuse.
      r.pitchMin = 0;
      r.pitchMax = 2;
      // A fixed length also switches trimming off, which would otherwise remove silence after the
      // last tick and upset the timing. A fuse of 4 s, for instance, plays at pitch 0.5.
      r.fixedSeconds = effects::kGrenadeTimerSeconds;
    } else if (IsHalfRate(r.name)) {
      // renderRate stays at kRate, twice this value, and that ratio is what makes RenderClip call
      // HalveRate.
      r.rate = kRate / 2;
    }
  }
  ClipRecipe main;
  main.name = "MainTrack";
  main.music = true;
  main.loudness = L::Music;
  main.loop = true;
  main.render = [](Rng& rng, int) { return MainTrack(rng); };
  // Copied after the shared fields are set, so the boss track differs only in name and render
  // function.
  ClipRecipe boss = main;
  boss.name = "BossTrack";
  boss.render = [](Rng& rng, int) { return BossTrack(rng); };
  list.push_back(main);
  list.push_back(boss);
  return list;
}

// Brings peaks above the knee smoothly under `ceiling` (a stateless curve, so loops stay seamless).
void SoftLimit(Samples& s, float ceiling) {
  // Below the knee samples pass unchanged. Above it the tanh starts with slope 1, so the curve has
  // no kink, and flattens towards the ceiling. With a ceiling of 0.891 the knee is 0.579, and a
  // sample of 1.0 comes out near 0.852.
  const float knee = 0.65f * ceiling;
  const float room = ceiling - knee;
  for (float& v : s) {
    float a = std::abs(v);
    if (a <= knee) continue;
    float limited = knee + room * std::tanh((a - knee) / room);
    v = v < 0 ? -limited : limited;
  }
}

// Halves the sample rate: everything above the new Nyquist frequency removed first.
Samples HalveRate(Samples s, int rate) {
  // The cut-off is 4410 Hz for a 22050 Hz input, somewhat under the new Nyquist frequency of 5512
  // Hz. Three second-order passes make the slope steep; what remains above that limit would fold
  // back as false tones when every other sample is dropped.
  for (int pass = 0; pass < 3; ++pass) Filter(s, FilterKind::LowPass, 0.2f * float(rate), 0.7071f, rate);
  Samples half(s.size() / 2);
  for (size_t i = 0; i < half.size(); ++i) half[i] = s[2 * i];
  return half;
}

// Drops the tail once it stays 60 dB under the peak (keeping 20 ms of it).
void TrimSilence(Samples& s, int rate) {
  float floor = PeakOf(s) * 0.001f;
  size_t last = s.size();
  while (last > 0 && std::abs(s[last - 1]) < floor) --last;
  // The min keeps the 20 ms allowance from lengthening a clip that has no silent tail.
  s.resize(std::min(s.size(), last + Frames(0.02f, rate)));
}

}  // namespace

const std::vector<ClipRecipe>& Catalogue() {
  // Built on the first call and kept until the program ends, so pointers from FindRecipe stay
  // valid as long as callers need them.
  static const std::vector<ClipRecipe> catalogue = Build();
  return catalogue;
}

const ClipRecipe* FindRecipe(const std::string& name) {
  for (const ClipRecipe& r : Catalogue())
    if (r.name == name) return &r;
  return nullptr;
}

uint64_t SeedOf(const std::string& name, int variant) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Taken as unsigned char so that bytes above 127 hash alike whether or not plain char is signed.
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  // The + 1 makes variant 0 alter the hash as well. Renaming a clip changes its seed, and with it
  // the random details of its sound.
  return h ^ (uint64_t(variant + 1) * 0x9E3779B97F4A7C15ull);
}

Samples RenderClip(const ClipRecipe& recipe, int variant) {
  // An entry without a render function gives an empty buffer, which callers must expect.
  if (!recipe.render) return {};
  Rng rng(SeedOf(recipe.name, variant));
  Samples s = recipe.render(rng, variant);
  if (s.empty()) return s;
  if (recipe.renderRate == 2 * recipe.rate) s = HalveRate(s, recipe.renderRate);
  // Loops skip this filter because it starts from a silent state: its settling would change the
  // start but not the end, and the seam would be heard.
  if (!recipe.loop) Filter(s, FilterKind::HighPass, 25, 0.7071f, recipe.rate);  // no DC, no inaudible rumble
  float measured = MeasuredOverWhole(recipe.loudness) ? RmsOf(s) : ShortTermRmsOf(s, 0.05f, recipe.rate);
  // A silent clip is left alone, which avoids dividing by zero. A Weapon clip targets -9 dB, or
  // 0.355, so one measured at 0.1 is scaled by about 3.55.
  if (measured > 0) Scale(s, FromDb(TargetDb(recipe.loudness)) / measured);
  // Must follow the scaling, which is what can push peaks past the ceiling.
  SoftLimit(s, FromDb(-1));
  if (recipe.fixedSeconds > 0) {
    FitLength(s, recipe.fixedSeconds, recipe.rate);
    // FitLength may cut through sound, so 3 ms of fade hide the edge. There is no fade-in, so the
    // start keeps its full attack.
    FadeEdges(s, 0, 0.003f, recipe.rate);
  } else if (!recipe.loop) {
    // Trimming comes before fading so that the fade falls on the tail that is kept.
    TrimSilence(s, recipe.rate);
    FadeEdges(s, 0.0005f, 0.02f, recipe.rate);
  }
  return s;
}

std::string ResourcePathOf(const ClipRecipe& recipe, int variant) {
  return std::string(recipe.music ? "Audio/Music/" : "Audio/Sounds/") + recipe.name + "_" + std::to_string(variant + 1);
}

}  // namespace trickshot::soundgen
