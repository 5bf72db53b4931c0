#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

// The decoder's implementation lives in the stb library; only its declarations are needed here.
#define STB_VORBIS_HEADER_ONLY
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {
constexpr int kMaxSampleRate = 384000;

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::shared_ptr<AudioClip> Fail(const std::string& path, std::string_view reason) {
  Log::Error("Audio clip {}: {}", path, reason);
  return nullptr;
}

int16_t FromFloat(float v) {
  if (!(v == v)) return 0;
  return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> interleaved) {
  if (sampleRate <= 0 || sampleRate > kMaxSampleRate) return Fail(name, fmt::format("bad sample rate {}", sampleRate));
  if (channels != 1 && channels != 2) return Fail(name, fmt::format("{} channels (mono or stereo only)", channels));
  if (interleaved.size() % size_t(channels) != 0) return Fail(name, "sample count is not a whole number of frames");
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->sampleRate_ = sampleRate;
  clip->channels_ = channels;
  clip->samples_ = std::move(interleaved);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot open the file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto clip = LoadFromMemory(bytes, path);
  if (clip) clip->SetPath(path);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(std::span<const uint8_t> bytes, const std::string& path) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return LoadWav(bytes, path);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return LoadOgg(bytes, path);
  return Fail(path, "neither a WAV (RIFF) nor an OGG file");
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(std::span<const uint8_t> bytes, const std::string& path) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return Fail(path, "not a RIFF/WAVE file");
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    uint32_t size = U32(chunk + 4);
    size_t body = at + 8;
    size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) return Fail(path, "truncated format chunk");
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      if (format == 0xFFFE) {  // extensible: the real format is the first two bytes of the sub-format GUID
        if (size < 40) return Fail(path, "truncated extensible format chunk");
        format = U16(chunk + 8 + 24);
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Writers that stream may leave the size unset; take what the file holds.
      data = chunk + 8;
      dataSize = std::min<size_t>(size, available);
      if (size > available && size != 0xFFFFFFFFu && size != 0)
        Log::Warning("Audio clip {}: data chunk is truncated ({} of {} bytes)", path, available, size);
      if (size == 0) dataSize = available;
      break;
    }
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
  count -= count % size_t(channels);
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * bytesPerSample;
    if (isFloat) {
      float v;
      std::memcpy(&v, s, 4);
      samples[i] = FromFloat(v);
    } else if (bits == 8) {
      samples[i] = int16_t((int(s[0]) - 128) << 8);
    } else if (bits == 16) {
      samples[i] = int16_t(U16(s));
    } else if (bits == 24) {
      samples[i] = int16_t(U16(s + 1));
    } else {
      samples[i] = int16_t(U16(s + 2));
    }
  }
  return FromSamples(BaseName(path), int(rate), channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::LoadOgg(std::span<const uint8_t> bytes, const std::string& path) {
  if (bytes.size() > size_t(INT32_MAX)) return Fail(path, "file too large");
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  int frames = stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &channels, &rate, &decoded);
  if (frames < 0 || !decoded) {
    free(decoded);
    return Fail(path, "not a readable OGG Vorbis stream");
  }
  std::vector<int16_t> samples(decoded, decoded + size_t(frames) * size_t(std::max(channels, 0)));
  free(decoded);
  return FromSamples(BaseName(path), rate, channels, std::move(samples));
}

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
  u32(36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(sampleRate));
  u32(uint32_t(sampleRate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(dataBytes);
  for (int16_t s : interleaved) u16(uint16_t(s));
  return out;
}

}  // namespace engine
