// Registers the audio components and asset loaders, so templates and data files can make them.
#pragma once

namespace trickshot {

// SoundManager, AudioSourceCtrl, the click sounds, the engine's audio components and the clip and
// mixer loaders. Safe to call again.
void RegisterAudioTypes();

}  // namespace trickshot
