// AudioSourceCtrl: one pooled sound player, a component next to an AudioSource. The sound manager
// starts it with a sound's data; it plays one variant and, once the source has stopped, switches
// its own object off, which hands it back to the pool.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "src/audio/audio_data.h"

namespace trickshot {

class AudioSourceCtrl : public engine::Behaviour {
  TRICKSHOT_TYPE(AudioSourceCtrl)

 public:
  engine::Vec2 pitchLimits{1, 1};  // copied from the data played
  float maxVolume = 1;             // the data's volume

  // Plays one variant of `data` once at `volume` (0..1, times the data's volume) and `pitch`
  // (0..1 across the data's pitch range), out of `group` unless the data names its own.
  void PlaySound(AudioData& data, float volume, float pitch, const MixerGroup& group, ClipCycleMode cycleMode);
  // The same, looping until stopped.
  void PlayLooping(AudioData& data, float volume, float pitch, const MixerGroup& group, ClipCycleMode cycleMode);
  // Source volume := the data's volume x `volume`.
  void SetVolume(float volume);
  // Source pitch := the pitch range at `normalizedPitch` (clamped to 0..1); near 0 becomes 1.
  void SetPitch(float normalizedPitch);
  // The data's volume (the most SetVolume gives).
  float GetClipVolume() const { return maxVolume; }
  // True once the source is no longer playing.
  bool IsDonePlaying() const { return !IsPlaying(); }
  bool IsPlaying() const;
  // Stops the sound and returns the player to the pool at once.
  void StopSound();
  // Switches the player on and plays whatever it is set to.
  void TestPlay();
  // The AudioSource on this object (added if missing), looked up on first use.
  engine::AudioSource* source();

  // Frees the player once its source has stopped.
  void Update() override;

 private:
  void Start(AudioData& data, float volume, float pitch, const MixerGroup& group, ClipCycleMode cycleMode, bool loop);

  engine::Handle<engine::AudioSource> audioSource_;
};

}  // namespace trickshot
