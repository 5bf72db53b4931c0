// The sound generator: renders every clip of the catalogue into <out>/Audio/{Sounds,Music}/ as
// mono Ogg Vorbis (decoded by the game at load), copies the mixer, and writes the sound player and sound manager templates
// ("Audio/SoundPlayer", "Singletons/SoundManager") whose data names every clip.
//
//   trickshot_sounds --out BUILD/assets --mixer tools/sounds/GameMixer.json [--report]
#include "engine/audio/audio_clip.h"
#include "tools/sounds/analysis.h"
#include "tools/sounds/catalogue.h"
#include "tools/sounds/ogg_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace trickshot::soundgen;

namespace {

// Variable bit rate quality of the shipped clips: transparent for these sounds at a tenth of
// their PCM size.
constexpr float kOggQuality = 0.4f;

// A stream serial number from the clip's path (FNV-1a), the same on every build.
int SerialOf(const std::string& path) {
  // The unsigned 32-bit product wraps on overflow, which FNV-1a relies on; a signed type would
  // make that overflow undefined.
  uint32_t h = 2166136261u;
  for (unsigned char c : path) h = (h ^ c) * 16777619u;
  // Clearing the top bit keeps the result from 0 to 2147483647, so the conversion to int cannot
  // turn negative.
  return int(h & 0x7fffffff);
}

// One variant of one recipe. `recipe` points at the catalogue's own entry, so the catalogue must
// outlive the jobs; `samples` stays empty until a worker fills it.
struct Job {
  const ClipRecipe* recipe;
  int variant;
  Samples samples;
};

// The directory error is not checked here: if the folder is missing, the open fails, the write
// leaves the stream bad, and the test below reports it.
bool WriteFile(const fs::path& file, const void* data, size_t size) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  if (!out) {
    std::fprintf(stderr, "sounds: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

bool WriteText(const fs::path& file, const Json& json) {
  std::string text = json.dump(2) + "\n";
  return WriteFile(file, text.data(), text.size());
}

// Clamping comes before scaling because an out-of-range sample would not fit int16_t. 1.0 gives
// 32767, -1.0 gives -32767, 0.5 gives 16383.5, rounded to 16384, and 1.8 is held at 32767.
std::vector<int16_t> ToPcm(const Samples& s) {
  std::vector<int16_t> pcm(s.size());
  for (size_t i = 0; i < s.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

Json AudioDataOf(const ClipRecipe& r) {
  Json clips = Json::array();
  for (int v = 0; v < r.variants; ++v) clips.push_back(ResourcePathOf(r, v));
  // nlohmann reads a brace list as an object only if each item is a pair starting with a string,
  // so the two pitch limits stay an array.
  return Json{{"clipName", r.name},   {"clip", clips},
              {"volume", r.volume},   {"spatialBlend", 0},
              {"pitchLimits", {r.pitchMin, r.pitchMax}}, {"customMixer", ""}};
}

Json ManagerTemplate() {
  Json music = Json::array(), effects = Json::array();
  // Each recipe lands in exactly one list, and both lists keep the catalogue's order.
  for (const ClipRecipe& r : Catalogue()) (r.music ? music : effects).push_back(AudioDataOf(r));
  Json manager = {{"type", "SoundManager"},
                  {"audioSourceTemplate", {{"prefab", "Audio/SoundPlayer"}}},
                  {"mixer", "Audio/GameMixer"},
                  {"musicMixer", "Music"},
                  {"musicData", music},
                  {"soundMixer", "SFX"},
                  {"clipData", effects}};
  return Json{{"objects", Json::array({Json{{"name", "SoundManager"}, {"components", Json::array({manager})}}})}};
}

Json PlayerTemplate() {
  Json source = {{"type", "AudioSource"}, {"playOnAwake", false}, {"spatialBlend", 0}};
  Json ctrl = {{"type", "AudioSourceCtrl"}};
  return Json{{"objects", Json::array({Json{{"name", "SoundPlayer"}, {"components", Json::array({source, ctrl})}}})}};
}

void Report(const Job& job) {
  const Samples& s = job.samples;
  int rate = job.recipe->rate;
  // A clip shorter than 50 ms is measured whole, so the range never runs past its end.
  size_t head = std::min<size_t>(s.size(), Frames(0.05f, rate));
  // The `+ 6` drops as many characters as "Audio/" has, so every resource path must be at least
  // that long.
  std::printf("%-26s %6.2f s  peak %6.1f dB  rms %6.1f dB  loudest-50ms %6.1f dB  centroid %5.0f Hz (first 50 ms %5.0f Hz)\n",
              ResourcePathOf(*job.recipe, job.variant).c_str() + 6, Seconds(s, rate), ToDb(PeakOf(s)), ToDb(RmsOf(s)),
              ToDb(ShortTermRmsOf(s, 0.05f, rate)), SpectralCentroid(s, rate, 0, s.size()),
              SpectralCentroid(s, rate, 0, head));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, mixer;
  bool report = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that needs a value but comes last fails the `i + 1 < argc` test and ends up as an
    // unknown argument.
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--mixer" && i + 1 < argc) mixer = argv[++i];
    else if (a == "--report") report = true;
    else {
      std::fprintf(stderr, "sounds: unknown argument '%s'\nusage: %s --out DIR --mixer FILE [--report]\n", a.c_str(), argv[0]);
      return 2;
    }
  }
  // This must stay ahead of the folder removal: with an empty `out`, the removed paths would be
  // relative to the working directory.
  if (out.empty() || mixer.empty()) {
    std::fprintf(stderr, "usage: %s --out DIR --mixer FILE [--report]\n", argv[0]);
    return 2;
  }
  auto started = std::chrono::steady_clock::now();

  // The list is complete before any thread starts and never grows afterwards, so the workers'
  // references into it stay valid.
  std::vector<Job> jobs;
  for (const ClipRecipe& r : Catalogue())
    for (int v = 0; v < r.variants; ++v) jobs.push_back({&r, v, {}});
  // Each clip has its own seed, so the threads may render them in any order.
  std::atomic<size_t> next{0};
  // hardware_concurrency() may return 0 when the count is unknown; the lower bound still gives one
  // worker.
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      // The atomic increment hands each index to one thread, so no two write the same job.
      // RenderClip runs concurrently and must not change shared state without synchronisation.
      for (size_t i = next++; i < jobs.size(); i = next++) jobs[i].samples = RenderClip(*jobs[i].recipe, jobs[i].variant);
    });
  // Joining makes all samples visible here; from now on the jobs are handled one by one in
  // catalogue order.
  for (std::thread& t : pool) t.join();

  // Start from clean clip folders, so clips no longer in the catalogue do not linger.
  std::error_code error;
  fs::remove_all(out / "Audio" / "Sounds", error);
  fs::remove_all(out / "Audio" / "Music", error);
  size_t bytes = 0;
  bool ok = true;
  for (const Job& job : jobs) {
    if (job.samples.empty()) {
      std::fprintf(stderr, "sounds: %s variant %d rendered nothing\n", job.recipe->name.c_str(), job.variant + 1);
      ok = false;
      continue;
    }
    std::vector<int16_t> pcm = ToPcm(job.samples);
    const std::string path = ResourcePathOf(*job.recipe, job.variant);
    std::vector<uint8_t> ogg = EncodeOgg(job.recipe->rate, 1, pcm, kOggQuality, SerialOf(path));
    if (ogg.empty()) {
      std::fprintf(stderr, "sounds: %s could not be encoded\n", path.c_str());
      ok = false;
      continue;
    }
    bytes += ogg.size();
    // WriteFile stands left of `&&` so that it still runs after an earlier failure; swapped, one
    // bad clip would stop all later writes.
    ok = WriteFile(out / (path + ".ogg"), ogg.data(), ogg.size()) && ok;
    if (report) Report(job);
  }

  std::ifstream mixerIn(mixer, std::ios::binary);
  std::string mixerText((std::istreambuf_iterator<char>(mixerIn)), std::istreambuf_iterator<char>());
  // Stream buffer iterators do not set the stream's state, so it is bad here only if the open
  // failed. An existing but empty mixer passes and is copied.
  if (!mixerIn && mixerText.empty()) {
    std::fprintf(stderr, "sounds: cannot read the mixer %s\n", mixer.string().c_str());
    return 1;
  }
  ok = WriteFile(out / "Audio" / "GameMixer.json", mixerText.data(), mixerText.size()) && ok;
  ok = WriteText(out / "Audio" / "SoundPlayer.json", PlayerTemplate()) && ok;
  ok = WriteText(out / "Singletons" / "SoundManager.json", ManagerTemplate()) && ok;

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("sounds: %zu clips, %.2f MB of Ogg Vorbis, %.2f s on %u threads\n", jobs.size(), double(bytes) / 1e6, seconds,
              threads);
  // Any clip or file that failed gives 1, though the remaining ones were still attempted; usage
  // errors returned 2 earlier.
  return ok ? 0 : 1;
}
