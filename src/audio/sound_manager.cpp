/*
 * Plays named sounds through a growing pool of AudioSourceCtrl players, and music through one
 * AudioSource on the manager's own object. The static calls check the player's settings, find the
 * instance and look the name up in clipData or musicData before touching a source. A pooled player
 * is free while its object is inactive. Mixer states map to snapshot names that Initialize has
 * checked against the mixer, and SetSnapshot moves between them.
 */
#include "src/audio/sound_manager.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "src/game/player_data.h"

namespace trickshot {

void SoundManager::Reflect(engine::FieldVisitor& v) {
  v.Field("audioSourceTemplate", audioSourceTemplate);
  v.Field("mixer", mixer);
  v.Field("musicMixer", musicMixer);
  v.Field("musicData", musicData);
  v.Field("soundMixer", soundMixer);
  v.Field("clipData", clipData);
}

// The base Awake runs first because it settles which object `instance` is. A duplicate leaves
// before subscribing or building a pool.
void SoundManager::Awake() {
  SingletonLoad<SoundManager>::Awake();
  if (instance.get() != this) return;  // a duplicate, already on its way out
  pauseSubscription_ = pauseGameMusic.Subscribe([this](bool isPause) { OnPauseMusic(isPause); });
  Initialize();
}

void SoundManager::OnDestroy() {
  if (pauseSubscription_) pauseGameMusic.Unsubscribe(pauseSubscription_);
  pauseSubscription_ = 0;
}

// Builds the starting pool, the music source and the snapshot names. A name the mixer lacks leaves
// its slot empty, which SetSnapshot takes as nothing to switch to.
void SoundManager::Initialize() {
  audioSources.clear();
  for (int i = 0; i < kInitialPlayers; ++i) AddSrc();

  engine::AudioSource* music = sceneObject().EnsureComponent<engine::AudioSource>();
  music->loop = true;
  music->playOnAwake = false;
  musicSource = music;

  snapshotClear.clear();
  snapshotLowPass.clear();
  snapshotMute.clear();
  if (!mixer) {
    engine::Log::Warning("SoundManager: no mixer; the mixer states do nothing");
  } else {
    for (auto [name, slot] : {std::pair{kClearSnapshot, &snapshotClear}, std::pair{kLowPassSnapshot, &snapshotLowPass},
                              std::pair{kMuteSnapshot, &snapshotMute}}) {
      if (mixer->HasSnapshot(name)) *slot = std::string(name);
      else engine::Log::Warning("SoundManager: mixer {} has no snapshot \"{}\"", mixer->path(), name);
    }
    // A new manager starts clear, whatever state an earlier one left the shared mixer in.
    if (!snapshotClear.empty()) mixer->TransitionTo(snapshotClear, 0);
  }
  // Matches the clear snapshot set above, so a SetSnapshot(Default) straight afterwards does
  // nothing.
  currentState = MixerState::Default;
}

// The object is switched off before its components are added, so the new player enters the pool as
// free.
AudioSourceCtrl* SoundManager::MakeFallbackPlayer() {
  engine::SceneObject* object = engine::CreateObject("SoundPlayer", &transform());
  object->SetActive(false);
  object->AddComponent<engine::AudioSource>();
  return object->AddComponent<AudioSourceCtrl>();
}

// Copies the template only if its root object carries an AudioSourceCtrl. A missing template or a
// failed copy falls through to a plain player, with the warning logged once per manager.
AudioSourceCtrl* SoundManager::AddSrc() {
  AudioSourceCtrl* player = nullptr;
  engine::SceneObject* original = audioSourceTemplate.get();
  if (original && original->GetComponent<AudioSourceCtrl>()) {
    engine::SceneObject* copy = engine::Instantiate(*original, &transform());
    if (copy) {
      // The template may be active; an active copy would look taken to GetSrc.
      copy->SetActive(false);
      player = copy->GetComponent<AudioSourceCtrl>();
    }
  }
  if (!player) {
    if (!warnedNoTemplate_)
      engine::Log::Warning("SoundManager: the sound player template is missing or has no AudioSourceCtrl; "
                           "making plain players");
    warnedNoTemplate_ = true;
    player = MakeFallbackPlayer();
  }
  audioSources.push_back(player);
  return player;
}

// Hands out the first idle player, skipping handles whose player is gone, and grows the pool when
// all are busy. The player is not reserved here: it stays free until Start activates it, so start
// it before calling GetSrc again.
AudioSourceCtrl* SoundManager::GetSrc() {
  for (engine::Handle<AudioSourceCtrl>& handle : audioSources)
    if (AudioSourceCtrl* player = handle.get(); player && !player->sceneObject().activeSelf()) return player;
  return AddSrc();
}

namespace {
// The first match wins when names repeat. The pointer goes into the vector, so adding or removing
// entries can invalidate it.
AudioData* FindByName(std::vector<AudioData>& list, std::string_view clipName) {
  for (AudioData& data : list)
    if (SameSoundName(data.clipName, clipName)) return &data;
  return nullptr;
}
}  // namespace

AudioData* SoundManager::GetClipData(std::string_view clipName) {
  AudioData* data = FindByName(clipData, clipName);
  if (!data) engine::Log::Warning("No clipData with name {}", clipName);
  return data;
}

AudioData* SoundManager::GetMusicData(std::string_view clipName) {
  AudioData* data = FindByName(musicData, clipName);
  if (!data) engine::Log::Warning("No musicData with name {}", clipName);
  return data;
}

// The trickshot:: qualifier is needed: inside the class the bare name finds this method, which
// would call itself without end.
engine::AssetPtr<engine::AudioClip> SoundManager::GetClipFromCycle(AudioData& clip, ClipCycleMode mode) {
  return trickshot::GetClipFromCycle(clip, mode);
}

// `pos` also picks the mode: with a position the sound plays once there, with null it loops
// wherever the player already is. The name is looked up before GetSrc, so an unknown one cannot
// grow the pool.
AudioSourceCtrl* SoundManager::StartPlayer(std::string_view clipName, float volume, float pitch, ClipCycleMode cycleMode,
                                           const engine::Vec3* pos) {
  AudioData* data = GetClipData(clipName);
  if (!data) return nullptr;
  AudioSourceCtrl* player = GetSrc();
  if (pos) {
    player->transform().SetPosition(*pos);
    player->PlaySound(*data, volume, pitch, Group(soundMixer), cycleMode);
  } else {
    player->PlayLooping(*data, volume, pitch, Group(soundMixer), cycleMode);
  }
  return player;
}

// Returns null when sound is off, there is no manager or the name is unknown, so callers must
// check before using the player.
AudioSourceCtrl* SoundManager::PlaySound(std::string_view clipName, engine::Vec3 pos, float volume, float pitch,
                                         ClipCycleMode cycleMode) {
  if (!PlayerData::SoundEnabled()) return nullptr;
  SoundManager* manager = Instance();
  return manager ? manager->StartPlayer(clipName, volume, pitch, cycleMode, &pos) : nullptr;
}

AudioSourceCtrl* SoundManager::PlayLooping(std::string_view clipName, float volume, float pitch,
                                           ClipCycleMode cycleMode) {
  if (!PlayerData::SoundEnabled()) return nullptr;
  SoundManager* manager = Instance();
  return manager ? manager->StartPlayer(clipName, volume, pitch, cycleMode, nullptr) : nullptr;
}

void SoundManager::PlayMusic(std::string_view clipName, ClipCycleMode) {
  if (!PlayerData::MusicEnabled()) return;
  SoundManager* manager = Instance();
  if (!manager) return;
  AudioData* data = manager->GetMusicData(clipName);
  if (!data) return;
  if (data->clip.empty()) {
    engine::Log::Warning("No audioclip in musicData: {}", data->clipName);
    return;
  }
  // Compares the entry's own spelling, not the caller's: asking for "menu" while "Menu" plays
  // still counts as the same track and does not restart it.
  if (manager->currentMusicData == data->clipName) return;  // the track keeps playing
  engine::AudioSource* music = manager->musicSource.get();
  if (!music) return;
  // Recorded only once a clip and a source are known to exist; setting it earlier would make a
  // failed request block the next one for that track.
  manager->currentMusicData = data->clipName;
  // Tracks always pick their variant at random, whatever the caller asks for.
  music->clip = GetClipFromCycle(*data, ClipCycleMode::Random);
  music->volume = data->volume;
  music->SetOutput(manager->mixer, data->customMixer.empty() ? manager->musicMixer : data->customMixer);
  music->Play();
}

void SoundManager::StopMusic() {
  SoundManager* manager = Instance();
  if (!manager) return;
  if (engine::AudioSource* music = manager->musicSource.get()) music->Stop();
  // Without this, PlayMusic would take the stopped track for one still playing and refuse to start
  // it again.
  manager->currentMusicData.clear();
}

void SoundManager::TogglePauseMusic(bool paused) {
  SoundManager* manager = Instance();
  engine::AudioSource* music = manager ? manager->musicSource.get() : nullptr;
  if (!music) return;
  if (paused) music->Pause();
  else music->UnPause();
}

// Uses the mute flag rather than Pause, so it stays independent of TogglePauseMusic: lifting one
// does not lift the other.
void SoundManager::OnPauseMusic(bool isPause) {
  if (engine::AudioSource* music = musicSource.get()) music->mute = isPause;
}

std::string_view SoundManager::SnapshotNameOf(MixerState state) {
  switch (state) {
    case MixerState::Default: return kClearSnapshot;
    case MixerState::LowPass: return kLowPassSnapshot;
    case MixerState::MuteMusic: return kMuteSnapshot;
  }
  return {};
}

// Acts only on a change of state. The state is stored before the manager and mixer are looked up,
// so currentState follows the last valid request even when no transition can run.
void SoundManager::SetSnapshot(MixerState state) {
  if (state == currentState) return;
  std::string_view name = SnapshotNameOf(state);
  if (name.empty()) return;  // not one of the three
  currentState = state;
  SoundManager* manager = Instance();
  if (!manager || !manager->mixer) return;
  const std::string& found = state == MixerState::Default   ? manager->snapshotClear
                             : state == MixerState::LowPass ? manager->snapshotLowPass
                                                            : manager->snapshotMute;
  if (found.empty()) return;  // reported at start
  manager->mixer->TransitionTo(found, lowpassTransitionDuration());
}

}  // namespace trickshot
