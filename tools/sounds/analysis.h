// Measurements of rendered sounds, for the generator's report and the tests that check a clip
// sounds like its name: levels, where the energy sits in the spectrum, how noisy or tonal it is.
#pragma once

#include "tools/sounds/dsp.h"

#include <cstddef>

namespace trickshot::soundgen {

// The magnitude spectrum (bins 0 .. size/2) of `count` samples from `from`, Hann-windowed and
// zero-padded to a power of two of at least `count`.
std::vector<float> MagnitudeSpectrum(const Samples& s, size_t from, size_t count);
// The power-weighted mean frequency of a stretch (hertz): where its energy sits.
float SpectralCentroid(const Samples& s, int rate, size_t from, size_t count);
// The frequency of the strongest peak of a stretch (hertz).
float DominantHz(const Samples& s, int rate, size_t from, size_t count);
// The part of a stretch's power that lies between `loHz` and `hiHz`, 0..1.
float BandPowerFraction(const Samples& s, int rate, size_t from, size_t count, float loHz, float hiHz);
// Spectral flatness between `loHz` and `hiHz`: near 1 for noise, near 0 for a few pure tones.
float SpectralFlatness(const Samples& s, int rate, size_t from, size_t count, float loHz, float hiHz);
// Seconds from the start until the level first falls 30 dB under its peak and stays there.
float DecaySeconds(const Samples& s, int rate);

}  // namespace trickshot::soundgen
