// Audio clips: sounds decoded to 16-bit PCM at load (WAV: 8/16/24/32-bit integer or 32-bit float
// PCM; OGG Vorbis), mono or stereo. Bad files are reported with their path and give no clip.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/component.h"

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip : public Asset {
  TRICKSHOT_TYPE(AudioClip)

 public:
  // A clip from interleaved samples; null (and an error) for a bad rate or channel count.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                std::vector<int16_t> interleaved);
  // Loads a .wav or .ogg file (chosen by the file's first bytes); null and an error naming the path on failure.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // Decodes a file already in memory; `path` names it in errors.
  static std::shared_ptr<AudioClip> LoadFromMemory(std::span<const uint8_t> bytes, const std::string& path);
  static std::shared_ptr<AudioClip> LoadWav(std::span<const uint8_t> bytes, const std::string& path);
  static std::shared_ptr<AudioClip> LoadOgg(std::span<const uint8_t> bytes, const std::string& path);
  // As LoadFromMemory, but an OGG file's samples are decoded on a worker thread: its header is
  // read (and a file that is no Vorbis stream refused) now, and samples() waits for the rest. A
  // stream that breaks later is reported from the worker and keeps what decoded. The asset store
  // loads clips so, which keeps decoding out of start-up.
  static std::shared_ptr<AudioClip> LoadDeferred(std::vector<uint8_t> bytes, const std::string& path);
  // Whether LoadDeferred decodes on worker threads (the default). When off, a deferred clip decodes
  // on the thread that first asks for its samples, and no thread is started: a process that forks
  // (the level solver's workers) turns it off first, since a child forked while a worker held a
  // lock (the allocator's among them) would wait on it for ever.
  static void SetDecodeOnWorkers(bool on);
  static bool DecodeOnWorkers();

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Sample frames (one sample per channel each); known before a deferred decode ends.
  size_t frames() const { return frames_; }
  // Seconds.
  float length() const { return sampleRate_ > 0 ? float(frames()) / float(sampleRate_) : 0; }
  // Waits for a deferred decode.
  const std::vector<int16_t>& samples() const {
    if (decoding_.valid()) decoding_.wait();
    return samples_;
  }

 private:
  std::string name_;
  int sampleRate_ = 0;
  int channels_ = 0;
  size_t frames_ = 0;
  std::vector<int16_t> samples_;
  std::shared_future<void> decoding_;  // valid while (or after) a worker decodes the samples
};

// Writes 16-bit PCM WAV bytes (for tools and tests).
std::vector<uint8_t> EncodeWav(int sampleRate, int channels, std::span<const int16_t> interleaved);

}  // namespace engine
