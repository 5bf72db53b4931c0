// Looping music: a small sequencer whose notes wrap around the end of the loop, instruments built
// from the dsp blocks, and the tracks themselves. Every loop is seamless: a note or reverb tail
// that runs past the end sounds again at the start, exactly as it would when the loop repeats.
#pragma once

#include "tools/sounds/dsp.h"

#include <functional>

namespace trickshot::soundgen {

// Hertz of a MIDI note number (69 is A 440 Hz).
float NoteHz(float midi);

// A loop of `beats` beats at `bpm`, being filled with sounds placed by beat.
class LoopBuilder {
 public:
  LoopBuilder(float bpm, int beats, int rate = kRate);
  // Adds `sound` x `gain` starting at `beat` (fractions allowed); what runs past the end wraps.
  void Add(const Samples& sound, double beat, float gain = 1);
  // Seconds that `beats` beats last.
  float SecondsOf(double beats) const { return float(beats * 60.0 / bpm_); }
  size_t FrameOf(double beat) const;
  int rate() const { return rate_; }
  Samples& samples() { return loop_; }
  const Samples& samples() const { return loop_; }

 private:
  float bpm_;
  int rate_;
  Samples loop_;
};

// Applies a time-invariant effect (filter, reverb, echo) to a loop as if the loop had been playing
// forever: tails from the end come back in at the start, so the result still loops without a seam.
Samples Circular(const Samples& loop, const std::function<Samples(const Samples&)>& effect);

// --- the tracks ---
// "MainTrack": upbeat, major, 126 beats per minute, 12 bars.
Samples MainTrack(Rng& rng);
// "BossTrack": tense and heavy, minor, 140 beats per minute, 12 bars.
Samples BossTrack(Rng& rng);
// A radio programme (variant 0: a jingle and an announcer's babble; 1: a little tune), a
// seamless loop at `rate`, already band-limited like a cheap loudspeaker.
Samples RadioProgramme(Rng& rng, int variant, int rate);

}  // namespace trickshot::soundgen
