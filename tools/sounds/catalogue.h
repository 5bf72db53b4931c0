// What the generator makes: one entry per sound or music name with its variants, the data the
// sound manager plays it with (volume, pitch range), its loudness class and its recipe; and the
// finishing that brings every clip to its class's level. The asset files are named from here.
#pragma once

#include "tools/sounds/dsp.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot::soundgen {

// How loud a clip is heard next to the others. Short sounds are measured over their loudest
// 50 ms; loops over their whole length.
enum class Loudness {
  Interface,  // taps, pops, ticks: present but never in the way
  Handling,   // equipping, throwing, aiming
  Jingle,     // the victory and defeat phrases
  Impact,     // hits, splats, clacks, ricochets
  Voice,      // grunts, groans, the laugh
  Weapon,     // shots and launches
  Blast,      // explosions and the big slow-motion moments
  Music,      // the music loops
  Ambience,   // the radio programmes
};
// The level a class is brought to, in dB below full scale.
float TargetDb(Loudness loudness);
// Whether a class is measured over its whole length (loops) rather than its loudest 50 ms.
bool MeasuredOverWhole(Loudness loudness);

struct ClipRecipe {
  std::string name;          // the sound or music name the game plays it by
  bool music = false;        // a music track (the manager's musicData) rather than an effect
  int variants = 1;
  float volume = 1;          // the data's volume
  float pitchMin = 1, pitchMax = 1;  // the data's pitch range
  Loudness loudness = Loudness::Impact;
  bool loop = false;         // rendered as a seamless loop: no fades, no trimming
  float fixedSeconds = 0;    // above 0: exactly this long (no trimming)
  int rate = kRate;          // sample rate of the file
  int renderRate = kRate;    // sample rate the recipe renders at (twice `rate`: halved on the way out)
  std::function<Samples(Rng&, int variant)> render;
};

// Every clip the game plays, effects first (in the order of the game's sound names, then the
// menu click), then the music.
const std::vector<ClipRecipe>& Catalogue();
// The entry for a name, or null.
const ClipRecipe* FindRecipe(const std::string& name);

// The seed of a clip: the same name and variant always give the same sound.
uint64_t SeedOf(const std::string& name, int variant);
// Renders a variant and finishes it: level brought to its class (soft-limited below -1 dBFS),
// low rumble removed, silent tail trimmed and edges faded (loops are left seamless).
Samples RenderClip(const ClipRecipe& recipe, int variant);

// Resource path of a variant ("Audio/Sounds/PistolShot_1", numbered from 1).
std::string ResourcePathOf(const ClipRecipe& recipe, int variant);

}  // namespace trickshot::soundgen
