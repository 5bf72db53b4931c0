// SoundManager: plays every sound effect and the music by name. Effects go to a pool of players
// (AudioSourceCtrl copies of a template, child objects switched off while free); the music has
// one looping source on the manager's own object. Three mixer states set the mood; the progress
// store's sound and music switches gate all playback. The manager comes from the template
// "Singletons/SoundManager" (made by the sound generator), which names every clip.
#pragma once

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/event.h"
#include "src/audio/audio_data.h"
#include "src/audio/audio_source_ctrl.h"
#include "src/foundation/asset_singleton.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trickshot {

class SoundManager : public SingletonLoad<SoundManager> {
  TRICKSHOT_TYPE(SoundManager)

 public:
  // Players made at start, so the first shots and hits need no new objects.
  static constexpr int kInitialPlayers = 10;
  // Names of the mixer's snapshots for the three states.
  static constexpr std::string_view kClearSnapshot = "Clear";
  static constexpr std::string_view kLowPassSnapshot = "MusicLowpass";
  static constexpr std::string_view kMuteSnapshot = "NoMusic";

  // --- data (the template's) ---
  engine::Handle<engine::SceneObject> audioSourceTemplate;  // a sound player: an object with an AudioSourceCtrl
  engine::AssetPtr<engine::AudioMixer> mixer;               // holds the three states by name
  std::string musicMixer = "Music";                          // group: default output of the music
  std::vector<AudioData> musicData;
  std::string soundMixer = "SFX";                            // group: default output of effects
  std::vector<AudioData> clipData;

  // --- run time ---
  std::string currentMusicData;  // the track now set on the music source
  std::vector<engine::Handle<AudioSourceCtrl>> audioSources;  // the pool
  engine::Handle<engine::AudioSource> musicSource;
  // The snapshots found in the mixer at start (empty when it lacks one).
  std::string snapshotClear, snapshotLowPass, snapshotMute;
  // The state last asked for.
  static inline MixerState currentState = MixerState::Default;
  // Seconds a state change takes (the game settings install their value).
  static inline std::function<float()> lowpassTransitionDuration = [] { return 0.5f; };
  // Raised by the publisher layer to mute (true) or unmute the game's music, e.g. around an ad.
  static inline engine::Event<bool> pauseGameMusic;

  void Reflect(engine::FieldVisitor& v) override;

  // --- by name, through the singleton ---
  // Plays an effect once at `pos`; null when the sound switch is off or the name has no data.
  static AudioSourceCtrl* PlaySound(std::string_view clipName, engine::Vec3 pos = engine::Vec3{0}, float volume = 1,
                                    float pitch = 0, ClipCycleMode cycleMode = ClipCycleMode::Random);
  // Plays an effect in a loop; the caller stops it (AudioSourceCtrl::StopSound).
  static AudioSourceCtrl* PlayLooping(std::string_view clipName, float volume = 1, float pitch = 0,
                                      ClipCycleMode cycleMode = ClipCycleMode::Random);
  // Starts a music track unless it already plays; nothing while the music switch is off.
  static void PlayMusic(std::string_view clipName, ClipCycleMode cycleMode = ClipCycleMode::Random);
  // Stops the music and forgets the current track.
  static void StopMusic();
  // Pauses or resumes the music source.
  static void TogglePauseMusic(bool paused);
  // Moves the mixer to a state's snapshot over lowpassTransitionDuration; the current state is ignored.
  static void SetSnapshot(MixerState state);
  // The snapshot name of a state (empty for values outside the three).
  static std::string_view SnapshotNameOf(MixerState state);
  // The next variant of a sound (see GetClipFromCycle in audio_data.h).
  static engine::AssetPtr<engine::AudioClip> GetClipFromCycle(AudioData& clip, ClipCycleMode mode);

  // --- the instance ---
  // One-time set-up by the singleton accessor: nothing (Initialize runs on creation).
  void Init() override {}
  // Fills the pool, sets up the music source and finds the mixer's snapshots.
  void Initialize();
  // Copies the player template under the manager, switched off, into the pool.
  AudioSourceCtrl* AddSrc();
  // The first free player, or a new one when all are busy.
  AudioSourceCtrl* GetSrc();
  // The effect / music entry of that name (ignoring case); null, with a warning, when there is none.
  AudioData* GetClipData(std::string_view clipName);
  AudioData* GetMusicData(std::string_view clipName);
  // Mutes (true) or unmutes the music source; it keeps playing.
  void OnPauseMusic(bool isPause);

  void Awake() override;
  void OnDestroy() override;

 private:
  MixerGroup Group(const std::string& name) const { return MixerGroup{mixer, name}; }
  AudioSourceCtrl* MakeFallbackPlayer();
  AudioSourceCtrl* StartPlayer(std::string_view clipName, float volume, float pitch, ClipCycleMode cycleMode,
                               const engine::Vec3* pos);

  engine::SubscriptionId pauseSubscription_ = 0;
  bool warnedNoTemplate_ = false;
};

}  // namespace trickshot
