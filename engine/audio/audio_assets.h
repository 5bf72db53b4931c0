// Audio through the asset store: clips load by resource path from .wav or .ogg files
// ("Audio/Sounds/PistolShot_1"), mixers from .json files {"type": "AudioMixer", ...fields}; and the
// audio components join the registry that data files and copies make components from.
#pragma once

namespace engine {

// Registers the clip loaders (.wav, .ogg) and the mixer loader (.json). Safe to call again.
void RegisterAudioAssetLoaders();
// Registers AudioSource and AudioListener for data files and template copies. Safe to call again.
void RegisterAudioComponents();

}  // namespace engine
