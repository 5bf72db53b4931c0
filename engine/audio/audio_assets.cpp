/*
 * Connects the asset store to audio clips and mixers. Each loader takes an AssetSource and returns
 * the finished asset, or null when the file can't be used. Registration binds the loaders to file
 * extensions, with both sound formats sharing LoadClip because the clip code recognises the format
 * from the bytes.
 */
#include "engine/audio/audio_assets.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/data/asset_store.h"
#include "engine/data/json_io.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

namespace {

std::shared_ptr<Asset> LoadClip(const AssetSource& source) {
  std::ifstream in(source.file, std::ios::binary);
  if (!in) {
    source.report.Add(source.path, "", "cannot read " + source.file.string());
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An OGG clip may come back before its samples are decoded, so a stream that breaks later is not
  // reported here.
  std::shared_ptr<AudioClip> clip = AudioClip::LoadDeferred(std::move(bytes), source.file.string());
  if (!clip) {
    source.report.Add(source.path, "", source.file.string() + " is not a readable WAV or OGG sound");
    return nullptr;
  }
  return clip;
}

std::shared_ptr<Asset> LoadMixer(const AssetSource& source) {
  std::optional<std::string> text = source.ReadText();
  if (!text) return nullptr;
  std::optional<Json> document = ParseJson(*text, source.path, source.report);
  if (!document) return nullptr;
  if (!document->is_object()) {
    source.report.Add(source.path, "", "a mixer file holds a JSON object");
    return nullptr;
  }
  auto type = document->find("type");
  if (type == document->end() || !type->is_string() || type->get<std::string>() != AudioMixer::kTypeName) {
    // Another kind of JSON file: not an error of the file, just not a mixer.
    source.report.Add(source.path, "type", "expected \"type\": \"AudioMixer\"");
    return nullptr;
  }
  auto mixer = std::make_shared<AudioMixer>();
  JsonReadOptions options;
  options.file = source.path;
  options.assets = &source.store;
  options.reportUnknownFields = true;
  JsonReader reader(*document, source.report, options);
  mixer->Reflect(reader);
  // "type" was checked directly on the document, not through the reader, so it is named here to
  // keep it out of the unknown fields.
  reader.ReportUnknownFields({"type"});
  return mixer;
}

}  // namespace

void RegisterAudioAssetLoaders() {
  static std::once_flag once;
  // Repeated calls register nothing twice, and a concurrent caller waits until the first has
  // finished.
  std::call_once(once, [] {
    RegisterAssetLoader<AudioClip>("audio-clip", "wav", LoadClip);
    RegisterAssetLoader<AudioClip>("audio-clip", "ogg", LoadClip);
    RegisterAssetLoader<AudioMixer>("audio-mixer", "json", LoadMixer);
  });
}

void RegisterAudioComponents() {
  RegisterComponentType<AudioSource>();
  RegisterComponentType<AudioListener>();
}

}  // namespace engine
