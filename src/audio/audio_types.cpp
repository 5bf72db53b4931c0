/*
 * Registers the engine's audio loaders and components, then the game's own component types;
 * ClickListener is abstract, so only its two concrete subclasses are registered here.
 */
#include "src/audio/audio_types.h"

#include "engine/audio/audio_assets.h"
#include "src/audio/audio_source_ctrl.h"
#include "src/audio/click_sounds.h"
#include "src/audio/sound_manager.h"

namespace trickshot {

void RegisterAudioTypes() {
  engine::RegisterAudioAssetLoaders();
  engine::RegisterAudioComponents();
  engine::RegisterComponentType<SoundManager>();
  engine::RegisterComponentType<AudioSourceCtrl>();
  engine::RegisterComponentType<ButtonClickSound>();
  engine::RegisterComponentType<ButtonClick>();
}

}  // namespace trickshot
