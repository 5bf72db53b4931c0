// Voice-like sounds by formant synthesis: a buzzing glottal source (with breath and growl) shaped
// by three resonances that move from one vowel to the next. Enough for grunts, groans, a laugh and
// radio babble; not speech.
#pragma once

#include "tools/sounds/dsp.h"

#include <vector>

namespace trickshot::soundgen {

// The three lowest resonances of a vowel (hertz) of an adult male voice.
struct Vowel {
  float f1, f2, f3;
};
// Vowels by letter: 'a' (father), 'u' (but), 'o' (law), 'w' (boot), 'U' (book), 'e' (bet),
// 'i' (beet), 'A' (bat), 'm' (a closed-mouth hum). Unknown letters give 'u'.
Vowel VowelOf(char letter);

// One voiced stretch: a pitch contour, a vowel glide, a breathy onset and an envelope.
struct Syllable {
  float start = 0;        // seconds into the sound
  float length = 0.3f;    // seconds
  float pitchFrom = 120;  // hertz at the start
  float pitchTo = 100;    // hertz at the end (an exponential glide)
  char vowelFrom = 'a';
  char vowelTo = 'a';
  float breath = 0.04f;   // seconds of breath noise before the voice (an "h")
  float gain = 1;
};

struct VoiceStyle {
  float formantScale = 1;  // below 1: a bigger throat
  float roughness = 0.1f;  // pitch jitter, 0..1
  float growl = 0;         // a subharmonic, 0..1 (monstrous voices)
  float breathiness = 0.08f;  // noise mixed under the voice, 0..1
};

// Renders the syllables into one buffer (as long as the last syllable's end).
Samples Voice(Rng& rng, const std::vector<Syllable>& syllables, const VoiceStyle& style, int rate = kRate);

}  // namespace trickshot::soundgen
