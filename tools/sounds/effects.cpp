#include "tools/sounds/effects.h"

#include "tools/sounds/music.h"
#include "tools/sounds/voice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace trickshot::soundgen::effects {

namespace {

// Filtered noise with an attack-decay envelope.
Samples Burst(Rng& rng, float seconds, FilterKind kind, float hz, float q, float attack, float decay) {
  Samples s = Noise(rng, seconds);
  Filter(s, kind, hz, q);
  AttackDecay(s, attack, decay);
  return s;
}

// A falling sine: the body of a thump, a kick, a boom.
Samples Thump(float fromHz, float toHz, float glide, float decay, float seconds) {
  Samples s = Oscillator(Wave::Sine, seconds, Glide(fromHz, toHz, glide), 0.25f);
  AttackDecay(s, 0.002f, decay);
  return s;
}

// A small mechanical click: a sharp resonant tick at `hz`.
Samples Click(Rng& rng, float hz, float decay = 0.006f) {
  Samples tick = Burst(rng, 0.05f, FilterKind::BandPass, hz, 2.5f, 0.0003f, decay);
  Samples ring = Modal({{hz, 0.5f, decay * 2}, {hz * 1.7f, 0.3f, decay * 1.5f}}, 0.05f);
  MixAt(tick, ring, 0, 1);
  return tick;
}

// Air moving past: noise through a band-pass that follows `centre`, swelling and fading.
Samples Whoosh(Rng& rng, float seconds, const Curve& centre, float q, float peakAt = 0.5f) {
  Samples s = Noise(rng, seconds);
  SweepFilter(s, FilterKind::BandPass, centre, q);
  Shape(s, [=](float t) {
    float u = t / seconds;
    float g = u < peakAt ? u / peakAt : (1 - u) / (1 - peakAt);
    return g * g;
  });
  return s;
}

// A tone with a sharp attack and a smooth fall, for UI blips and jingles.
Samples Blip(Wave wave, float seconds, const Curve& hz, float attack, float decay, float brightness = 3000) {
  Samples s = Oscillator(wave, seconds, hz);
  if (wave != Wave::Sine) Filter(s, FilterKind::LowPass, brightness);
  AttackDecay(s, attack, decay);
  FadeEdges(s, 0, 0.01f);
  return s;
}

struct ExplosionShape {
  float seconds;      // total length
  float thumpHz;      // where the sub thump starts
  float bodyDecay;    // seconds: the roar's decay
  float crackle;      // crackles per second at the start
  float debris;       // number of debris hits in the tail
  float drive;        // grit
  float brightness;   // the roar's starting cut-off
};

Samples Explosion(Rng& rng, const ExplosionShape& e) {
  Samples out = Thump(e.thumpHz, 38, 0.35f, e.bodyDecay * 0.7f, e.seconds);
  Scale(out, 1.1f);
  Samples roar = Noise(rng, e.seconds);
  SweepFilter(roar, FilterKind::LowPass, Glide(e.brightness, 180, e.seconds * 0.6f), 0.9f);
  AttackDecay(roar, 0.003f, e.bodyDecay);
  MixAt(out, roar, 0, 1.0f);
  // The first crack of the blast: broadband, a few milliseconds.
  Samples crack = Burst(rng, 0.06f, FilterKind::HighPass, 800, 0.7071f, 0.0005f, 0.012f);
  MixAt(out, crack, 0, 0.9f);
  // Burning crackle, thinning out.
  float density = e.crackle, length = e.seconds;
  Samples crackle = Crackle(rng, e.seconds, [=](float t) { return density * std::exp(-3 * t / length); });
  Filter(crackle, FilterKind::BandPass, 3000, 0.8f);
  MixAt(out, crackle, 0.05f, 0.9f);
  // Debris landing in the tail: small knocks of wood, stone and metal.
  for (int k = 0; k < int(e.debris); ++k) {
    float at = rng.Range(0.25f, e.seconds * 0.8f);
    float hz = rng.Range(350, 1800);
    Samples knock = Modal({{hz, 0.6f, 0.03f}, {hz * 2.3f, 0.3f, 0.02f}}, 0.12f);
    Samples grit = Burst(rng, 0.08f, FilterKind::BandPass, hz * 1.5f, 1.5f, 0.0005f, 0.015f);
    MixAt(knock, grit, 0, 0.8f);
    MixAt(out, knock, at, rng.Range(0.05f, 0.14f) * (1 - at / e.seconds));
  }
  Drive(out, e.drive);
  out = Reverb(out, 0.55f, 0.5f, 0.35f, 0.0f);
  FitLength(out, e.seconds);
  FadeEdges(out, 0, 0.2f);
  return out;
}

}  // namespace

Samples PopupOpen(Rng& rng, int variant) {
  float from = variant == 0 ? 380.0f : 440.0f, to = variant == 0 ? 880.0f : 990.0f;
  Samples pop = Blip(Wave::Sine, 0.2f, Glide(from, to, 0.09f), 0.006f, 0.05f);
  Samples air = Whoosh(rng, 0.18f, Glide(900, 3200, 0.18f), 1.2f, 0.4f);
  MixAt(pop, air, 0, 0.25f);
  return pop;
}

Samples PopupClose(Rng& rng, int variant) {
  float from = variant == 0 ? 820.0f : 900.0f, to = variant == 0 ? 360.0f : 400.0f;
  Samples pop = Blip(Wave::Sine, 0.15f, Glide(from, to, 0.09f), 0.004f, 0.04f);
  Samples air = Whoosh(rng, 0.15f, Glide(3000, 800, 0.15f), 1.2f, 0.3f);
  MixAt(pop, air, 0, 0.25f);
  return pop;
}

Samples Fail(Rng&, int) {
  // E5 C5 A4, then a low A minor chord that sags: a descending minor phrase.
  Samples out;
  const std::array<float, 3> steps = {76, 72, 69};
  for (size_t k = 0; k < steps.size(); ++k) {
    Samples n = Blip(Wave::Triangle, 0.35f, Constant(NoteHz(steps[k])), 0.01f, 0.16f);
    Samples edge = Blip(Wave::Square, 0.35f, Constant(NoteHz(steps[k])), 0.01f, 0.08f, 1800);
    MixAt(n, edge, 0, 0.25f);
    MixAt(out, n, 0.16f * float(k), 0.8f);
  }
  for (float m : {57.0f, 60.0f, 64.0f}) {
    Curve sag = [m](float t) { return NoteHz(m) * (1 - 0.03f * std::min(1.0f, t / 0.8f)); };
    Samples held = Oscillator(Wave::Triangle, 0.85f, sag);
    Samples edge = Oscillator(Wave::Square, 0.85f, sag);
    Filter(edge, FilterKind::LowPass, 1400);
    MixAt(held, edge, 0, 0.2f);
    AttackHoldRelease(held, 0.02f, 0.5f);
    MixAt(out, held, 0.48f, 0.45f);
  }
  return Reverb(out, 0.4f, 0.5f, 0.3f, 0.0f);
}

Samples Success(Rng& rng, int) {
  // A quick rising C major arpeggio into a held, brassy chord with sparkles on top.
  Samples out;
  const std::array<float, 4> steps = {72, 76, 79, 84};
  for (size_t k = 0; k < steps.size(); ++k) {
    Samples n = Blip(Wave::Saw, 0.3f, Constant(NoteHz(steps[k])), 0.005f, 0.12f, 4000);
    MixAt(out, n, 0.09f * float(k), 0.5f);
  }
  for (float m : {60.0f, 64.0f, 67.0f, 72.0f, 76.0f}) {
    Samples held = Oscillator(Wave::Saw, 1.6f, Constant(NoteHz(m) * 1.002f));
    Samples twin = Oscillator(Wave::Saw, 1.6f, Constant(NoteHz(m) * 0.998f), 0.3f);
    MixAt(held, twin, 0, 1);
    SweepFilter(held, FilterKind::LowPass, Glide(900, 3800, 0.25f), 0.8f);
    AttackHoldRelease(held, 0.03f, 0.9f);
    MixAt(out, held, 0.36f, 0.16f);
  }
  for (int k = 0; k < 6; ++k) {
    float hz = NoteHz(84 + float(rng.Below(3)) * 4 + 12);
    MixAt(out, Modal({{hz, 1, 0.12f}, {hz * 2.76f, 0.3f, 0.06f}}, 0.3f), 0.4f + 0.17f * float(k), 0.12f);
  }
  out = Reverb(out, 0.5f, 0.4f, 0.3f, 0.0f);
  FitLength(out, 2.1f);
  FadeEdges(out, 0, 0.3f);
  return out;
}

Samples StartLevel(Rng& rng, int) {
  // Cocking: two metal clicks; then a bright two-note chime.
  Samples out = Click(rng, 2600, 0.008f);
  MixAt(out, Click(rng, 1700, 0.01f), 0.07f, 1.2f);
  Samples chime = Modal({{1318, 1, 0.18f}, {1318 * 2.0f, 0.3f, 0.1f}, {1318 * 2.76f, 0.15f, 0.06f}}, 0.4f);
  Samples chime2 = Modal({{1760, 1, 0.2f}, {1760 * 2.0f, 0.3f, 0.1f}}, 0.35f);
  MixAt(out, chime, 0.13f, 0.5f);
  MixAt(out, chime2, 0.2f, 0.5f);
  FitLength(out, 0.55f);
  FadeEdges(out, 0, 0.05f);
  return out;
}

Samples ButtonTap(Rng& rng, int variant) {
  float hz = variant == 0 ? 3000.0f : 3400.0f;
  Samples tick = Blip(Wave::Sine, 0.05f, Glide(hz, hz * 0.8f, 0.02f), 0.0005f, 0.008f);
  MixAt(tick, Click(rng, hz * 1.4f, 0.002f), 0, 0.4f);
  return tick;
}

Samples MenuClick(Rng& rng, int) {
  Samples tick = Blip(Wave::Sine, 0.06f, Glide(1900, 1500, 0.02f), 0.0005f, 0.01f);
  Samples body = Blip(Wave::Sine, 0.06f, Constant(620), 0.0005f, 0.012f);
  MixAt(tick, body, 0, 0.5f);
  MixAt(tick, Click(rng, 2600, 0.002f), 0, 0.3f);
  return tick;
}

Samples ButtonToggle(Rng& rng, int) {
  // A two-stage switch: the lever's first contact, then the snap home.
  Samples out = Click(rng, 1300, 0.006f);
  Scale(out, 0.6f);
  MixAt(out, Click(rng, 2200, 0.008f), 0.028f, 1.0f);
  MixAt(out, Thump(300, 180, 0.02f, 0.015f, 0.05f), 0.028f, 0.4f);
  FitLength(out, 0.09f);
  FadeEdges(out, 0, 0.01f);
  return out;
}

Samples BombExplosion(Rng& rng, int variant) {
  const std::array<float, 3> thump = {95, 85, 105};
  return Explosion(rng, {1.8f, thump[size_t(variant % 3)], 0.42f, 260, 14, 1.8f, 4200});
}

Samples GrenadeExplosion(Rng& rng, int variant) {
  return Explosion(rng, {1.3f, variant == 0 ? 120.0f : 130.0f, 0.26f, 200, 7, 2.2f, 5200});
}

Samples RpgExplosion(Rng& rng, int variant) {
  Samples out = Explosion(rng, {1.8f, variant == 0 ? 90.0f : 80.0f, 0.5f, 320, 16, 2.0f, 4800});
  // A rolling echo off distant walls.
  Samples echo = Burst(rng, 1.0f, FilterKind::LowPass, 500, 0.7071f, 0.05f, 0.25f);
  MixAt(out, echo, 0.35f, 0.25f);
  FitLength(out, 1.8f);
  FadeEdges(out, 0, 0.2f);
  return out;
}

Samples BossDead(Rng& rng, int) {
  // A long falling groan from a big throat, then the body hitting the floor.
  std::vector<Syllable> groan = {{0.0f, 0.85f, 115, 58, 'o', 'w', 0.06f, 1.0f}};
  Samples out = Voice(rng, groan, VoiceStyle{0.8f, 0.4f, 0.6f, 0.12f});
  Samples thud = Thump(90, 40, 0.1f, 0.15f, 0.45f);
  Samples dust = Burst(rng, 0.4f, FilterKind::LowPass, 700, 0.7071f, 0.002f, 0.08f);
  MixAt(thud, dust, 0, 0.6f);
  MixAt(out, thud, 0.9f, 0.8f);
  out = Reverb(out, 0.5f, 0.5f, 0.25f, 0.0f);
  FitLength(out, 1.4f);
  FadeEdges(out, 0, 0.1f);
  return out;
}

Samples BossDeadWoosh(Rng& rng, int) {
  // A slow, deep swell: a band of noise rising and sinking, over a sub tone that swells with it.
  Samples swell = Whoosh(rng, 1.8f, [](float t) { return 180 + 700 * std::sin(kPi * std::min(1.0f, t / 1.8f)); }, 1.4f,
                         0.55f);
  Samples sub = Oscillator(Wave::Sine, 1.8f, Glide(70, 45, 1.8f));
  Shape(sub, [](float t) { return std::sin(kPi * std::min(1.0f, t / 1.8f)); });
  MixAt(swell, sub, 0, 0.5f);
  Samples out = Reverb(swell, 0.8f, 0.5f, 0.4f, 0.0f);
  FitLength(out, 1.9f);
  FadeEdges(out, 0.01f, 0.15f);
  return out;
}

Samples BossLaugh(Rng& rng, int) {
  // "Mwa-ha-ha-haaa": a hummed onset opening into "a", then breathy "ha"s falling in pitch.
  std::vector<Syllable> laugh = {
      {0.00f, 0.30f, 105, 98, 'm', 'a', 0.0f, 0.9f},
      {0.40f, 0.15f, 102, 92, 'a', 'a', 0.08f, 1.0f},
      {0.70f, 0.15f, 96, 88, 'a', 'a', 0.08f, 1.0f},
      {1.00f, 0.55f, 92, 70, 'a', 'o', 0.09f, 1.0f},
  };
  Samples out = Voice(rng, laugh, VoiceStyle{0.82f, 0.3f, 0.35f, 0.1f});
  out = Reverb(out, 0.5f, 0.5f, 0.15f, 0.0f);
  FitLength(out, 1.85f);
  FadeEdges(out, 0, 0.15f);
  return out;
}

Samples BossHit(Rng& rng, int variant) {
  Samples out = Thump(variant == 0 ? 150.0f : 135.0f, 60, 0.06f, 0.07f, 0.4f);
  Scale(out, 0.7f);
  MixAt(out, Burst(rng, 0.12f, FilterKind::BandPass, 380, 0.9f, 0.0005f, 0.04f), 0, 1.4f);
  MixAt(out, Burst(rng, 0.1f, FilterKind::LowPass, 1600, 0.7071f, 0.0005f, 0.018f), 0, 0.9f);
  std::vector<Syllable> grunt = {{0.03f, 0.2f, variant == 0 ? 105.0f : 95.0f, 80, 'u', 'u', 0.01f, 1.0f}};
  MixAt(out, Voice(rng, grunt, VoiceStyle{0.85f, 0.4f, 0.4f, 0.1f}), 0, 0.9f);
  FitLength(out, 0.42f);
  FadeEdges(out, 0, 0.05f);
  return out;
}

Samples DestructableHit(Rng& rng, int variant) {
  if (variant == 0) {
    // Wood: a hollow, low-pitched crack with a short splintering rattle.
    Samples out = Modal({{520, 1, 0.05f}, {1150, 0.6f, 0.035f}, {1870, 0.35f, 0.02f}, {2900, 0.2f, 0.012f}}, 0.3f);
    MixAt(out, Burst(rng, 0.05f, FilterKind::BandPass, 1800, 1.0f, 0.0003f, 0.006f), 0, 1.2f);
    for (int k = 0; k < 5; ++k)
      MixAt(out, Click(rng, rng.Range(900, 2500), 0.004f), 0.02f + 0.025f * float(k), 0.3f);
    return out;
  }
  // Glass: bright, inharmonic rings and tinkling fragments.
  Samples out = Modal({{3100, 0.8f, 0.12f}, {4470, 0.6f, 0.09f}, {5930, 0.4f, 0.07f}, {7710, 0.3f, 0.05f}}, 0.32f);
  MixAt(out, Burst(rng, 0.05f, FilterKind::HighPass, 2500, 0.7071f, 0.0003f, 0.01f), 0, 1.0f);
  for (int k = 0; k < 7; ++k) {
    float hz = rng.Range(3500, 8500);
    MixAt(out, Modal({{hz, 1, 0.03f}}, 0.06f), rng.Range(0.03f, 0.24f), 0.25f);
  }
  return out;
}

Samples EnemyHit(Rng& rng, int variant) {
  const std::array<float, 3> pitch = {150, 135, 165};
  Samples out = Thump(pitch[size_t(variant % 3)] * 1.4f, 90, 0.05f, 0.05f, 0.26f);
  Scale(out, 0.6f);
  MixAt(out, Burst(rng, 0.1f, FilterKind::BandPass, 420, 0.9f, 0.0005f, 0.035f), 0, 1.6f);
  MixAt(out, Burst(rng, 0.03f, FilterKind::BandPass, 1500, 1.2f, 0.0003f, 0.006f), 0, 0.7f);  // the slap
  Drive(out, 1.4f);
  FadeEdges(out, 0, 0.03f);
  return out;
}

Samples EnemyHitVoice(Rng& rng, int variant) {
  // "Ugh", "oof", "uh": short, falling, pushed out from the chest.
  const std::array<Syllable, 3> grunts = {{
      {0.0f, 0.26f, 175, 130, 'u', 'u', 0.015f, 1.0f},
      {0.0f, 0.3f, 190, 140, 'U', 'w', 0.05f, 1.0f},
      {0.0f, 0.22f, 160, 125, 'A', 'u', 0.02f, 1.0f},
  }};
  Samples out = Voice(rng, {grunts[size_t(variant % 3)]}, VoiceStyle{1.0f, 0.35f, 0.1f, 0.1f});
  FitLength(out, 0.4f);
  FadeEdges(out, 0, 0.04f);
  return out;
}

Samples BloodSplat(Rng& rng, int variant) {
  // A wet slap (noise through a falling band), then droplets landing.
  Samples out = Noise(rng, 0.3f);
  SweepFilter(out, FilterKind::BandPass, Glide(2400, 380, 0.08f), 1.3f);
  AttackDecay(out, 0.001f, 0.04f);
  Drive(out, 2.0f);
  int drops = 4 + variant;
  for (int k = 0; k < drops; ++k) {
    float hz = rng.Range(600, 1200);
    Samples drop = Blip(Wave::Sine, 0.03f, Glide(hz, hz * 0.45f, 0.02f), 0.001f, 0.008f);
    MixAt(out, drop, rng.Range(0.05f, 0.24f), rng.Range(0.15f, 0.3f));
  }
  FitLength(out, 0.3f);
  FadeEdges(out, 0, 0.03f);
  return out;
}

Samples PistolShot(Rng& rng, int variant) {
  // A sharp, bright crack, a short body and a quick room tail.
  const std::array<float, 3> body = {1100, 950, 1250};
  Samples out = Burst(rng, 0.4f, FilterKind::HighPass, 2000, 0.7071f, 0.0002f, 0.014f);
  Scale(out, 1.8f);
  MixAt(out, Burst(rng, 0.4f, FilterKind::BandPass, body[size_t(variant % 3)], 1.0f, 0.0005f, 0.03f), 0, 0.7f);
  MixAt(out, Thump(190, 85, 0.03f, 0.03f, 0.2f), 0, 0.3f);
  out[0] += 0.9f;  // the muzzle's first pressure jump
  Drive(out, 1.5f);
  Samples tail = Burst(rng, 0.4f, FilterKind::LowPass, 2200, 0.7071f, 0.01f, 0.09f);
  MixAt(out, tail, 0.01f, 0.12f);
  FitLength(out, 0.4f);
  FadeEdges(out, 0, 0.05f);
  return out;
}

Samples ShotgunShot(Rng& rng, int variant) {
  // Lower and wider than the pistol: a heavy thump, a darker blast and a longer tail.
  Samples out = Burst(rng, 0.6f, FilterKind::LowPass, variant == 0 ? 2600.0f : 2300.0f, 0.7071f, 0.0005f, 0.06f);
  Scale(out, 1.2f);
  MixAt(out, Thump(120, 42, 0.08f, 0.09f, 0.6f), 0, 0.55f);
  MixAt(out, Burst(rng, 0.6f, FilterKind::BandPass, 550, 0.8f, 0.0005f, 0.08f), 0, 1.3f);
  MixAt(out, Burst(rng, 0.05f, FilterKind::HighPass, 900, 0.7071f, 0.0003f, 0.008f), 0, 0.5f);
  Drive(out, 2.2f);
  Samples tail = Burst(rng, 0.6f, FilterKind::LowPass, 1200, 0.7071f, 0.02f, 0.18f);
  MixAt(out, tail, 0.02f, 0.2f);
  FitLength(out, 0.6f);
  FadeEdges(out, 0, 0.08f);
  return out;
}

Samples RpgLaunch(Rng& rng, int) {
  // A pop and an ignition whoosh, then the motor's hiss and rumble, slowly going away.
  const float seconds = 2.6f;
  Samples out = Burst(rng, 0.2f, FilterKind::LowPass, 1800, 0.7071f, 0.0005f, 0.03f);
  MixAt(out, Thump(140, 60, 0.05f, 0.06f, 0.3f), 0, 0.9f);
  Samples ignition = Whoosh(rng, 0.5f, Glide(300, 2200, 0.4f), 1.0f, 0.6f);
  MixAt(out, ignition, 0.02f, 1.4f);
  Samples hiss = Noise(rng, seconds);
  SweepFilter(hiss, FilterKind::BandPass, [&](float t) { return 2200 + 500 * std::sin(2 * kPi * 7 * t) - 300 * t; }, 0.9f);
  Samples rumble = Noise(rng, seconds);
  Filter(rumble, FilterKind::LowPass, 220);
  Filter(rumble, FilterKind::LowPass, 220);
  MixAt(hiss, rumble, 0, 2.5f);
  Shape(hiss, [=](float t) {
    float in = std::min(1.0f, std::max(0.0f, t - 0.12f) / 0.25f);
    return in * (1 - 0.55f * t / seconds);
  });
  MixAt(out, hiss, 0, 0.6f);
  FitLength(out, seconds);
  FadeEdges(out, 0, 0.3f);
  return out;
}

Samples Ricochet(Rng& rng, int variant) {
  // A metallic ping whose pitch falls away: the bullet whining off into the distance.
  const std::array<float, 4> start = {3800, 4400, 3300, 4900};
  const std::array<float, 4> fall = {0.5f, 0.42f, 0.58f, 0.47f};
  float f0 = start[size_t(variant % 4)];
  float seconds = 0.45f;
  Curve pitch = [=](float t) {
    return f0 * std::exp(std::log(fall[size_t(variant % 4)]) * std::min(1.0f, t / 0.38f)) *
           (1 + 0.01f * std::sin(2 * kPi * 23 * t));
  };
  Samples whine = Oscillator(Wave::Sine, seconds, pitch);
  Samples partial = Oscillator(Wave::Sine, seconds, [&](float t) { return pitch(t) * 1.52f; }, 0.2f);
  MixAt(whine, partial, 0, 0.25f);
  Shape(whine, [](float t) { return std::min(1.0f, t / 0.004f) * std::exp(-t / 0.16f); });
  Samples hit = Click(rng, 2800, 0.004f);
  MixAt(whine, hit, 0, 1.0f);
  FadeEdges(whine, 0, 0.05f);
  return whine;
}

Samples SlowMotionImpact(Rng& rng, int) {
  // A deep sub boom, thick and slow, in a very large room.
  Samples out = Thump(95, 36, 0.5f, 0.45f, 1.0f);
  Samples body = Burst(rng, 1.0f, FilterKind::LowPass, 600, 0.7071f, 0.004f, 0.25f);
  MixAt(out, body, 0, 1.2f);
  Drive(out, 2.4f);  // harmonics of the boom, which is all a phone speaker can play of it
  out = Reverb(out, 0.95f, 0.65f, 0.6f, 0.9f);
  FitLength(out, 1.9f);
  FadeEdges(out, 0, 0.3f);
  return out;
}

Samples SlowMotionWoosh(Rng& rng, int) {
  // Time stretching downwards: a band of noise and a tone sliding slowly into the depths.
  Samples out = Whoosh(rng, 1.3f, Glide(1800, 140, 1.1f), 1.6f, 0.25f);
  Samples tone = Oscillator(Wave::Saw, 1.3f, Glide(240, 55, 1.0f));
  Filter(tone, FilterKind::LowPass, 700);
  Shape(tone, [](float t) { return std::min(1.0f, t / 0.15f) * std::exp(-t / 0.5f); });
  MixAt(out, tone, 0, 0.35f);
  out = Reverb(out, 0.7f, 0.5f, 0.3f, 0.0f);
  FitLength(out, 1.35f);
  FadeEdges(out, 0.005f, 0.2f);
  return out;
}

Samples Domino(Rng& rng, int variant) {
  // A wooden clack; the five variants climb a major pentatonic scale, so a run of falling
  // dominoes played in order rises like a tune.
  const std::array<float, 5> steps = {1.0f, 9.0f / 8, 5.0f / 4, 3.0f / 2, 5.0f / 3};
  float hz = 720 * steps[size_t(variant % 5)];
  Samples out = Modal({{hz, 1, 0.035f}, {hz * 2.71f, 0.35f, 0.015f}, {hz * 4.1f, 0.15f, 0.008f}}, 0.16f);
  MixAt(out, Burst(rng, 0.03f, FilterKind::BandPass, hz * 2.2f, 1.5f, 0.0003f, 0.004f), 0, 0.8f);
  FadeEdges(out, 0, 0.02f);
  return out;
}

Samples Aim(Rng& rng, int) {
  Samples out = Blip(Wave::Sine, 0.1f, Glide(650, 1250, 0.05f), 0.003f, 0.025f);
  MixAt(out, Click(rng, 2000, 0.002f), 0, 0.3f);
  return out;
}

Samples DynamicSmash(Rng& rng, int variant) {
  // A crunchy crash: a broad smash, splinters and clatter, quite loud.
  Samples out = Burst(rng, 0.5f, FilterKind::BandPass, variant == 1 ? 1400.0f : 1000.0f, 0.6f, 0.0005f, 0.05f);
  Scale(out, 1.4f);
  MixAt(out, Thump(160, 70, 0.05f, 0.05f, 0.3f), 0, 0.8f);
  Samples crunch = Crackle(rng, 0.35f, [](float t) { return 900 * std::exp(-t / 0.1f); });
  Filter(crunch, FilterKind::BandPass, 2500, 0.9f);
  MixAt(out, crunch, 0.005f, 1.5f);
  for (int k = 0; k < 5 + variant; ++k) {
    float hz = rng.Range(500, 2600);
    MixAt(out, Modal({{hz, 1, 0.03f}, {hz * 2.4f, 0.4f, 0.015f}}, 0.1f), rng.Range(0.02f, 0.35f), 0.25f);
  }
  Drive(out, 2.0f);
  FitLength(out, 0.5f);
  FadeEdges(out, 0, 0.06f);
  return out;
}

Samples RadioStatic(Rng& rng, int variant) {
  // Tuning across the dial: band-limited hiss that crackles and swells, with a whistling carrier.
  const float seconds = variant == 0 ? 0.65f : 0.75f;
  Samples hiss = Noise(rng, seconds);
  Filter(hiss, FilterKind::HighPass, 350, 0.7071f);
  Filter(hiss, FilterKind::LowPass, 3400, 0.7071f);
  float flutter = rng.Range(9, 14);
  Shape(hiss, [=](float t) { return 0.6f + 0.4f * std::sin(2 * kPi * flutter * t); });
  Samples pops = Crackle(rng, seconds, Constant(60));
  Filter(pops, FilterKind::BandPass, 1500, 0.7f);
  MixAt(hiss, pops, 0, 1.5f);
  Curve carrier = variant == 0 ? Curve([](float t) { return 500 + 2600 * t - 1200 * t * t; })
                               : Curve([](float t) { return 1900 - 1500 * t; });
  Samples whistle = Oscillator(Wave::Sine, seconds, carrier);
  MixAt(hiss, whistle, 0, 0.25f);
  AttackHoldRelease(hiss, 0.03f, 0.12f);
  return hiss;
}

Samples GrenadeEquip(Rng& rng, int) {
  // The pin pulled: a short scrape, then a small metallic "tink".
  Samples out = Burst(rng, 0.06f, FilterKind::HighPass, 3000, 0.7071f, 0.01f, 0.015f);
  Scale(out, 0.4f);
  Samples tink = Modal({{2900, 1, 0.07f}, {4150, 0.5f, 0.05f}, {6300, 0.25f, 0.03f}}, 0.3f);
  MixAt(out, tink, 0.05f, 1.0f);
  FadeEdges(out, 0.002f, 0.04f);
  return out;
}

Samples GrenadeThrow(Rng& rng, int variant) {
  float seconds = variant == 0 ? 0.35f : 0.3f;
  return Whoosh(rng, seconds, [=](float t) { return 500 + 1300 * std::sin(kPi * std::min(1.0f, t / seconds)); }, 1.8f,
                0.45f);
}

Samples GrenadeTimer(Rng&, int) {
  // Beeps that come faster and higher, ending in one long tone on the fuse's last moment.
  const float end = kGrenadeTimerSeconds;
  Samples out(Frames(end), 0.0f);
  float t = 0, interval = 0.3f;
  int k = 0;
  while (t + interval < end - 0.12f) {
    float hz = 1900 + 35 * float(k);
    Samples beep = Blip(Wave::Square, 0.045f, Constant(hz), 0.002f, 0.02f, 4500);
    MixAt(out, beep, t, 1.0f);
    t += interval;
    interval = std::max(0.055f, interval * 0.86f);
    ++k;
  }
  // The next beep never ends: it holds until the fuse runs out.
  Samples tone = Oscillator(Wave::Square, end - t, Constant(2400));
  Filter(tone, FilterKind::LowPass, 4500);
  AttackHoldRelease(tone, 0.002f, 0.01f);
  MixAt(out, tone, t, 0.9f);
  FitLength(out, end);
  return out;
}

Samples KatanaEquip(Rng& rng, int) {
  // Unsheathing: the blade scraping out of its scabbard, then ringing free.
  Samples scrape = Noise(rng, 0.3f);
  SweepFilter(scrape, FilterKind::BandPass, Glide(3500, 6500, 0.28f), 3.0f);
  Shape(scrape, [](float t) { return std::min(1.0f, t / 0.25f) * (t < 0.28f ? 1.0f : std::exp(-(t - 0.28f) / 0.01f)); });
  Samples ring = Modal({{2230, 0.6f, 0.35f}, {3610, 0.8f, 0.3f}, {5290, 0.5f, 0.22f}, {3640, 0.4f, 0.3f}}, 0.55f);
  Samples out = scrape;
  MixAt(out, ring, 0.26f, 0.7f);
  FitLength(out, 0.8f);
  FadeEdges(out, 0.002f, 0.1f);
  return out;
}

Samples KatanaSlash(Rng& rng, int variant) {
  const std::array<float, 3> seconds = {0.28f, 0.24f, 0.32f};
  float s = seconds[size_t(variant % 3)];
  return Whoosh(rng, s, [=](float t) { return 1200 + 3200 * std::sin(kPi * std::min(1.0f, t / s)); }, 2.5f, 0.4f);
}

Samples PistolEquip(Rng& rng, int) {
  // The slide racked: back (a scrape and a click), then forward (a harder snap).
  Samples out = Burst(rng, 0.06f, FilterKind::BandPass, 3200, 1.5f, 0.005f, 0.02f);
  Scale(out, 0.5f);
  MixAt(out, Click(rng, 1800, 0.01f), 0.04f, 0.8f);
  MixAt(out, Burst(rng, 0.05f, FilterKind::BandPass, 3600, 1.5f, 0.004f, 0.012f), 0.17f, 0.4f);
  MixAt(out, Click(rng, 2300, 0.012f), 0.2f, 1.2f);
  MixAt(out, Thump(400, 250, 0.02f, 0.02f, 0.08f), 0.2f, 0.4f);
  FitLength(out, 0.4f);
  FadeEdges(out, 0, 0.05f);
  return out;
}

Samples RpgEquip(Rng& rng, int) {
  // A heavy tube set on the shoulder, then the latch closing.
  Samples out = Thump(110, 65, 0.05f, 0.09f, 0.35f);
  MixAt(out, Burst(rng, 0.3f, FilterKind::LowPass, 800, 0.7071f, 0.001f, 0.05f), 0, 0.8f);
  Samples ring = Modal({{310, 0.3f, 0.12f}, {720, 0.2f, 0.08f}}, 0.3f);  // the hollow tube
  MixAt(out, ring, 0, 1.0f);
  MixAt(out, Click(rng, 1400, 0.012f), 0.3f, 1.0f);
  MixAt(out, Click(rng, 2600, 0.008f), 0.34f, 0.7f);
  FitLength(out, 0.6f);
  FadeEdges(out, 0, 0.05f);
  return out;
}

Samples ShotgunReload(Rng& rng, int) {
  // The pump: "chk" back, "chk" forward, each a slide and a hard stop.
  Samples out;
  const std::array<float, 2> at = {0.0f, 0.22f};
  const std::array<float, 2> hz = {1100, 1600};
  for (size_t k = 0; k < 2; ++k) {
    MixAt(out, Burst(rng, 0.06f, FilterKind::BandPass, hz[k] * 2, 1.2f, 0.01f, 0.015f), at[k], 0.5f);
    MixAt(out, Click(rng, hz[k], 0.015f), at[k] + 0.04f, 1.2f);
    MixAt(out, Thump(260, 160, 0.02f, 0.025f, 0.1f), at[k] + 0.04f, 0.5f);
  }
  FitLength(out, 0.6f);
  FadeEdges(out, 0, 0.05f);
  return out;
}

namespace {

// A glassy hum gliding from `from` to `to` Hz: three slightly detuned partials with a fast shimmer,
// over a band of fizz that follows the glide, swelling in and out.
Samples FieldSweep(Rng& rng, float seconds, float from, float to) {
  Curve glide = Glide(from, to, seconds);
  Samples out(Frames(seconds), 0.0f);
  const float partials[][2] = {{1.0f, 0.5f}, {1.503f, 0.3f}, {2.01f, 0.2f}};
  for (const auto& p : partials) {
    const float ratio = p[0];
    Samples tone = Oscillator(Wave::Sine, seconds, [=](float t) { return glide(t) * ratio; });
    MixAt(out, tone, 0, p[1]);
  }
  const float shimmer = rng.Range(22, 28);
  Shape(out, [=](float t) { return 0.75f + 0.25f * std::sin(2 * kPi * shimmer * t); });
  Samples fizz = Noise(rng, seconds);
  SweepFilter(fizz, FilterKind::BandPass, [=](float t) { return glide(t) * 2.5f; }, 2.0f);
  MixAt(out, fizz, 0, 0.35f);
  AttackHoldRelease(out, 0.06f, 0.2f);
  return out;
}

}  // namespace

Samples ShieldOn(Rng& rng, int) { return FieldSweep(rng, 0.55f, 320, 1250); }

Samples ShieldOff(Rng& rng, int) {
  Samples out = FieldSweep(rng, 0.6f, 1250, 260);
  Samples sparks = Crackle(rng, 0.6f, Ramp(40, 4, 0.6f));
  Filter(sparks, FilterKind::HighPass, 2500, 0.7071f);
  MixAt(out, sparks, 0, 0.6f);
  return out;
}

}  // namespace trickshot::soundgen::effects
