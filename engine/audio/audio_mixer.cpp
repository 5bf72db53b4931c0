/*
 * Works out how loud and how muffled a mixer group is at this moment. A slot in state_ holds a
 * group's current values, both ends of a blend and optional overrides: TransitionTo sets the ends,
 * Update moves the current values between them, and an override set through SetFloat wins when the
 * group is read. The slots are built on first use by EnsureState, which the code calls before it
 * touches them. They run parallel to groups, so an index from FindGroup serves both lists.
 */
#include "engine/audio/audio_mixer.h"

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace engine {

namespace {
// Every mixer alive, so the audio system can advance their transitions.
std::vector<AudioMixer*>& Mixers() {
  static std::vector<AudioMixer*> mixers;
  return mixers;
}
// Floor for cut-offs before Update takes their logarithm; log(0) would be minus infinity and spoil
// the blend.
constexpr float kMinLowpassHz = 10;
constexpr int kMaxDepth = 32;  // guards parent cycles in bad data
}  // namespace

void AudioMixerGroup::Reflect(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("parent", parent);
  v.Field("volumeDb", volumeDb);
  v.Field("lowpassHz", lowpassHz);
}

void MixerGroupSetting::Reflect(FieldVisitor& v) {
  v.Field("group", group);
  v.Field("volumeDb", volumeDb);
  v.Field("lowpassHz", lowpassHz);
}

void AudioMixerSnapshot::Reflect(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("groups", groups);
}

void ExposedMixerParameter::Reflect(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("group", group);
  v.Field("target", target);
}

AudioMixer::AudioMixer() { Mixers().push_back(this); }

AudioMixer::~AudioMixer() {
  auto& list = Mixers();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AudioMixer::Reflect(FieldVisitor& v) {
  v.Field("groups", groups);
  v.Field("snapshots", snapshots);
  v.Field("exposedParameters", exposedParameters);
  v.Field("startSnapshot", startSnapshot);
  // Loaded groups can differ in value while equal in number, which the size test in EnsureState
  // would not notice, so the state is dropped here. Overrides set by SetFloat go with it.
  if (v.IsLoading()) {
    state_.clear();
    started_ = false;
  }
}

// 0 dB gives 1 and -20 dB gives 0.1. At -80 dB the formula would still leave 0.0001, so the cut to
// 0 makes silence exact.
float AudioMixer::DbToGain(float db) {
  if (db <= kSilenceDb) return 0;
  return std::pow(10.0f, db / 20.0f);
}

// The first match wins when names repeat. An empty parent ends a walk up the tree by finding -1,
// as long as no group is itself nameless.
int AudioMixer::FindGroup(std::string_view name) const {
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].name == name) return int(i);
  return -1;
}

bool AudioMixer::HasSnapshot(std::string_view name) const {
  return std::any_of(snapshots.begin(), snapshots.end(), [&](auto& s) { return s.name == name; });
}

// Writes one (dB, Hz) pair per group, in the order of groups. The groups' own values go in first
// and the snapshot's entries overwrite them, so an unlisted group keeps its own and the later of
// two entries for one group wins.
void AudioMixer::TargetsOf(const AudioMixerSnapshot* snapshot, std::vector<std::pair<float, float>>& out) const {
  out.clear();
  for (const AudioMixerGroup& g : groups) out.emplace_back(g.volumeDb, g.lowpassHz);
  if (!snapshot) return;
  for (const MixerGroupSetting& s : snapshot->groups) {
    int g = FindGroup(s.group);
    if (g < 0) {
      Log::Warning("Audio mixer {}: snapshot '{}' names unknown group '{}'", path(), snapshot->name, s.group);
      continue;
    }
    out[size_t(g)] = {s.volumeDb, s.lowpassHz};
  }
}

// A changed group count throws away blends and overrides, as old slots may no longer match their
// groups. An unknown or empty startSnapshot leaves start null, which gives the groups' own values.
void AudioMixer::EnsureState() const {
  if (state_.size() != groups.size()) {
    state_.assign(groups.size(), GroupState{});
    started_ = false;
  }
  if (started_) return;
  started_ = true;
  const AudioMixerSnapshot* start = nullptr;
  for (const AudioMixerSnapshot& s : snapshots)
    if (s.name == startSnapshot) start = &s;
  std::vector<std::pair<float, float>> targets;
  TargetsOf(start, targets);
  for (size_t i = 0; i < groups.size(); ++i) {
    GroupState& g = state_[i];
    // With current, from and to equal, a group stays put until a transition gives it somewhere to
    // go.
    g.volumeDb = g.fromDb = g.toDb = targets[i].first;
    g.lowpassHz = g.fromHz = g.toHz = targets[i].second;
  }
}

bool AudioMixer::TransitionTo(std::string_view snapshot, float seconds) {
  const AudioMixerSnapshot* target = nullptr;
  for (const AudioMixerSnapshot& s : snapshots)
    if (s.name == snapshot) target = &s;
  if (!target) {
    Log::Warning("Audio mixer {}: no snapshot named '{}'", path(), snapshot);
    return false;
  }
  // Must come before the current values are read below, or a first transition would find no slots
  // to start from.
  EnsureState();
  // Without this, a caller repeating its request would restart the clock and stretch the blend.
  if (current_ == snapshot) return true;
  current_ = std::string(snapshot);
  std::vector<std::pair<float, float>> targets;
  TargetsOf(target, targets);
  for (size_t i = 0; i < state_.size(); ++i) {
    GroupState& g = state_[i];
    // Starting from the blended value, not the old target, avoids a jump when one transition
    // interrupts another. Overrides are left out, so the blend runs on beneath them.
    g.fromDb = g.volumeDb;
    g.fromHz = g.lowpassHz;
    g.toDb = targets[i].first;
    g.toHz = targets[i].second;
  }
  transitionSeconds_ = std::max(0.0f, seconds);
  transitionElapsed_ = 0;
  // Applies a zero-second transition at once, since t is then 1; for a longer one t is 0 and the
  // groups stay where they are.
  Update(0);
  return true;
}

void AudioMixer::Update(float realSeconds) {
  EnsureState();
  transitionElapsed_ += std::max(0.0f, realSeconds);
  float t = transitionSeconds_ > 0 ? std::clamp(transitionElapsed_ / transitionSeconds_, 0.0f, 1.0f) : 1.0f;
  for (GroupState& g : state_) {
    // Volume moves linearly in decibels, the cut-off linearly in octaves: both sound even.
    g.volumeDb = g.fromDb + (g.toDb - g.fromDb) * t;
    // Blending logarithms gives equal ratios in equal times: halfway from 1000 to 4000 Hz is 2000
    // Hz, not 2500.
    float a = std::log(std::max(g.fromHz, kMinLowpassHz));
    float b = std::log(std::max(g.toHz, kMinLowpassHz));
    g.lowpassHz = std::exp(a + (b - a) * t);
    // Lands exactly on the target, free of rounding from exp and log and of the 10 Hz floor.
    if (t >= 1) g.lowpassHz = g.toHz;
  }
}

void AudioMixer::UpdateAll(float realSeconds) {
  for (AudioMixer* m : Mixers()) m->Update(realSeconds);
}

// An index out of range reads as 0 dB, which is a gain of 1 and so changes nothing.
float AudioMixer::GroupVolumeDb(int group) const {
  EnsureState();
  if (group < 0 || group >= int(state_.size())) return 0;
  const GroupState& g = state_[size_t(group)];
  return g.overrideDb ? *g.overrideDb : g.volumeDb;
}

float AudioMixer::GroupLowpassHz(int group) const {
  EnsureState();
  if (group < 0 || group >= int(state_.size())) return kNoLowpassHz;
  const GroupState& g = state_[size_t(group)];
  return g.overrideHz ? *g.overrideHz : g.lowpassHz;
}

// Climbs by parent name, multiplying gains: -20 dB under a parent at -20 dB gives 0.1 x 0.1 =
// 0.01. A silent ancestor therefore silences the whole branch. Parents that form a loop end the
// climb after kMaxDepth steps.
float AudioMixer::EffectiveGain(int group) const {
  float gain = 1;
  for (int depth = 0; group >= 0 && depth < kMaxDepth; ++depth) {
    gain *= DbToGain(GroupVolumeDb(group));
    group = FindGroup(groups[size_t(group)].parent);
  }
  return gain;
}

float AudioMixer::EffectiveLowpassHz(int group) const {
  float hz = kNoLowpassHz;
  for (int depth = 0; group >= 0 && depth < kMaxDepth; ++depth) {
    hz = std::min(hz, GroupLowpassHz(group));
    group = FindGroup(groups[size_t(group)].parent);
  }
  return hz;
}

const ExposedMixerParameter* AudioMixer::FindExposed(std::string_view name) const {
  for (const ExposedMixerParameter& p : exposedParameters)
    if (p.name == name) return &p;
  return nullptr;
}

// An unexposed name and an exposed one whose group does not exist fail alike. Volume is stored as
// given, while a cut-off is raised to at least kMinLowpassHz.
bool AudioMixer::SetFloat(std::string_view name, float value) {
  const ExposedMixerParameter* p = FindExposed(name);
  int g = p ? FindGroup(p->group) : -1;
  if (g < 0) {
    Log::Warning("Audio mixer {}: no exposed parameter named '{}'", path(), name);
    return false;
  }
  EnsureState();
  if (p->target == MixerParameterTarget::Volume) state_[size_t(g)].overrideDb = value;
  else state_[size_t(g)].overrideHz = std::max(value, kMinLowpassHz);
  return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
  const ExposedMixerParameter* p = FindExposed(name);
  int g = p ? FindGroup(p->group) : -1;
  if (g < 0) return false;
  value = p->target == MixerParameterTarget::Volume ? GroupVolumeDb(g) : GroupLowpassHz(g);
  return true;
}

// The blend kept moving under the override, so the group takes up the snapshot value of this
// moment, not the one from when SetFloat was called.
bool AudioMixer::ClearFloat(std::string_view name) {
  const ExposedMixerParameter* p = FindExposed(name);
  int g = p ? FindGroup(p->group) : -1;
  if (g < 0) {
    Log::Warning("Audio mixer {}: no exposed parameter named '{}'", path(), name);
    return false;
  }
  EnsureState();
  if (p->target == MixerParameterTarget::Volume) state_[size_t(g)].overrideDb.reset();
  else state_[size_t(g)].overrideHz.reset();
  return true;
}

}  // namespace engine
