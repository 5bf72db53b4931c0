/*
 * Configures an AudioSource from an AudioData entry and uses the object's active flag as the
 * pool's busy mark. Start fills in the source, switches the object on and plays; Update watches
 * for the end and calls StopSound, which switches the object off again.
 */
#include "src/audio/audio_source_ctrl.h"

#include "engine/core/scene_object.h"

#include <algorithm>

namespace trickshot {

engine::AudioSource* AudioSourceCtrl::source() {
  if (!audioSource_) audioSource_ = sceneObject().EnsureComponent<engine::AudioSource>();
  return audioSource_.get();
}

void AudioSourceCtrl::Start(AudioData& data, float volume, float pitch, const MixerGroup& group, ClipCycleMode cycleMode,
                            bool loop) {
  engine::AudioSource* s = source();
  s->playOnAwake = false;
  s->clip = GetClipFromCycle(data, cycleMode);
  maxVolume = data.volume;
  s->volume = data.volume * volume;
  sceneObject().SetName(data.clipName);
  s->spatialBlend = data.spatialBlend;
  s->SetOutput(group.mixer, data.customMixer.empty() ? group.group : data.customMixer);
  // Must be set before SetPitch, which interpolates between these limits.
  pitchLimits = data.pitchLimits;
  SetPitch(pitch);
  s->loop = loop;
  // Comes after the settings: from here the player counts as taken.
  sceneObject().SetActive(true);
  s->Play();
}

void AudioSourceCtrl::PlaySound(AudioData& data, float volume, float pitch, const MixerGroup& group,
                                ClipCycleMode cycleMode) {
  Start(data, volume, pitch, group, cycleMode, false);
}

void AudioSourceCtrl::PlayLooping(AudioData& data, float volume, float pitch, const MixerGroup& group,
                                  ClipCycleMode cycleMode) {
  Start(data, volume, pitch, group, cycleMode, true);
}

void AudioSourceCtrl::SetVolume(float volume) { source()->volume = maxVolume * volume; }

// Limits 0.8 and 1.2 at 0.25 give 0.8 + 0.4 x 0.25 = 0.9; limits 0 and 0 give 1.
void AudioSourceCtrl::SetPitch(float normalizedPitch) {
  float t = std::clamp(normalizedPitch, 0.0f, 1.0f);
  float p = pitchLimits.x + (pitchLimits.y - pitchLimits.x) * t;
  source()->pitch = p < 0.0001f ? 1.0f : p;
}

// Reads the handle instead of calling source(), so asking never adds a component; no source counts
// as not playing.
bool AudioSourceCtrl::IsPlaying() const {
  engine::AudioSource* s = audioSource_.get();
  return s && s->isPlaying();
}

void AudioSourceCtrl::StopSound() {
  if (engine::AudioSource* s = audioSource_.get()) s->Stop();
  sceneObject().SetActive(false);
}

void AudioSourceCtrl::TestPlay() {
  sceneObject().SetActive(true);
  source()->Play();
}

void AudioSourceCtrl::Update() {
  if (!IsPlaying()) StopSound();
}

}  // namespace trickshot
