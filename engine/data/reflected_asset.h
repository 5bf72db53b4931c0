// Loaders for assets that are plain records: a JSON file holding the asset's reflected fields
// (an optional "type" key is allowed). Used for physics materials, render materials, clips,
// controllers, mixers and any other Asset whose Reflect says all there is to it.
#pragma once

#include "engine/data/asset_store.h"
#include "engine/data/json_io.h"

#include <memory>
#include <string>

namespace engine {

template <class T>
void RegisterReflectedAssetLoader(std::string_view extension = "json") {
  const std::string name = std::string("reflected:") + typeid(T).name();
  RegisterAssetLoader<T>(name, extension, [](const AssetSource& source) -> std::shared_ptr<Asset> {
    std::optional<std::string> text = source.ReadText();
    if (!text) return nullptr;
    std::optional<Json> document = ParseJson(*text, source.path, source.report);
    if (!document) return nullptr;
    if (!document->is_object()) {
      source.report.Add(source.path, "", "expected an object of fields");
      return nullptr;
    }
    auto asset = std::make_shared<T>();
    JsonReadOptions options;
    options.file = source.path;
    options.assets = &source.store;
    options.reportUnknownFields = true;
    JsonReader reader(*document, source.report, std::move(options));
    asset->Reflect(reader);
    reader.ReportUnknownFields({"type"});
    return asset;
  });
}

}  // namespace engine
