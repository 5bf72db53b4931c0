#include "src/audio/audio_data.h"

#include "src/foundation/text_compare.h"

#include "engine/core/random.h"


namespace trickshot {

void AudioData::Reflect(engine::FieldVisitor& v) {
  v.Field("clipName", clipName);
  v.Field("clip", clip);
  v.Field("volume", volume);
  v.Field("spatialBlend", spatialBlend);
  v.Field("pitchLimits", pitchLimits);
  v.Field("customMixer", customMixer);
}

engine::AssetPtr<engine::AudioClip> GetClipFromCycle(AudioData& data, ClipCycleMode mode) {
  const int count = int(data.clip.size());
  if (count < 2) {
    data.lastPlayedClipIdx = 0;
    return count == 1 ? data.clip[0] : nullptr;
  }
  int next = 0;
  if (mode == ClipCycleMode::InOrder) {
    next = data.lastPlayedClipIdx + 1;
    if (next >= count || next < 0) next = 0;
  } else {
    // Never the same variant twice in a row: draw again until it differs (two tries on average
    // at worst, with two variants).
    do {
      next = engine::Random::Range(0, count);
    } while (next == data.lastPlayedClipIdx);
  }
  data.lastPlayedClipIdx = next;
  return data.clip[size_t(next)];
}

bool SameSoundName(std::string_view a, std::string_view b) { return EqualsIgnoreCase(a, b); }

}  // namespace trickshot
