// The OpenAL Soft backend. Every voice is a listener-relative source (the AudioSystem computes
// positions in the listener's frame), so the OpenAL listener itself never moves. Low-pass filters
// use EFX where the device has it.
#include "engine/audio/audio_backend.h"

#include "engine/core/log.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#define TRICKSHOT_OPENAL_EFX 1
#else
#define TRICKSHOT_OPENAL_EFX 0
#endif

#include <algorithm>
#include <cmath>
#include <unordered_map>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

// The sound libraries print their own complaints to standard error while they look for a device
// (a machine without a sound card gives a dozen lines). Unless the log is verbose they go nowhere;
// the backend says in one line of its own what it found.
class QuietStandardError {
 public:
  QuietStandardError() {
#if defined(__unix__)
    if (Log::ConsoleLevel() <= LogLevel::Detail) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    if (saved_ < 0 || sink < 0 || ::dup2(sink, STDERR_FILENO) < 0) Restore();
    if (sink >= 0) ::close(sink);
#endif
  }
  ~QuietStandardError() { Restore(); }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  void Restore() {
#if defined(__unix__)
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
#endif
  }
  int saved_ = -1;
};

// OpenAL's low-pass is a shelf whose high-frequency gain is set at this reference frequency.
constexpr float kLowpassReferenceHz = 5000;

// High-frequency gain that makes the shelf roll off like a one-pole low-pass at `cutoffHz`.
float GainHfForCutoff(float cutoffHz) {
  if (cutoffHz >= kNoLowpassHz) return 1;
  float c = std::max(cutoffHz, 10.0f);
  float ratio = kLowpassReferenceHz / c;
  return std::clamp(1.0f / std::sqrt(1.0f + ratio * ratio), 0.0f, 1.0f);
}

#if TRICKSHOT_OPENAL_EFX
// EFX low-pass filters, one per voice, where the device has the extension.
class LowpassFilters {
 public:
  // True when the device has every EFX function the filters need.
  bool Load(ALCdevice* device) {
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
      gen_ = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
      delete_ = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
      filteri_ = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
      filterf_ = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    }
    return gen_ && delete_ && filteri_ && filterf_;
  }
  ALuint Create() {
    ALuint filter = 0;
    gen_(1, &filter);
    filteri_(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    return filter;
  }
  void Destroy(ALuint filter) { delete_(1, &filter); }
  // Sets the filter's high-frequency gain and attaches it to the source (none at full gain).
  void Apply(ALuint filter, ALuint source, float gainHf) {
    filterf_(filter, AL_LOWPASS_GAIN, 1.0f);
    filterf_(filter, AL_LOWPASS_GAINHF, gainHf);
    // A source copies the filter's settings when attached, so attach again after a change.
    alSourcei(source, AL_DIRECT_FILTER, gainHf < 1 ? ALint(filter) : AL_FILTER_NULL);
  }

 private:
  LPALGENFILTERS gen_ = nullptr;
  LPALDELETEFILTERS delete_ = nullptr;
  LPALFILTERI filteri_ = nullptr;
  LPALFILTERF filterf_ = nullptr;
};
#else
// The browser's OpenAL (over Web Audio) has no EFX: voices play without the low-pass.
class LowpassFilters {
 public:
  bool Load(ALCdevice*) { return false; }
  ALuint Create() { return 0; }
  void Destroy(ALuint) {}
  void Apply(ALuint, ALuint, float) {}
};
#endif

class OpenAlBackend : public AudioBackend {
 public:
  OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    efx_ = lowpass_.Load(device_);
    const char* deviceName = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    Log::Info("Audio: OpenAL device \"{}\"{}", deviceName ? deviceName : "?", efx_ ? " with EFX low-pass" : " (no EFX)");
  }

  ~OpenAlBackend() override {
    for (auto& [id, v] : voices_) {
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
      if (v.filter) lowpass_.Destroy(v.filter);
    }
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  const char* name() const override { return "openal"; }
  bool HasLowpass() const override { return efx_; }

  AudioBufferId CreateBuffer(const AudioClip& clip) override {
    if (clip.frames() == 0) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.samples().data(), ALsizei(clip.samples().size() * sizeof(int16_t)),
                 clip.sampleRate());
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
      Log::Error("Audio: OpenAL refused the clip {} (error 0x{:x})", clip.name(), unsigned(error));
      if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
      return 0;
    }
    AudioBufferId id = nextId_++;
    buffers_[id] = buffer;
    return id;
  }

  void DestroyBuffer(AudioBufferId id) override {
    auto it = buffers_.find(id);
    if (it == buffers_.end()) return;
    for (auto& [vid, v] : voices_) {
      if (v.buffer == id) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.buffer = 0;
      }
    }
    alDeleteBuffers(1, &it->second);
    buffers_.erase(it);
  }

  AudioVoiceId CreateVoice() override {
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      Log::Error("Audio: OpenAL has no more sources");
      return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    Voice v;
    v.source = source;
    if (efx_) v.filter = lowpass_.Create();
    AudioVoiceId id = nextId_++;
    voices_[id] = v;
    return id;
  }

  void DestroyVoice(AudioVoiceId id) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    alSourceStop(it->second.source);
    alSourcei(it->second.source, AL_BUFFER, 0);
    alDeleteSources(1, &it->second.source);
    if (it->second.filter) lowpass_.Destroy(it->second.filter);
    voices_.erase(it);
  }

  void SetParams(AudioVoiceId id, const VoiceParams& p) override {
    Voice* v = Find(id);
    if (!v) return;
    ALuint s = v->source;
    alSourcef(s, AL_GAIN, std::max(0.0f, p.gain));
    // OpenAL wants a pitch above zero; a tiny one stands for "frozen".
    alSourcef(s, AL_PITCH, std::clamp(p.pitch, 1e-3f, 16.0f));
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // Engine axes are left-handed (+Z forward); OpenAL's are right-handed (-Z forward).
    Vec3 at = p.positional ? p.position : Vec3(0);
    alSource3f(s, AL_POSITION, at.x, at.y, -at.z);
    alSourcef(s, AL_ROLLOFF_FACTOR, p.positional ? 1.0f : 0.0f);
    alSourcef(s, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 0.01f));
    alSourcef(s, AL_MAX_DISTANCE, std::max(p.maxDistance, p.minDistance));
    if (efx_) {
      float gainHf = GainHfForCutoff(p.lowpassCutoffHz);
      if (gainHf != v->gainHf) {
        v->gainHf = gainHf;
        lowpass_.Apply(v->filter, s, gainHf);
      }
    }
  }

  void Play(AudioVoiceId id, AudioBufferId buffer, float offsetSeconds) override {
    Voice* v = Find(id);
    if (!v) return;
    alSourceStop(v->source);
    auto b = buffers_.find(buffer);
    if (b == buffers_.end()) {
      alSourcei(v->source, AL_BUFFER, 0);
      v->buffer = 0;
      return;
    }
    alSourcei(v->source, AL_BUFFER, ALint(b->second));
    v->buffer = buffer;
    if (offsetSeconds > 0) alSourcef(v->source, AL_SEC_OFFSET, offsetSeconds);
    alSourcePlay(v->source);
  }

  void Stop(AudioVoiceId id) override {
    if (Voice* v = Find(id)) alSourceStop(v->source);
  }
  void Pause(AudioVoiceId id) override {
    if (Voice* v = Find(id); v && State(id) == VoiceState::Playing) alSourcePause(v->source);
  }
  void Resume(AudioVoiceId id) override {
    if (Voice* v = Find(id); v && State(id) == VoiceState::Paused) alSourcePlay(v->source);
  }

  VoiceState State(AudioVoiceId id) const override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return VoiceState::Stopped;
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return VoiceState::Playing;
    if (state == AL_PAUSED) return VoiceState::Paused;
    return VoiceState::Stopped;
  }

  float Time(AudioVoiceId id) const override {
    auto it = voices_.find(id);
    if (it == voices_.end() || State(id) == VoiceState::Stopped) return 0;
    ALfloat seconds = 0;
    alGetSourcef(it->second.source, AL_SEC_OFFSET, &seconds);
    return seconds;
  }

  void SetTime(AudioVoiceId id, float seconds) override {
    if (Voice* v = Find(id)) alSourcef(v->source, AL_SEC_OFFSET, std::max(0.0f, seconds));
  }

  void SetMasterGain(float gain) override { alListenerf(AL_GAIN, std::max(0.0f, gain)); }

 private:
  struct Voice {
    ALuint source = 0;
    ALuint filter = 0;
    AudioBufferId buffer = 0;
    float gainHf = 1;
  };
  Voice* Find(AudioVoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  bool efx_ = false;
  LowpassFilters lowpass_;
  std::unordered_map<AudioBufferId, ALuint> buffers_;
  std::unordered_map<AudioVoiceId, Voice> voices_;
  uint32_t nextId_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateOpenAlBackend() {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  {
    QuietStandardError quiet;
    device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
      if (context) alcDestroyContext(context);
      alcCloseDevice(device);
      return nullptr;
    }
  }
  return std::make_unique<OpenAlBackend>(device, context);
}

std::unique_ptr<AudioBackend> CreateDefaultAudioBackend() {
  if (auto backend = CreateOpenAlBackend()) return backend;
  Log::Info("Sound is off: no output device");
  return std::make_unique<NullAudioBackend>();
}

}  // namespace engine
