// Audio sources, the listener and the audio system. A source plays its clip (and any number of
// one-shots) through a mixer group; the listener (on the camera) is the ear that positional
// sources are heard from; the AudioSystem owns the backend and brings every source, the
// listener and the mixers' transitions up to date at the end of each frame, on real time.
#pragma once

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioSystem;

class AudioSource : public Behaviour {
  TRICKSHOT_TYPE(AudioSource)

 public:
  AudioSource() = default;
  ~AudioSource() override;

  // --- data ---
  AssetPtr<AudioClip> clip;
  float volume = 1;          // linear, 0..1
  float pitch = 1;           // playback rate (1: as recorded; 2: an octave up, twice as fast)
  bool loop = false;
  bool mute = false;         // keeps playing, silent
  bool playOnAwake = false;  // play each time the source becomes active and enabled
  float spatialBlend = 0;    // 0: flat (heard on the listener), 1: fully positional
  float minDistance = 1;     // metres: full volume within
  float maxDistance = 500;   // metres: attenuation stops beyond
  AssetPtr<AudioMixer> outputMixer;  // none: straight to the output
  std::string outputGroup;           // a group of outputMixer

  void Reflect(FieldVisitor& v) override;

  // Routes the source to a group of a mixer (an unknown group is reported and ignored).
  void SetOutput(AssetPtr<AudioMixer> mixer, std::string group);

  // Plays the clip from its start (restarting it when it already plays).
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Holds the clip and one-shots where they are; UnPause goes on from there.
  void Pause();
  void UnPause();
  // Plays `oneShot` once on top of whatever plays, at volume x volumeScale.
  void PlayOneShot(const AssetPtr<AudioClip>& oneShot, float volumeScale = 1);
  // True while the clip or a one-shot plays (false while paused).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Seconds into the clip (0 when stopped).
  float time() const;
  void SetTime(float seconds);

  // Brings the voices up to date (the AudioSystem calls it every frame).
  void Refresh(AudioSystem& system);
  // Every source that is enabled with an active object.
  static std::vector<AudioSource*> ActiveSources();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  struct OneShot {
    AudioVoiceId voice = 0;
    AssetPtr<AudioClip> clip;
    float volumeScale = 1;
  };
  AudioSystem* System() const;
  VoiceParams Params(AudioSystem& system, float volumeScale) const;
  void ReleaseVoices();

  AudioVoiceId voice_ = 0;
  AudioSystem* voiceOwner_ = nullptr;  // the system whose backend made the voices
  std::vector<OneShot> oneShots_;
  bool paused_ = false;
  mutable bool warnedNoSystem_ = false;
};

// The ear: positional sources are heard from its object's position and orientation. When several
// listeners are active, the one enabled last is used.
class AudioListener : public Behaviour {
  TRICKSHOT_TYPE(AudioListener)

 public:
  ~AudioListener() override;
  void OnEnable() override;
  void OnDisable() override;
  // The listener in use in the current engine's scene, or null.
  static AudioListener* Current();
};

class AudioSystem : public EngineSystem {
 public:
  // Takes the backend to use; without one, opens the default device or falls back to the null
  // backend (one log line).
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
  ~AudioSystem() override;

  int order() const override { return 100; }
  // Advances mixers and the backend by the frame's real time and refreshes every source.
  void EndFrame() override;

  AudioBackend& backend() { return *backend_; }
  bool isNull() const { return dynamic_cast<NullAudioBackend*>(backend_.get()) != nullptr; }

  // Overall volume, linear 0..1.
  float masterVolume() const { return masterVolume_; }
  void SetMasterVolume(float volume);

  // The backend buffer holding `clip` (made on first use; 0 for an empty clip).
  AudioBufferId BufferFor(const AssetPtr<AudioClip>& clip);
  // A world position in the listener's frame (the world itself without a listener).
  Vec3 ListenerRelative(const Vec3& world) const;

 private:
  struct CachedBuffer {
    std::weak_ptr<AudioClip> clip;
    AudioBufferId id = 0;
  };
  void DropExpiredBuffers();

  std::unique_ptr<AudioBackend> backend_;
  std::unordered_map<const AudioClip*, CachedBuffer> buffers_;
  float masterVolume_ = 1;
  int framesSinceSweep_ = 0;
};

}  // namespace engine
