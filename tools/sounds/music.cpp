/*
 * Synthesises two music tracks and a radio programme as loops whose ends join their starts. Each
 * instrument function returns one note as a buffer, which LoopBuilder mixes in at a beat position,
 * wrapping past the end. The two tracks fill separate drum, tonal and reverb-send loops of equal
 * length, which MasterLoop joins; the radio programme fills one loop and sends it through Tinny.
 * Filters and reverb on a finished loop go through Circular, since starting them from silence
 * would leave a seam. One Rng is passed along by reference, so the order of calls decides which
 * random numbers a sound gets.
 */
#include "tools/sounds/music.h"

#include "tools/sounds/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace trickshot::soundgen {

// Twelve semitones double the frequency and 69 is the fixed point: 81 gives 440 x 2^(12/12) = 880
// Hz and 57 gives 220 Hz. Fractional notes work too, since the division is in floating point.
float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12); }

LoopBuilder::LoopBuilder(float bpm, int beats, int rate) : bpm_(bpm), rate_(rate) {
  // Uses the same formula as FrameOf, so FrameOf(beats) equals the loop's length. 48 beats at 126
  // bpm last 48 x 60 / 126 = 22.86 s. The bpm must be above zero, as it is the divisor.
  loop_.assign(size_t(std::llround(double(beats) * 60.0 / bpm * rate)), 0.0f);
}

// Converts the absolute beat each time instead of adding up steps, so the rounding error does not
// build up over the loop.
size_t LoopBuilder::FrameOf(double beat) const { return size_t(std::llround(beat * 60.0 / bpm_ * rate_)); }

void LoopBuilder::Add(const Samples& sound, double beat, float gain) { MixWrapped(loop_, sound, FrameOf(beat), gain); }

Samples Circular(const Samples& loop, const std::function<Samples(const Samples&)>& effect) {
  // Two passes back to back: the second one starts with the tails of the first, which is the
  // steady state of a loop that repeats (tails longer than one loop are negligible).
  Samples twice = loop;
  twice.insert(twice.end(), loop.begin(), loop.end());
  Samples processed = effect(twice);
  // An effect may hand back more or fewer frames than it was given. Fixing the length here keeps
  // the slice below inside the buffer: a longer tail is cut and missing frames become silence.
  processed.resize(twice.size(), 0.0f);
  // The result has exactly the input's length, which callers rely on when they add it to another
  // loop frame by frame.
  return Samples(processed.begin() + std::ptrdiff_t(loop.size()), processed.begin() + std::ptrdiff_t(2 * loop.size()));
}

namespace {

// --- instruments (each returns one note, starting at its attack) ---

Samples Kick(Rng& rng, int rate, float weight = 1) {
  // The weight changes only the start of the pitch drop, not the level: 1 starts at 170 Hz, the
  // boss track's 0.9 at 153 Hz, and both head for 46 Hz.
  Samples body = Oscillator(Wave::Sine, 0.45f, Glide(170 * weight, 46, 0.09f), 0.25f, rate);
  AttackDecay(body, 0.001f, 0.16f, rate);
  Drive(body, 1.6f);  // upper harmonics, so small speakers still hear the beat
  Samples click = Noise(rng, 0.01f, rate);
  Filter(click, FilterKind::HighPass, 2500, 0.7071f, rate);
  AttackDecay(click, 0.0005f, 0.003f, rate);
  // Mixed in after Drive, so the click is not distorted along with the body.
  MixAt(body, click, 0, 0.25f, rate);
  return body;
}

Samples Snare(Rng& rng, int rate, float decay = 0.09f) {
  Samples noise = Noise(rng, 0.35f, rate);
  Filter(noise, FilterKind::BandPass, 2200, 0.6f, rate);
  Filter(noise, FilterKind::HighPass, 700, 0.7071f, rate);
  AttackDecay(noise, 0.001f, decay, rate);
  Samples body = Oscillator(Wave::Triangle, 0.2f, Glide(200, 165, 0.05f), 0, rate);
  AttackDecay(body, 0.001f, 0.05f, rate);
  MixAt(noise, body, 0, 0.7f, rate);
  return noise;
}

Samples Hat(Rng& rng, int rate, bool open) {
  Samples noise = Noise(rng, open ? 0.3f : 0.08f, rate);
  // Keeps the cutoff below half the sample rate, the highest frequency the samples can hold. At a
  // rate of 44100 the limit is 17640 and 7000 is used; at 11025 the limit of 4410 wins.
  Filter(noise, FilterKind::HighPass, std::min(7000.0f, 0.4f * float(rate)), 0.7071f, rate);
  AttackDecay(noise, 0.0005f, open ? 0.1f : 0.022f, rate);
  return noise;
}

Samples Tom(Rng& rng, float hz, int rate) {
  // Starts a fifth above the requested pitch and drops to it: a 98 Hz tom begins at 147 Hz.
  Samples body = Oscillator(Wave::Sine, 0.5f, Glide(hz * 1.5f, hz, 0.06f), 0.25f, rate);
  AttackDecay(body, 0.001f, 0.2f, rate);
  Samples skin = Noise(rng, 0.1f, rate);
  Filter(skin, FilterKind::LowPass, 1200, 0.7071f, rate);
  AttackDecay(skin, 0.001f, 0.03f, rate);
  MixAt(body, skin, 0, 0.3f, rate);
  Drive(body, 1.2f);
  return body;
}

Samples Bass(float hz, float seconds, int rate, float drive = 0) {
  Samples saw = Oscillator(Wave::Saw, seconds, Constant(hz), 0, rate);
  Samples sub = Oscillator(Wave::Sine, seconds, Constant(hz), 0, rate);
  MixAt(saw, sub, 0, 0.8f, rate);
  // A plucked filter: bright on the attack, then settling, as a bass guitar does.
  SweepFilter(saw, FilterKind::LowPass, Glide(1600, 420, 0.18f), 1.1f, rate);
  Drive(saw, drive);
  // The release shrinks for notes under 0.08 s, so it takes up at most half of the note.
  AttackHoldRelease(saw, 0.004f, std::min(0.04f, seconds * 0.5f), rate);
  return saw;
}

Samples PadNote(float hz, float seconds, int rate, float brightness = 1100) {
  // Two saws 0.35% above and below the pitch drift in and out of step, which thickens the sound.
  // Around 440 Hz they run at 441.5 and 438.5 Hz and beat about three times a second.
  Samples a = Oscillator(Wave::Saw, seconds, Constant(hz * 1.0035f), 0, rate);
  Samples b = Oscillator(Wave::Saw, seconds, Constant(hz * 0.9965f), 0.37f, rate);
  MixAt(a, b, 0, 1, rate);
  Filter(a, FilterKind::LowPass, brightness, 0.7071f, rate);
  AttackHoldRelease(a, 0.12f, std::min(0.3f, seconds * 0.4f), rate);
  return a;
}

Samples Lead(float hz, float seconds, int rate, float vibratoDepth = 0.004f, float brightness = 2600) {
  Curve pitch = [=](float t) {
    // Vibrato is absent for the first 0.15 s and reaches full depth at 0.35 s, so short notes stay
    // nearly straight while long ones start to sing. At 0.25 s the factor is (0.25 - 0.15) / 0.2 =
    // 0.5.
    float depth = vibratoDepth * std::clamp((t - 0.15f) / 0.2f, 0.0f, 1.0f);
    return hz * (1 + depth * std::sin(2 * kPi * 5.5f * t));
  };
  // Both oscillators follow the same pitch curve, so the vibrato moves them together and they do
  // not drift apart.
  Samples sq = Oscillator(Wave::Square, seconds, pitch, 0, rate);
  Samples saw = Oscillator(Wave::Saw, seconds, pitch, 0.1f, rate);
  MixAt(sq, saw, 0, 0.7f, rate);
  Filter(sq, FilterKind::LowPass, brightness, 0.9f, rate);
  AttackHoldRelease(sq, 0.008f, std::min(0.07f, seconds * 0.4f), rate);
  return sq;
}

Samples PluckNote(Rng& rng, float hz, float seconds, int rate) {
  Samples p = Pluck(rng, hz, seconds, 0.4f, rate);
  Filter(p, FilterKind::LowPass, 3200, 0.7071f, rate);
  // The string can still be ringing where the buffer ends; the fade brings it to zero so the cut
  // does not click.
  FadeEdges(p, 0, 0.02f, rate);
  return p;
}

Samples BrassStab(const std::vector<float>& midis, float seconds, int rate) {
  Samples out(Frames(seconds, rate), 0.0f);
  for (float m : midis) {
    for (float detune : {0.996f, 1.0f, 1.004f}) {
      Samples s = Oscillator(Wave::Saw, seconds, Constant(NoteHz(m) * detune), detune, rate);
      // Three detuned saws at a third each add up to no more than one saw at full level. The level
      // still grows with the number of notes in the chord.
      MixAt(out, s, 0, 1.0f / 3, rate);
    }
  }
  SweepFilter(out, FilterKind::LowPass, Glide(2400, 500, 0.35f), 1.0f, rate);
  AttackDecay(out, 0.012f, 0.3f, rate);
  FadeEdges(out, 0, 0.03f, rate);
  return out;
}

Samples Bell(float hz, float seconds, int rate) {
  // The ratios 2.76 and 5.4 are not whole multiples of the pitch, which gives the metallic colour.
  // Higher partials are weaker and shorter, with times scaled to the note: for 0.9 s they run from
  // 0.45 down to 0.09 s.
  Samples b = Modal({{hz, 1, seconds * 0.5f}, {hz * 2.0f, 0.35f, seconds * 0.3f}, {hz * 2.76f, 0.2f, seconds * 0.18f},
                     {hz * 5.4f, 0.08f, seconds * 0.1f}},
                    seconds, rate);
  FadeEdges(b, 0.001f, 0.02f, rate);
  return b;
}

// --- composition helpers ---

struct Note {
  // Counted from the start of the loop, not of the bar, so a note may cross a bar line.
  double beat;
  double length;
  float midi;
};

struct Chord {
  float bass;                 // MIDI root of the bass
  // Absolute notes rather than offsets from the bass, so a chord can be inverted to stay close to
  // its neighbours: 59, 62, 67 over a bass of 43.
  std::array<float, 3> pad;   // MIDI notes of the pad
};

// Sums buses and brings the loop to a steady level: a room on the `wet` bus, a gentle limiter.
Samples MasterLoop(const Samples& dry, const Samples& wet, float room, int rate) {
  Samples roomed = Circular(wet, [&](const Samples& s) { return Reverb(s, room, 0.45f, 0.5f, 0, rate); });
  Samples out = dry;
  // Needs the wet loop to be at least as long as the dry one. The tracks ensure this by building
  // both with the same tempo, beats and rate.
  for (size_t i = 0; i < out.size(); ++i) out[i] += roomed[i];
  // The high-pass takes out offset and rumble below hearing, which would only use up headroom. It
  // has memory, so it too must run around the loop.
  return Circular(out, [&](const Samples& s) {
    Samples clean = s;
    Filter(clean, FilterKind::HighPass, 30, 0.7071f, rate);
    return clean;
  });
}

}  // namespace

Samples MainTrack(Rng& rng) {
  const int rate = kRate;
  const float bpm = 126;
  const int bars = 12;
  // C  G  Am F | C  G  Am F | Dm Am F  G
  const std::array<Chord, bars> chords = {{{36, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}},
                                           {36, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}},
                                           {38, {62, 65, 69}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}, {43, {59, 62, 67}}}};
  // Start beats run over the whole loop of 12 x 4 = 48 beats; the last note starts at 46 and lasts
  // 2, ending where the loop begins again.
  const std::vector<Note> melody = {
      {0, 0.5, 67},  {0.5, 0.5, 72}, {1, 1, 76},     {2, 0.5, 74},  {2.5, 0.5, 72}, {3, 1, 74},
      {4, 1.5, 71},  {5.5, 0.5, 67}, {6, 1, 74},     {7, 1, 71},
      {8, 0.5, 72},  {8.5, 0.5, 76}, {9, 1, 81},     {10, 0.5, 79}, {10.5, 0.5, 76}, {11, 1, 72},
      {12, 1, 76},   {13, 1, 74},    {14, 2, 72},
      {16, 0.5, 67}, {16.5, 0.5, 72}, {17, 1, 76},   {18, 0.5, 74}, {18.5, 0.5, 72}, {19, 1, 74},
      {20, 1.5, 71}, {21.5, 0.5, 67}, {22, 1, 74},   {23, 1, 79},
      {24, 0.5, 72}, {24.5, 0.5, 76}, {25, 1, 81},   {26, 0.5, 79}, {26.5, 0.5, 76}, {27, 1, 72},
      {28, 1, 74},   {29, 1, 72},    {30, 1, 69},    {31, 1, 67},
      {32, 1, 77},   {33, 0.5, 76},  {33.5, 0.5, 74}, {34, 2, 69},
      {36, 1, 76},   {37, 0.5, 74},  {37.5, 0.5, 72}, {38, 2, 69},
      {40, 1, 72},   {41, 1, 77},    {42, 1, 76},    {43, 1, 72},
      {44, 1, 71},   {45, 1, 74},    {46, 2, 79}};

  // The wet loop takes quieter copies of the sounds that should ring in the room. Kick, hats and
  // bass are left out of it, which keeps the low end and the pulse dry.
  LoopBuilder drums(bpm, bars * 4, rate), tonal(bpm, bars * 4, rate), wet(bpm, bars * 4, rate);
  for (int bar = 0; bar < bars; ++bar) {
    double b0 = bar * 4.0;
    for (int beat = 0; beat < 4; ++beat) {
      drums.Add(Kick(rng, rate), b0 + beat, 0.9f);
      // Bars count from 0, so the open hat falls on beat 3.5 of bars 1, 3, 5 and so on, leading
      // into the next bar.
      drums.Add(Hat(rng, rate, beat == 3 && bar % 2 == 1), b0 + beat + 0.5, 0.22f);
    }
    bool fill = bar == bars - 1;
    drums.Add(Snare(rng, rate), b0 + 1, 0.55f);
    if (!fill) {
      drums.Add(Snare(rng, rate), b0 + 3, 0.55f);
      // A fresh snare is generated for the reverb, so its noise differs from that of the dry hit.
      wet.Add(Snare(rng, rate), b0 + 3, 0.12f);
    } else {
      // The roll replaces the last backbeat with sixteenths from beat 2 to 3.75, swelling from
      // 0.25 to 0.25 + 0.04 x 7 = 0.53 to lead back into the start.
      for (int k = 0; k < 8; ++k) drums.Add(Snare(rng, rate, 0.06f), b0 + 2 + 0.25 * k, 0.25f + 0.04f * float(k));
    }
    wet.Add(Snare(rng, rate), b0 + 1, 0.12f);

    const Chord& c = chords[size_t(bar)];
    // Bass: eighths on the root with an octave lift on the offbeats of beats 2 and 4.
    for (int e = 0; e < 8; ++e) {
      float note = c.bass + ((e == 3 || e == 7) ? 12.0f : 0.0f);
      // SecondsOf depends only on the tempo, which the three builders share, so asking drums is as
      // good as asking tonal. 0.45 beats last 0.214 s against a step of 0.238 s, leaving a small
      // gap between notes.
      tonal.Add(Bass(NoteHz(note), drums.SecondsOf(0.45), rate), b0 + 0.5 * e, 0.42f);
    }
    for (float m : c.pad) {
      // Slightly longer than the four-beat bar, so the release of one chord overlaps the attack of
      // the next. The last bar's pad wraps into bar 0 in the same way.
      Samples pad = PadNote(NoteHz(m), drums.SecondsOf(4.2), rate);
      tonal.Add(pad, b0, 0.09f);
      wet.Add(pad, b0, 0.05f);
    }
    // Plucked arpeggio from the second phrase on.
    if (bar >= 4) {
      // The chord an octave up, plus its lowest note two octaves up. For 60, 64, 67 the tones are
      // 72, 76, 79, 84, and the pattern plays 72 76 79 84 79 76 79 76.
      const std::array<float, 4> tones = {c.pad[0] + 12, c.pad[1] + 12, c.pad[2] + 12, c.pad[0] + 24};
      const std::array<int, 8> pattern = {0, 1, 2, 3, 2, 1, 2, 1};
      for (int e = 0; e < 8; ++e) {
        Samples p = PluckNote(rng, NoteHz(tones[size_t(pattern[size_t(e)])]), 0.4f, rate);
        tonal.Add(p, b0 + 0.5 * e, 0.2f);
        wet.Add(p, b0 + 0.5 * e, 0.06f);
      }
    }
  }
  for (const Note& n : melody) {
    Samples lead = Lead(NoteHz(n.midi), drums.SecondsOf(n.length * 0.92), rate);
    tonal.Add(lead, n.beat, 0.2f);
    wet.Add(lead, n.beat, 0.1f);
  }
  Samples dry = drums.samples();
  // Drums and tonal have equal lengths, so one index serves both.
  for (size_t i = 0; i < dry.size(); ++i) dry[i] += tonal.samples()[i];
  return MasterLoop(dry, wet.samples(), 0.5f, rate);
}

Samples BossTrack(Rng& rng) {
  const int rate = kRate;
  const float bpm = 140;
  const int bars = 12;
  // Dm Dm Bb A | Dm Dm Bb A | Gm Dm Eb A
  const std::array<Chord, bars> chords = {{{38, {50, 53, 57}}, {38, {50, 53, 57}}, {34, {50, 53, 58}}, {33, {49, 52, 57}},
                                           {38, {50, 53, 57}}, {38, {50, 53, 57}}, {34, {50, 53, 58}}, {33, {49, 52, 57}},
                                           {31, {50, 55, 58}}, {38, {50, 53, 57}}, {39, {51, 55, 58}}, {33, {49, 52, 57}}}};
  const std::vector<Note> melody = {
      {0, 1.5, 62},  {1.5, 0.5, 65}, {2, 1, 69},    {3, 1, 70},
      {4, 2, 69},    {6, 1, 68},     {7, 1, 69},
      {8, 1.5, 70},  {9.5, 0.5, 69}, {10, 1, 65},   {11, 1, 62},
      {12, 2, 61},   {14, 1, 64},    {15, 1, 69},
      {16, 1.5, 62}, {17.5, 0.5, 65}, {18, 1, 69},  {19, 1, 70},
      {20, 2, 69},   {22, 1, 68},    {23, 1, 69},
      {24, 1, 74},   {25, 1, 72},    {26, 1, 70},   {27, 1, 65},
      {28, 4, 69},
      {32, 1, 67},   {33, 1, 70},    {34, 2, 74},
      {36, 1, 72},   {37, 1, 69},    {38, 2, 65},
      {40, 1.5, 67}, {41.5, 0.5, 70}, {42, 2, 63},
      {44, 2, 61},   {46, 1, 64},    {47, 1, 69}};

  LoopBuilder drums(bpm, bars * 4, rate), tonal(bpm, bars * 4, rate), wet(bpm, bars * 4, rate);
  for (int bar = 0; bar < bars; ++bar) {
    double b0 = bar * 4.0;
    // True for bars 3, 7 and 11, the last of each four-bar phrase, where a run of toms takes the
    // place of the second snare.
    bool fillBar = bar % 4 == 3;
    // Kick on 1, the "and" of 2, and 3 (plus the "and" of 4 on even bars): a driving, uneven pulse.
    std::vector<double> kicks = {0, 1.5, 2};
    // Bars count from 0 here, so the extra kick falls in the second, fourth and later even bars as
    // a musician counts them.
    if (bar % 2 == 1) kicks.push_back(3.5);
    for (double k : kicks) drums.Add(Kick(rng, rate, 0.9f), b0 + k, 1.0f);
    drums.Add(Snare(rng, rate, 0.12f), b0 + 1, 0.6f);
    wet.Add(Snare(rng, rate, 0.12f), b0 + 1, 0.2f);
    if (!fillBar) {
      drums.Add(Snare(rng, rate, 0.12f), b0 + 3, 0.6f);
      wet.Add(Snare(rng, rate, 0.12f), b0 + 3, 0.2f);
    } else {
      const std::array<float, 8> toms = {220, 196, 174, 155, 138, 123, 110, 98};
      // Eight sixteenths from beat 2 to 3.75, each lower than the one before.
      for (int k = 0; k < 8; ++k) drums.Add(Tom(rng, toms[size_t(k)], rate), b0 + 2 + 0.25 * k, 0.45f);
    }
    for (int e = 0; e < 8; ++e) drums.Add(Hat(rng, rate, false), b0 + 0.5 * e, e % 2 ? 0.16f : 0.1f);
    if (bar % 4 == 0) drums.Add(Tom(rng, 65, rate), b0, 0.7f);  // a low boom on each phrase

    const Chord& c = chords[size_t(bar)];
    // Driven bass: straight eighths with a fifth above on the last one, for tension.
    for (int e = 0; e < 8; ++e) {
      // The octave lands on beat 2 and the fifth on beat 3.5: a root of 38 gives 50 and then 45.
      float note = c.bass + (e == 7 ? 7.0f : (e == 4 ? 12.0f : 0.0f));
      tonal.Add(Bass(NoteHz(note), drums.SecondsOf(0.42), rate, 2.5f), b0 + 0.5 * e, 0.36f);
    }
    for (float m : c.pad) {
      Samples pad = PadNote(NoteHz(m), drums.SecondsOf(4.2), rate, 800);
      tonal.Add(pad, b0, 0.09f);
      wet.Add(pad, b0, 0.06f);
    }
    std::vector<float> stab(c.pad.begin(), c.pad.end());
    Samples s = BrassStab(stab, 0.45f, rate);
    tonal.Add(s, b0, 0.14f);
    wet.Add(s, b0, 0.08f);
    // The stab answers itself halfway through the tom run, in the dry mix only.
    if (fillBar) tonal.Add(s, b0 + 2.5, 0.1f);
  }
  for (const Note& n : melody) {
    Samples lead = Lead(NoteHz(n.midi), drums.SecondsOf(n.length * 0.95), rate, 0.007f, 1800);
    // Driven before both mixes, so the room receives the same distorted lead as the dry loop.
    Drive(lead, 1.5f);
    tonal.Add(lead, n.beat, 0.17f);
    wet.Add(lead, n.beat, 0.1f);
  }
  Samples dry = drums.samples();
  for (size_t i = 0; i < dry.size(); ++i) dry[i] += tonal.samples()[i];
  return MasterLoop(dry, wet.samples(), 0.7f, rate);
}

namespace {

// A cheap loudspeaker: no lows, no highs, a little distortion; applied around the loop.
Samples Tinny(const Samples& loop, int rate) {
  return Circular(loop, [&](const Samples& s) {
    Samples t = s;
    Filter(t, FilterKind::HighPass, 380, 0.8f, rate);
    Filter(t, FilterKind::HighPass, 380, 0.8f, rate);
    Filter(t, FilterKind::LowPass, 2900, 0.8f, rate);
    Filter(t, FilterKind::LowPass, 2900, 0.8f, rate);
    Equalize(t, 1500, 1.0f, 5, rate);
    // The floor avoids a division by zero when the programme is silent.
    float peak = std::max(PeakOf(t), 1e-6f);
    // Bringing the peak to 1 first makes the distortion independent of how loud the programme was
    // mixed. The gain is one value for both passes of Circular, so it adds no step at the seam.
    Scale(t, 1 / peak);
    Drive(t, 2.0f);
    return t;
  });
}

// A phrase of babble: syllables of random vowels with an announcer's falling intonation.
void AddPhrase(Rng& rng, Samples& loop, float start, float seconds, int rate) {
  static constexpr char kVowels[] = {'a', 'e', 'i', 'o', 'u', 'A', 'U', 'w'};
  std::vector<Syllable> syllables;
  float t = 0;
  // The last syllable starts over 0.12 s before the end but may last 0.05 + 0.2 s with its breath,
  // so a phrase can overrun by up to 0.13 s.
  while (t < seconds - 0.12f) {
    Syllable s;
    s.start = t;
    s.length = rng.Range(0.09f, 0.2f);
    float progress = t / seconds;
    float pitch = 150 - 35 * progress + rng.Range(-8, 8);  // phrases fall towards their end
    s.pitchFrom = pitch;
    s.pitchTo = pitch * rng.Range(0.92f, 1.04f);
    // The bound must match the number of entries in kVowels.
    s.vowelFrom = kVowels[rng.Below(8)];
    s.vowelTo = kVowels[rng.Below(8)];
    s.breath = rng.Uniform() < 0.35f ? rng.Range(0.02f, 0.05f) : 0.0f;  // fricatives now and then
    s.gain = rng.Range(0.7f, 1.0f);
    syllables.push_back(s);
    // The breath counts towards the step because it comes before the voiced part within the
    // syllable. One gap in five is longer, like a break between words.
    t += s.breath + s.length + (rng.Uniform() < 0.2f ? rng.Range(0.05f, 0.12f) : rng.Range(0.0f, 0.03f));
  }
  Samples phrase = Voice(rng, syllables, VoiceStyle{1.0f, 0.2f, 0, 0.06f}, rate);
  MixWrapped(loop, phrase, Frames(start, rate), 0.5f);
}

}  // namespace

Samples RadioProgramme(Rng& rng, int variant, int rate) {
  const float bpm = 126;
  const int beats = 32;  // 8 bars, about 15 s
  LoopBuilder show(bpm, beats, rate);
  if (variant == 0) {
    // The station's jingle, then the news read in phrases with pauses for breath.
    const std::array<float, 4> jingle = {72, 76, 79, 84};
    // The bells start half a beat apart, the last at 0.71 s, and it ends by 1.61 s, clear of the
    // speech that begins at 2.4 s.
    for (size_t k = 0; k < jingle.size(); ++k) show.Add(Bell(NoteHz(jingle[k]), 0.9f, rate), 0.5 * double(k), 0.1f);
    float t = 2.4f;
    // Stopping 0.6 s early leaves room for a phrase's overrun and a short pause before the jingle
    // returns.
    const float end = show.SecondsOf(beats) - 0.6f;
    while (t < end - 0.8f) {
      // At least 0.8 s remains here, so a phrase cut short by the end still holds several
      // syllables.
      float length = std::min(end - t, rng.Range(1.8f, 3.2f));
      AddPhrase(rng, show.samples(), t, length, rate);
      t += length + rng.Range(0.3f, 0.55f);
    }
  } else {
    // A chirpy two-chord tune: square lead, bass and a light beat.
    const std::array<float, 16> tune = {72, 74, 76, 79, 76, 74, 72, 67, 69, 72, 74, 76, 74, 72, 71, 67};
    for (int bar = 0; bar < 8; ++bar) {
      double b0 = bar * 4.0;
      float root = bar % 2 == 0 ? 48.0f : 43.0f;
      for (int e = 0; e < 4; ++e) show.Add(Bass(NoteHz(root + (e % 2 ? 12.0f : 0.0f)), 0.4f, rate), b0 + e, 0.35f);
      for (int beat = 0; beat < 4; ++beat) {
        show.Add(Kick(rng, rate), b0 + beat, beat % 2 == 0 ? 0.6f : 0.0f);
        if (beat % 2 == 1) show.Add(Snare(rng, rate), b0 + beat, 0.35f);
      }
      for (int k = 0; k < 8; ++k) {
        // The tune spans two bars: even bars take entries 0 to 7 and odd bars 8 to 15. In bar 3, k
        // = 2 reads entry 10, which is 74.
        float m = tune[size_t((bar % 2) * 8 + k)];
        show.Add(Lead(NoteHz(m), show.SecondsOf(0.45), rate, 0.003f, 2400), b0 + 0.5 * k, 0.25f);
      }
    }
  }
  Samples out = Tinny(show.samples(), rate);
  // The hiss of a weak signal under everything, generated as a loop so it has no seam either.
  Samples hiss = Noise(rng, Seconds(out, rate), rate);
  hiss = Circular(hiss, [&](const Samples& s) {
    Samples h = s;
    Filter(h, FilterKind::BandPass, 1800, 0.5f, rate);
    return h;
  });
  // Added after Tinny, so the hiss keeps a fixed level and is neither normalised nor distorted
  // with the programme.
  for (size_t i = 0; i < out.size(); ++i) out[i] += 0.05f * hiss[i];
  return out;
}

}  // namespace trickshot::soundgen
