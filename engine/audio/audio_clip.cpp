/*
 * Turns WAV and OGG Vorbis bytes into clips of interleaved 16-bit samples, choosing the decoder by
 * the first four bytes. Immediate decodes end in FromSamples, which checks the rate, channels and
 * frame count. Outside the browser build, LoadDeferred opens an OGG stream at once to learn its
 * format and length, then leaves the samples to a worker thread or to the first wait on decoding_.
 * Until that future is ready, samples_ belongs to the decode job. Failed loads log an error and
 * return null.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

// Ogg Vorbis through libvorbisfile; the browser build's decoder is stb_vorbis, whose
// implementation lives in the stb library (only its declarations are needed here).
#if !defined(__EMSCRIPTEN__)
#include <vorbis/vorbisfile.h>
#else
#define STB_VORBIS_HEADER_ONLY
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_vorbis.h>
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
constexpr int kMaxSampleRate = 384000;

// Strips the folders, with either slash style, and the last extension: "a/b.c.ogg" gives "b.c". A
// name whose only dot comes first, such as ".ogg", is kept whole.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Assembles little-endian values byte by byte, so neither the host's byte order nor the pointer's
// alignment matters.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::shared_ptr<AudioClip> Fail(const std::string& path, std::string_view reason) {
  Log::Error("Audio clip {}: {}", path, reason);
  return nullptr;
}

int16_t FromFloat(float v) {
  // NaN is the one value unequal to itself; the clamp below would pass it on to lround, which has
  // no defined result for it.
  if (!(v == v)) return 0;
  // Scaling by 32767 maps -1 and 1 to -32767 and 32767, so both ends fit in 16 bits.
  return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> interleaved) {
  if (sampleRate <= 0 || sampleRate > kMaxSampleRate) return Fail(name, fmt::format("bad sample rate {}", sampleRate));
  if (channels != 1 && channels != 2) return Fail(name, fmt::format("{} channels (mono or stereo only)", channels));
  // Five samples in stereo, for example, would leave half a frame, and the frame count below would
  // no longer match the samples.
  if (interleaved.size() % size_t(channels) != 0) return Fail(name, "sample count is not a whole number of frames");
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->sampleRate_ = sampleRate;
  clip->channels_ = channels;
  clip->frames_ = interleaved.size() / size_t(channels);
  clip->samples_ = std::move(interleaved);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot open the file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto clip = LoadFromMemory(bytes, path);
  // LoadFromMemory uses the path just for messages and the clip's name, so it is set on the clip
  // here.
  if (clip) clip->SetPath(path);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(std::span<const uint8_t> bytes, const std::string& path) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return LoadWav(bytes, path);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return LoadOgg(bytes, path);
  return Fail(path, "neither a WAV (RIFF) nor an OGG file");
}

// Walks the RIFF chunks up to the first data chunk, noting the format on the way, then converts
// the samples to 16 bits. The format chunk must come before the data chunk, because the walk stops
// there.
std::shared_ptr<AudioClip> AudioClip::LoadWav(std::span<const uint8_t> bytes, const std::string& path) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return Fail(path, "not a RIFF/WAVE file");
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t at = 12;
  // Each chunk starts with a four-byte id and a four-byte size, so fewer than 8 remaining bytes
  // end the walk.
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    uint32_t size = U32(chunk + 4);
    size_t body = at + 8;
    size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Sixteen body bytes cover the fields read below, the last of which ends at chunk + 24.
      if (size < 16 || size > available) return Fail(path, "truncated format chunk");
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      if (format == 0xFFFE) {  // extensible: the real format is the first two bytes of the sub-format GUID
        if (size < 40) return Fail(path, "truncated extensible format chunk");
        // The sub-format GUID starts 24 bytes into the chunk body, which itself starts 8 bytes
        // into the chunk.
        format = U16(chunk + 8 + 24);
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Writers that stream may leave the size unset; take what the file holds.
      data = chunk + 8;
      // Limiting the size to what the file holds keeps the conversion loop inside the buffer. An
      // unset size of 0xFFFFFFFF becomes the rest of the file here; an unset size of 0 is handled
      // below.
      dataSize = std::min<size_t>(size, available);
      if (size > available && size != 0xFFFFFFFFu && size != 0)
        Log::Warning("Audio clip {}: data chunk is truncated ({} of {} bytes)", path, available, size);
      if (size == 0) dataSize = available;
      break;
    }
    // RIFF pads chunks to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at = body + size + (size & 1);
  }
  if (format == 0) return Fail(path, "no format chunk");
  if (!data) return Fail(path, "no data chunk");
  if (format != 1 && format != 3) return Fail(path, fmt::format("unsupported sample format {}", format));
  if (channels != 1 && channels != 2) return Fail(path, fmt::format("{} channels (mono or stereo only)", channels));
  if (rate == 0 || rate > kMaxSampleRate) return Fail(path, fmt::format("bad sample rate {}", rate));
  bool isFloat = format == 3;
  if ((isFloat && bits != 32) || (!isFloat && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return Fail(path, fmt::format("unsupported sample size {} bits", bits));

  size_t bytesPerSample = size_t(bits / 8);
  size_t count = dataSize / bytesPerSample;
  // Drops an incomplete last frame, which FromSamples would refuse: 7 stereo samples become 6.
  count -= count % size_t(channels);
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * bytesPerSample;
    if (isFloat) {
      float v;
      // Copied rather than cast, because the data may not be aligned for a float.
      std::memcpy(&v, s, 4);
      samples[i] = FromFloat(v);
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
      // 255 becomes 32512.
      samples[i] = int16_t((int(s[0]) - 128) << 8);
    } else if (bits == 16) {
      samples[i] = int16_t(U16(s));
    } else if (bits == 24) {
      // Keeps the upper two of the three bytes, which drops the lowest 8 bits; the 32-bit case
      // below drops 16 the same way.
      samples[i] = int16_t(U16(s + 1));
    } else {
      samples[i] = int16_t(U16(s + 2));
    }
  }
  return FromSamples(BaseName(path), int(rate), channels, std::move(samples));
}

#if !defined(__EMSCRIPTEN__)
namespace {
// libvorbisfile reads the stream from memory through these.
struct MemoryStream {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};
// Follows fread: reads at most what is left and returns the number of whole items, so 0 tells the
// decoder the stream has ended.
size_t ReadStream(void* out, size_t size, size_t count, void* source) {
  auto* s = static_cast<MemoryStream*>(source);
  const size_t n = std::min(size * count, s->bytes.size() - s->at);
  std::memcpy(out, s->bytes.data() + s->at, n);
  s->at += n;
  return size ? n / size : 0;
}
// Follows fseek: a target outside the stream returns -1 and leaves the position alone. The very
// end is allowed, since the decoder seeks there to measure the stream.
int SeekStream(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(source);
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(s->at) : ogg_int64_t(s->bytes.size());
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(s->bytes.size())) return -1;
  s->at = size_t(to);
  return 0;
}
long TellStream(void* source) { return long(static_cast<MemoryStream*>(source)->at); }
}  // namespace
#endif

#if !defined(__EMSCRIPTEN__)
namespace {
// An open Vorbis stream over bytes in memory.
struct OggReader {
  MemoryStream stream;
  OggVorbis_File file{};
  bool open = false;
  int channels = 0, rate = 0;
  int64_t frames = 0;
  explicit OggReader(std::span<const uint8_t> bytes) : stream{bytes} {
    // The close callback is null because the bytes belong to the caller, who must keep them alive
    // as long as the reader.
    const ov_callbacks callbacks{ReadStream, SeekStream, nullptr, TellStream};
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return;
    open = true;
    const vorbis_info* info = ov_info(&file, -1);
    channels = info ? info->channels : 0;
    rate = info ? int(info->rate) : 0;
    // ov_pcm_total returns a negative code on failure, which becomes a length of 0.
    frames = std::max<int64_t>(0, ov_pcm_total(&file, -1));
  }
  ~OggReader() {
    if (open) ov_clear(&file);
  }
  // The open file holds a pointer to this object's stream member, so a copy would point into the
  // wrong reader and both would clear the same decoder state.
  OggReader(const OggReader&) = delete;
  OggReader& operator=(const OggReader&) = delete;
  // Decodes the whole stream; false when it breaks (what decoded stays in `samples`).
  bool ReadAll(std::vector<int16_t>& samples) {
    samples.reserve(size_t(frames) * size_t(std::max(channels, 0)));
    char buffer[16384];
    for (int section = 0;;) {
      // Asks for little-endian, 2-byte, signed samples. The result is a byte count, 0 at the end
      // of the stream, or negative on an error.
      const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
      if (got == 0) return true;
      if (got < 0) return false;
      const size_t count = size_t(got) / 2;
      const size_t old = samples.size();
      samples.resize(old + count);
      std::memcpy(samples.data() + old, buffer, count * 2);
    }
  }
};

// A few worker threads for deferred decodes. Never destroyed: a clip may still be decoding when
// the process ends.
class DecodeWorkers {
 public:
  static DecodeWorkers& Get() {
    static DecodeWorkers* workers = new DecodeWorkers;
    return *workers;
  }
  void Run(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    // Notifying after the lock is released lets the woken worker take the mutex straight away.
    wake_.notify_one();
  }

 private:
  DecodeWorkers() {
    // Half the hardware threads, from 1 to 4: 6 threads give 3 workers. An unknown count is
    // reported as 0 and still gives 1.
    const unsigned n = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    for (unsigned i = 0; i < n; ++i) std::thread([this] { Loop(); }).detach();
  }
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and jobs queued while no worker was waiting.
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs outside the lock, so other workers can take jobs during a long decode.
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
};
}  // namespace
#endif

namespace {
// Atomic, so it can be switched while other threads load clips. A change affects later loads, not
// decodes already set up.
std::atomic<bool> g_decodeOnWorkers{true};
}  // namespace

void AudioClip::SetDecodeOnWorkers(bool on) { g_decodeOnWorkers = on; }
bool AudioClip::DecodeOnWorkers() { return g_decodeOnWorkers; }

std::shared_ptr<AudioClip> AudioClip::LoadDeferred(std::vector<uint8_t> bytes, const std::string& path) {
#if !defined(__EMSCRIPTEN__)
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return LoadFromMemory(bytes, path);
  if (bytes.size() > size_t(INT32_MAX)) return Fail(path, "file too large");
  // The reader refers to bytes, so bytes is declared first and is therefore destroyed after it.
  struct Job {
    std::vector<uint8_t> bytes;
    std::unique_ptr<OggReader> reader;
    std::promise<void> done;
  };
  auto job = std::make_shared<Job>();
  job->bytes = std::move(bytes);
  // Opened only after the bytes have moved into the job, so the reader's span refers to their
  // final place.
  job->reader = std::make_unique<OggReader>(job->bytes);
  const OggReader& r = *job->reader;
  if (!r.open || (r.channels != 1 && r.channels != 2) || r.rate <= 0 || r.rate > kMaxSampleRate)
    return Fail(path, "not a readable OGG Vorbis stream");
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = BaseName(path);
  clip->sampleRate_ = r.rate;
  clip->channels_ = r.channels;
  clip->frames_ = size_t(r.frames);
  if (!g_decodeOnWorkers) {
    // Decoded when first asked for; the clip owns the work, so it holds no pointer back to itself.
    AudioClip* target = clip.get();
    // A deferred launch starts no thread: the decode runs in whichever thread first waits on the
    // future.
    clip->decoding_ = std::async(std::launch::deferred, [job, target, path] {
                        if (!job->reader->ReadAll(target->samples_))
                          Log::Error("Audio clip {}: the OGG Vorbis stream breaks after {} samples", path,
                                     target->samples_.size());
                        job->reader.reset();
                        job->bytes = {};
                      }).share();
    return clip;
  }
  // The future is taken before the job is queued, so decoding_ is already set when a worker
  // starts.
  clip->decoding_ = job->done.get_future().share();
  // Capturing the clip keeps it alive until its decode ends, even if the caller drops it at once.
  DecodeWorkers::Get().Run([job, clip, path] {
    if (!job->reader->ReadAll(clip->samples_))
      Log::Error("Audio clip {}: the OGG Vorbis stream breaks after {} samples", path, clip->samples_.size());
    // The reader is closed before the bytes it reads from are cleared.
    job->reader.reset();
    job->bytes = {};
    // Comes last, because it hands samples_ over to waiting threads. It is reached for a broken
    // stream too, so waiters continue with the samples decoded so far.
    job->done.set_value();
  });
  return clip;
#else
  return LoadFromMemory(bytes, path);
#endif
}

std::shared_ptr<AudioClip> AudioClip::LoadOgg(std::span<const uint8_t> bytes, const std::string& path) {
  // The browser decoder takes the length as an int, so larger input must stop here.
  if (bytes.size() > size_t(INT32_MAX)) return Fail(path, "file too large");
#if !defined(__EMSCRIPTEN__)
  OggReader reader(bytes);
  std::vector<int16_t> samples;
  // Here a stream that breaks part-way gives no clip, while a deferred decode keeps what it had.
  if (!reader.open || !reader.ReadAll(samples)) return Fail(path, "not a readable OGG Vorbis stream");
  return FromSamples(BaseName(path), reader.rate, reader.channels, std::move(samples));
#else
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  // Returns the number of frames per channel, negative on failure. The decoder allocates the
  // samples with malloc, so both paths below release them with free.
  int frames = stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &channels, &rate, &decoded);
  if (frames < 0 || !decoded) {
    free(decoded);
    return Fail(path, "not a readable OGG Vorbis stream");
  }
  std::vector<int16_t> samples(decoded, decoded + size_t(frames) * size_t(std::max(channels, 0)));
  free(decoded);
  return FromSamples(BaseName(path), rate, channels, std::move(samples));
#endif
}

// Writes a 44-byte header followed by 16-bit samples, all little-endian whatever the host. LoadWav
// reads this layout back without loss for mono and stereo.
std::vector<uint8_t> EncodeWav(int sampleRate, int channels, std::span<const int16_t> interleaved) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  uint32_t dataBytes = uint32_t(interleaved.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own id and size field: 44 - 8 = 36 header bytes plus the data.
  u32(36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  // Format 1 is integer PCM, one of the two formats LoadWav accepts.
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(sampleRate));
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400. The next field is the bytes
  // per frame, 4 in that case.
  u32(uint32_t(sampleRate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(dataBytes);
  // Two bytes per sample keep the data chunk even, so it needs no padding byte.
  for (int16_t s : interleaved) u16(uint16_t(s));
  return out;
}

}  // namespace engine
