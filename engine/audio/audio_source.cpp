/*
 * Turns the sources of a scene into backend voices and keeps them current. Play and PlayOneShot
 * create voices on the AudioSystem's backend; at the end of a frame EndFrame advances mixers and
 * backend, then has the active sources send fresh parameters through Refresh. A source keeps the
 * system that made its voices in voiceOwner_, because a voice id belongs to that system's backend.
 * Sources and listeners are found through two process-wide lists that they join when enabled.
 * Clips become backend buffers on first use, cached by address and swept once the clip is gone.
 */
#include "engine/audio/audio_source.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

#include <algorithm>

namespace engine {

namespace {
// Every live source (the system refreshes the active ones and forgets voices it no longer owns).
std::vector<AudioSource*>& Sources() {
  static std::vector<AudioSource*> sources;
  return sources;
}
std::vector<AudioListener*>& Listeners() {
  static std::vector<AudioListener*> listeners;
  return listeners;
}
template <class T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
// Frames between sweeps of buffers whose clips are gone.
constexpr int kSweepFrames = 120;
}  // namespace

// --- AudioSource ---

AudioSource::~AudioSource() {
  ReleaseVoices();
  Remove(Sources(), this);
}

void AudioSource::Reflect(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("volume", volume);
  v.Field("pitch", pitch);
  v.Field("loop", loop);
  v.Field("mute", mute);
  v.Field("playOnAwake", playOnAwake);
  v.Field("spatialBlend", spatialBlend);
  v.Field("minDistance", minDistance);
  v.Field("maxDistance", maxDistance);
  v.Field("outputMixer", outputMixer);
  v.Field("outputGroup", outputGroup);
}

// Returns a copy, so the caller's loop is unaffected if sources are added to or removed from the
// shared list meanwhile.
std::vector<AudioSource*> AudioSource::ActiveSources() {
  std::vector<AudioSource*> out;
  for (AudioSource* s : Sources())
    if (!s->IsDestroyed() && s->isActiveAndEnabled()) out.push_back(s);
  return out;
}

void AudioSource::SetOutput(AssetPtr<AudioMixer> mixer, std::string group) {
  if (mixer && mixer->FindGroup(group) < 0) {
    Log::Warning("AudioSource on {}: mixer {} has no group '{}'", name(), mixer->path(), group);
    // The mixer is still assigned; with no group found, Params applies a gain of 1 and no cut-off.
    group.clear();
  }
  outputMixer = std::move(mixer);
  outputGroup = std::move(group);
}

AudioSystem* AudioSource::System() const {
  Engine* engine = Engine::CurrentOrNull();
  AudioSystem* system = engine ? engine->GetSystem<AudioSystem>() : nullptr;
  // The flag limits the warning to one per source, however often it is asked to play.
  if (!system && !warnedNoSystem_) {
    warnedNoSystem_ = true;
    Log::Warning("AudioSource on {}: the engine has no AudioSystem; nothing plays", name());
  }
  return system;
}

VoiceParams AudioSource::Params(AudioSystem& system, float volumeScale) const {
  VoiceParams p;
  float groupGain = 1;
  float cutoff = kNoLowpassHz;
  if (outputMixer) {
    int group = outputMixer->FindGroup(outputGroup);
    if (group >= 0) {
      groupGain = outputMixer->EffectiveGain(group);
      cutoff = outputMixer->EffectiveLowpassHz(group);
    }
  }
  // Volume 0.5, scale 0.5 and a group at -20 dB give 0.5 x 0.5 x 0.1 = 0.025. Mute sets the gain
  // alone, so the voice keeps running and is in the right place when unmuted.
  p.gain = mute ? 0 : std::max(0.0f, volume) * volumeScale * groupGain;
  p.pitch = pitch;
  p.loop = loop;
  // At a blend of 0.5 a sound 10 m ahead of the listener is placed 5 m ahead, so its distance
  // shrinks along with its offset.
  float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  p.positional = blend > 0;
  // A partly flat source is heard from part of the way between the listener and its position.
  p.position = p.positional ? system.ListenerRelative(transform().position()) * blend : Vec3(0);
  p.minDistance = minDistance;
  p.maxDistance = maxDistance;
  p.lowpassCutoffHz = cutoff;
  return p;
}

void AudioSource::Play() {
  AudioSystem* system = System();
  if (!system) return;
  // The old voices must be freed on the backend that made them before the owner changes, since
  // their ids mean nothing to the new one.
  if (voiceOwner_ && voiceOwner_ != system) ReleaseVoices();
  voiceOwner_ = system;
  AudioBackend& backend = system->backend();
  if (!voice_) voice_ = backend.CreateVoice();
  paused_ = false;
  if (!voice_) return;
  // Set before playing, so the sound does not begin with the gain or position of an earlier use of
  // the voice.
  backend.SetParams(voice_, Params(*system, 1));
  AudioBufferId buffer = clip ? system->BufferFor(clip) : 0;
  if (!buffer) Log::Dev("AudioSource on {}: no clip to play", name());
  backend.Play(voice_, buffer, 0);
}

// The main voice is stopped but kept for the next Play. One-shot voices are made anew for each
// sound, so they are destroyed.
void AudioSource::Stop() {
  paused_ = false;
  if (!voiceOwner_) return;
  AudioBackend& backend = voiceOwner_->backend();
  if (voice_) backend.Stop(voice_);
  for (OneShot& s : oneShots_) backend.DestroyVoice(s.voice);
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (!voiceOwner_) return;
  AudioBackend& backend = voiceOwner_->backend();
  if (voice_) backend.Pause(voice_);
  for (OneShot& s : oneShots_) backend.Pause(s.voice);
  paused_ = true;
}

void AudioSource::UnPause() {
  if (!voiceOwner_ || !paused_) return;
  AudioBackend& backend = voiceOwner_->backend();
  if (voice_) backend.Resume(voice_);
  for (OneShot& s : oneShots_) backend.Resume(s.voice);
  paused_ = false;
}

void AudioSource::PlayOneShot(const AssetPtr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Warning("AudioSource on {}: PlayOneShot without a clip", name());
    return;
  }
  AudioSystem* system = System();
  if (!system) return;
  if (voiceOwner_ && voiceOwner_ != system) ReleaseVoices();
  voiceOwner_ = system;
  // A voice of its own lets a one-shot overlap the clip and other one-shots.
  AudioBackend& backend = system->backend();
  AudioVoiceId voice = backend.CreateVoice();
  if (!voice) return;
  VoiceParams p = Params(*system, std::max(0.0f, volumeScale));
  // A looping source must not loop its one-shots: they would not reach Stopped, which is the state
  // Refresh waits for to free them.
  p.loop = false;
  backend.SetParams(voice, p);
  backend.Play(voice, system->BufferFor(oneShot), 0);
  // Holding the clip here keeps its cached buffer from expiring while the one-shot is in the list.
  oneShots_.push_back({voice, oneShot, volumeScale});
}

bool AudioSource::isPlaying() const {
  if (!voiceOwner_) return false;
  AudioBackend& backend = voiceOwner_->backend();
  if (voice_ && backend.State(voice_) == VoiceState::Playing) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(),
                     [&](const OneShot& s) { return backend.State(s.voice) == VoiceState::Playing; });
}

float AudioSource::time() const {
  return voiceOwner_ && voice_ ? voiceOwner_->backend().Time(voice_) : 0;
}

void AudioSource::SetTime(float seconds) {
  if (voiceOwner_ && voice_) voiceOwner_->backend().SetTime(voice_, seconds);
}

// Sends parameters again even if nothing on the source changed, as the listener or the mixer may
// have moved. A source that has not played has no owner and is passed over.
void AudioSource::Refresh(AudioSystem& system) {
  if (voiceOwner_ != &system) return;
  AudioBackend& backend = system.backend();
  if (voice_) backend.SetParams(voice_, Params(system, 1));
  for (auto it = oneShots_.begin(); it != oneShots_.end();) {
    VoiceState state = backend.State(it->voice);
    // Finished one-shots give back their voices here; paused ones are not Stopped and stay.
    if (state == VoiceState::Stopped) {
      backend.DestroyVoice(it->voice);
      it = oneShots_.erase(it);
      continue;
    }
    VoiceParams p = Params(system, it->volumeScale);
    p.loop = false;
    backend.SetParams(it->voice, p);
    ++it;
  }
}

// Can be called repeatedly, as OnDestroy, the destructor and a dying AudioSystem may each reach
// it: with the owner cleared, a second call does nothing.
void AudioSource::ReleaseVoices() {
  if (voiceOwner_) {
    AudioBackend& backend = voiceOwner_->backend();
    if (voice_) backend.DestroyVoice(voice_);
    for (OneShot& s : oneShots_) backend.DestroyVoice(s.voice);
  }
  voice_ = 0;
  oneShots_.clear();
  voiceOwner_ = nullptr;
}

void AudioSource::OnEnable() {
  // A source stays listed while disabled, because it may still hold a voice that the AudioSystem
  // destructor has to find. The search prevents a double entry when it is enabled again.
  if (std::find(Sources().begin(), Sources().end(), this) == Sources().end()) Sources().push_back(this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoices(); }

// --- AudioListener ---

AudioListener::~AudioListener() { Remove(Listeners(), this); }

void AudioListener::OnEnable() {
  // Taking it out first moves a listener that is enabled again to the end, where Current looks
  // first.
  Remove(Listeners(), this);
  Listeners().push_back(this);
}

void AudioListener::OnDisable() { Remove(Listeners(), this); }

AudioListener* AudioListener::Current() {
  Engine* engine = Engine::CurrentOrNull();
  auto& list = Listeners();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    AudioListener* l = *it;
    if (l->IsDestroyed() || !l->isActiveAndEnabled()) continue;
    // Listeners of other scenes are skipped; without a current engine any active listener will do.
    if (engine && &l->sceneObject().scene() != &engine->scene()) continue;
    return l;
  }
  return nullptr;
}

// --- AudioSystem ---

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = CreateDefaultAudioBackend();
}

AudioSystem::~AudioSystem() {
  // Voices go before the buffers they play and while backend_ still exists. Clearing voiceOwner_
  // also keeps sources that outlive the system from calling into it later.
  for (AudioSource* s : Sources())
    if (s->voiceOwner_ == this) s->ReleaseVoices();
  for (auto& [clip, cached] : buffers_) backend_->DestroyBuffer(cached.id);
}

void AudioSystem::SetMasterVolume(float volume) {
  masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
  backend_->SetMasterGain(masterVolume_);
}

Vec3 AudioSystem::ListenerRelative(const Vec3& world) const {
  AudioListener* listener = AudioListener::Current();
  if (!listener) return world;
  const Transform& t = listener->transform();
  // Subtracting comes before undoing the rotation. For an unturned listener at (10,0,0), a sound
  // at (12,0,0) is at (2,0,0); after a quarter turn about +Y, to the left, it is at (0,0,2).
  return glm::inverse(t.rotation()) * (world - t.position());
}

// The key is a bare address, which a new clip may reuse after an old one is freed; the weak
// pointer tells the two apart without keeping the clip alive. A failed creation is not cached, so
// the next call tries again.
AudioBufferId AudioSystem::BufferFor(const AssetPtr<AudioClip>& clip) {
  if (!clip) return 0;
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    if (!it->second.clip.expired()) return it->second.id;
    backend_->DestroyBuffer(it->second.id);  // an older clip at the same address
    buffers_.erase(it);
  }
  AudioBufferId id = backend_->CreateBuffer(*clip);
  if (id) buffers_[clip.get()] = {clip, id};
  return id;
}

void AudioSystem::DropExpiredBuffers() {
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      backend_->DestroyBuffer(it->second.id);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

void AudioSystem::EndFrame() {
  Engine* engine = Engine::CurrentOrNull();
  float real = engine ? engine->clock().unscaledDeltaTime : 0;
  // The order matters: mixers move first so Refresh reads this frame's gains, and the backend
  // moves before Refresh so one-shots that just ended are freed in the same frame. Unscaled time
  // keeps both going while the game is paused.
  AudioMixer::UpdateAll(real);
  backend_->Update(real);
  std::vector<Handle<AudioSource>> sources;
  for (AudioSource* s : AudioSource::ActiveSources()) sources.emplace_back(s);
  for (Handle<AudioSource>& h : sources)
    if (AudioSource* s = h.get()) s->Refresh(*this);
  // Spreads the cost of the sweep: at 60 frames a second it runs every two seconds.
  if (++framesSinceSweep_ >= kSweepFrames) {
    framesSinceSweep_ = 0;
    DropExpiredBuffers();
  }
}

}  // namespace engine
