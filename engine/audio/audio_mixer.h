// The mixer: named groups in a tree (a group's volume multiplies its children's), each with a
// volume in decibels and a low-pass cut-off in hertz; named snapshots that move groups to other
// values over a transition time (real time: transitions run while the game is paused); and
// exposed parameters that code sets by name and that override snapshots until cleared.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Volumes at or below this are silence.
inline constexpr float kSilenceDb = -80;

struct AudioMixerGroup {
  std::string name;
  std::string parent;        // empty: a top group
  float volumeDb = 0;        // the group's own volume when no snapshot says otherwise
  float lowpassHz = 22000;   // 22000: no filter
  void Reflect(FieldVisitor& v);
};

// A group's values in a snapshot. Groups a snapshot does not list go back to their own values.
struct MixerGroupSetting {
  std::string group;
  float volumeDb = 0;
  float lowpassHz = 22000;
  void Reflect(FieldVisitor& v);
};

struct AudioMixerSnapshot {
  std::string name;
  std::vector<MixerGroupSetting> groups;
  void Reflect(FieldVisitor& v);
};

enum class MixerParameterTarget { Volume, Lowpass };

// A name code can set: a group's volume (dB) or cut-off (Hz).
struct ExposedMixerParameter {
  std::string name;
  std::string group;
  MixerParameterTarget target = MixerParameterTarget::Volume;
  void Reflect(FieldVisitor& v);
};

class AudioMixer : public Asset {
  TRICKSHOT_TYPE(AudioMixer)

 public:
  AudioMixer();
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  std::vector<AudioMixerGroup> groups;
  std::vector<AudioMixerSnapshot> snapshots;
  std::vector<ExposedMixerParameter> exposedParameters;
  std::string startSnapshot;  // applied when the mixer is first used; empty: the groups' own values

  void Reflect(FieldVisitor& v) override;

  // Index of the group with that name, or -1.
  int FindGroup(std::string_view name) const;
  bool HasSnapshot(std::string_view name) const;

  // Moves every group towards the snapshot's values over `seconds` (0: at once), starting from
  // where they are now. Asking for the snapshot already current or under way does nothing.
  // False (and a warning) for an unknown snapshot.
  bool TransitionTo(std::string_view snapshot, float seconds);
  // The snapshot last transitioned to (empty before any).
  const std::string& currentSnapshot() const { return current_; }
  bool inTransition() const { return transitionSeconds_ > 0 && transitionElapsed_ < transitionSeconds_; }

  // Advances a transition by real seconds (the AudioSystem calls UpdateAll once a frame).
  void Update(float realSeconds);
  static void UpdateAll(float realSeconds);

  // --- values now ---
  // A group's own volume and cut-off (after snapshots and exposed parameters).
  float GroupVolumeDb(int group) const;
  float GroupLowpassHz(int group) const;
  // Linear gain of the group times every group above it.
  float EffectiveGain(int group) const;
  // The lowest cut-off on the way from the group to the top.
  float EffectiveLowpassHz(int group) const;

  // --- exposed parameters: false (and a warning) for unknown names ---
  bool SetFloat(std::string_view name, float value);
  bool GetFloat(std::string_view name, float& value) const;
  // Hands the value back to the snapshots.
  bool ClearFloat(std::string_view name);

  // 10^(dB/20); 0 at or below -80 dB.
  static float DbToGain(float db);

 private:
  struct GroupState {
    float volumeDb = 0, lowpassHz = 22000;
    float fromDb = 0, fromHz = 22000;
    float toDb = 0, toHz = 22000;
    std::optional<float> overrideDb, overrideHz;
  };
  void EnsureState() const;
  const ExposedMixerParameter* FindExposed(std::string_view name) const;
  void TargetsOf(const AudioMixerSnapshot* snapshot, std::vector<std::pair<float, float>>& out) const;

  mutable std::vector<GroupState> state_;
  mutable bool started_ = false;
  std::string current_;
  float transitionSeconds_ = 0;
  float transitionElapsed_ = 0;
};

}  // namespace engine

TRICKSHOT_ENUM_NAMES(engine::MixerParameterTarget, "Volume", "Lowpass")
