// AudioData: one named sound as the sound manager plays it (its clip variants, volume, spatial
// blend, pitch range and output group), the ways of cycling through variants, the mixer states,
// and a mixer group as the players address it.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

#include <string>
#include <vector>

namespace trickshot {

// How the next variant of a sound is picked.
enum class ClipCycleMode { Random = 0, InOrder = 1 };
// The three moods of the mixer: clear, music low-passed (pause, slow motion, menu), music muted.
enum class MixerState { Default = 0, LowPass = 1, MuteMusic = 2 };

struct AudioData {
  std::string clipName;  // the name the game plays it by (compared ignoring case)
  std::vector<engine::AssetPtr<engine::AudioClip>> clip;  // variants of the same sound
  float volume = 1;         // linear, 0..1
  float spatialBlend = 0;   // 0 flat, 1 positional
  engine::Vec2 pitchLimits{1, 1};  // playback pitch at pitch argument 0 and at 1
  std::string customMixer;  // a group of the manager's mixer overriding the default output; empty: none
  int lastPlayedClipIdx = -1;  // run time: the variant played last (-1: none yet)

  void Reflect(engine::FieldVisitor& v);
};

// A group of a mixer: where a player's output goes.
struct MixerGroup {
  engine::AssetPtr<engine::AudioMixer> mixer;
  std::string group;
};

// The next variant of `data` (null when it has none). With fewer than two variants the only one;
// InOrder: the one after the last played, wrapping; Random: any but the last played.
engine::AssetPtr<engine::AudioClip> GetClipFromCycle(AudioData& data, ClipCycleMode mode);

// Whether two sound names are equal ignoring letter case.
bool SameSoundName(std::string_view a, std::string_view b);

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::ClipCycleMode, "Random", "InOrder")
TRICKSHOT_ENUM_NAMES(trickshot::MixerState, "Default", "LowPass", "MuteMusic")
