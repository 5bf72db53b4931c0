/*
 * Makes no sound but keeps time for its voices, so callers see clips start, advance, loop and end.
 * A buffer is reduced to its clip's length in seconds. Update moves playing voices along by real
 * time and pitch, while the other calls change or read what is recorded for a voice. An unknown
 * voice id is ignored, or reads as stopped.
 */
#include "engine/audio/audio_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Buffers and voices draw on one counter, so an id is not shared between them. The length comes
// from the frame count, so a deferred decode is not waited for.
AudioBufferId NullAudioBackend::CreateBuffer(const AudioClip& clip) {
  AudioBufferId id = nextId_++;
  buffers_[id] = clip.length();
  return id;
}

void NullAudioBackend::DestroyBuffer(AudioBufferId buffer) {
  buffers_.erase(buffer);
  // Voices on this buffer are stopped too, as they would have no length left to play against.
  for (auto& [id, v] : voices_) {
    if (v.buffer == buffer) {
      v.state = VoiceState::Stopped;
      v.buffer = 0;
      v.time = 0;
    }
  }
}

AudioVoiceId NullAudioBackend::CreateVoice() {
  AudioVoiceId id = nextId_++;
  voices_[id] = Voice{};
  return id;
}

void NullAudioBackend::DestroyVoice(AudioVoiceId voice) { voices_.erase(voice); }

void NullAudioBackend::SetParams(AudioVoiceId voice, const VoiceParams& params) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.params = params;
}

void NullAudioBackend::Play(AudioVoiceId voice, AudioBufferId buffer, float offsetSeconds) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  auto b = buffers_.find(buffer);
  Voice& v = it->second;
  // This also ends whatever the voice was playing before.
  if (b == buffers_.end() || b->second <= 0) {  // nothing to play: over at once
    v.state = VoiceState::Stopped;
    v.buffer = 0;
    v.time = 0;
    return;
  }
  v.buffer = buffer;
  v.time = std::clamp(offsetSeconds, 0.0f, b->second);
  v.state = VoiceState::Playing;
}

void NullAudioBackend::Stop(AudioVoiceId voice) {
  if (auto it = voices_.find(voice); it != voices_.end()) {
    it->second.state = VoiceState::Stopped;
    it->second.time = 0;
  }
}

// Pausing applies to a playing voice alone; a stopped one marked Paused would be started by a
// later Resume.
void NullAudioBackend::Pause(AudioVoiceId voice) {
  if (auto it = voices_.find(voice); it != voices_.end() && it->second.state == VoiceState::Playing)
    it->second.state = VoiceState::Paused;
}

void NullAudioBackend::Resume(AudioVoiceId voice) {
  if (auto it = voices_.find(voice); it != voices_.end() && it->second.state == VoiceState::Paused)
    it->second.state = VoiceState::Playing;
}

VoiceState NullAudioBackend::State(AudioVoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? VoiceState::Stopped : it->second.state;
}

float NullAudioBackend::Time(AudioVoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() || it->second.state == VoiceState::Stopped ? 0 : it->second.time;
}

// Time can be moved while paused, and is held between 0 and the clip's length.
void NullAudioBackend::SetTime(AudioVoiceId voice, float seconds) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  auto b = buffers_.find(it->second.buffer);
  if (b != buffers_.end()) it->second.time = std::clamp(seconds, 0.0f, b->second);
}

void NullAudioBackend::Update(float realSeconds) {
  for (auto& [id, v] : voices_) {
    // A pitch of zero or less freezes the clock, and the voice still counts as playing.
    if (v.state != VoiceState::Playing || v.params.pitch <= 0) continue;
    auto b = buffers_.find(v.buffer);
    float length = b == buffers_.end() ? 0 : b->second;
    v.time += realSeconds * v.params.pitch;
    if (v.time < length) continue;
    if (v.params.loop && length > 0) {
      // At 1.9 s of a 2 s loop, a 0.2 s step at pitch 1.5 reaches 2.2 and wraps to 0.2. The
      // remainder also copes with a step longer than the whole clip.
      v.time = std::fmod(v.time, length);
    } else {
      v.state = VoiceState::Stopped;
      v.time = 0;
    }
  }
}

const VoiceParams* NullAudioBackend::Params(AudioVoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second.params;
}

}  // namespace engine
