// The audio output behind the engine's sources: an OpenAL Soft backend for real sound and a null
// backend (no device, no sound) that keeps the same bookkeeping (playing, paused, time, ends by
// itself), for headless runs and tests. Backends speak in buffers (decoded clips) and voices
// (things that play one buffer); the AudioSystem maps sources onto voices.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

using AudioBufferId = uint32_t;  // 0: none
using AudioVoiceId = uint32_t;   // 0: none

enum class VoiceState { Stopped, Playing, Paused };

// How a voice sounds. Positions are relative to the listener, in the engine's axes (+X right,
// +Y up, +Z forward); a flat voice sits on the listener.
struct VoiceParams {
  float gain = 1;              // linear
  float pitch = 1;             // playback rate; at or below 0 the voice does not advance
  bool loop = false;
  Vec3 position{0};            // listener-relative
  bool positional = false;     // distance attenuation on
  float minDistance = 1;       // metres: full volume inside
  float maxDistance = 500;     // metres: no further attenuation beyond
  float lowpassCutoffHz = 22000;  // 22000 and above: no filter
};

// Cut-off frequencies at or above this are "no filter".
inline constexpr float kNoLowpassHz = 22000;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  // Whether low-pass filters are heard (the null backend records them all the same).
  virtual bool HasLowpass() const = 0;

  virtual AudioBufferId CreateBuffer(const AudioClip& clip) = 0;
  virtual void DestroyBuffer(AudioBufferId buffer) = 0;
  virtual AudioVoiceId CreateVoice() = 0;
  virtual void DestroyVoice(AudioVoiceId voice) = 0;

  virtual void SetParams(AudioVoiceId voice, const VoiceParams& params) = 0;
  // Starts `buffer` on the voice from `offsetSeconds` (replacing whatever it played).
  virtual void Play(AudioVoiceId voice, AudioBufferId buffer, float offsetSeconds) = 0;
  virtual void Stop(AudioVoiceId voice) = 0;
  virtual void Pause(AudioVoiceId voice) = 0;
  virtual void Resume(AudioVoiceId voice) = 0;
  virtual VoiceState State(AudioVoiceId voice) const = 0;
  // Seconds into the buffer (0 when stopped).
  virtual float Time(AudioVoiceId voice) const = 0;
  virtual void SetTime(AudioVoiceId voice, float seconds) = 0;
  // Overall output gain (linear).
  virtual void SetMasterGain(float gain) = 0;
  // Once a frame with the real time passed (the null backend advances its voices).
  virtual void Update(float /*realSeconds*/) {}
};

// Tracks everything, plays nothing. Voices advance by Update's time x pitch and stop at the end.
class NullAudioBackend : public AudioBackend {
 public:
  const char* name() const override { return "null"; }
  bool HasLowpass() const override { return true; }
  AudioBufferId CreateBuffer(const AudioClip& clip) override;
  void DestroyBuffer(AudioBufferId buffer) override;
  AudioVoiceId CreateVoice() override;
  void DestroyVoice(AudioVoiceId voice) override;
  void SetParams(AudioVoiceId voice, const VoiceParams& params) override;
  void Play(AudioVoiceId voice, AudioBufferId buffer, float offsetSeconds) override;
  void Stop(AudioVoiceId voice) override;
  void Pause(AudioVoiceId voice) override;
  void Resume(AudioVoiceId voice) override;
  VoiceState State(AudioVoiceId voice) const override;
  float Time(AudioVoiceId voice) const override;
  void SetTime(AudioVoiceId voice, float seconds) override;
  void SetMasterGain(float gain) override { masterGain_ = gain; }
  void Update(float realSeconds) override;

  // For tests: what a voice was last told, and live counts.
  const VoiceParams* Params(AudioVoiceId voice) const;
  float masterGain() const { return masterGain_; }
  size_t voiceCount() const { return voices_.size(); }
  size_t bufferCount() const { return buffers_.size(); }

 private:
  struct Voice {
    VoiceParams params;
    VoiceState state = VoiceState::Stopped;
    AudioBufferId buffer = 0;
    float time = 0;
  };
  std::unordered_map<AudioBufferId, float> buffers_;  // id -> length in seconds
  std::unordered_map<AudioVoiceId, Voice> voices_;
  uint32_t nextId_ = 1;
  float masterGain_ = 1;
};

// Opens the default OpenAL device; null (logging nothing) when there is none.
std::unique_ptr<AudioBackend> CreateOpenAlBackend();
// The OpenAL backend, or the null backend (with exactly one log line) when no device opens.
std::unique_ptr<AudioBackend> CreateDefaultAudioBackend();

}  // namespace engine
