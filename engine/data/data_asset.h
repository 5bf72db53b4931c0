// DataAsset: an asset made only of reflected fields (settings, catalogues, themes, curves), stored
// as JSON {"type": "GameSettings", ...fields}. Each type is registered once by its type name:
//
//   class GameSettings : public DataAsset {
//     TRICKSHOT_TYPE(GameSettings)
//    public:
//     void Reflect(FieldVisitor& v) override { v.Field("gravityMultiplier", gravityMultiplier); }
//     float gravityMultiplier = 5;
//   };
//   RegisterDataAssetType<GameSettings>();
//   auto settings = AssetStore::Current().Load<GameSettings>("GameSettings");
//
// A file naming another type than the one asked for is reported and gives null.
#pragma once

#include "engine/core/asset.h"
#include "engine/data/data_report.h"
#include "engine/data/json_io.h"

#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>

namespace engine {

class AssetStore;

class DataAsset : public Asset {
 public:
  // Called once the fields are read from a file, for values derived from them.
  virtual void OnLoaded() {}
  // Called before OnLoaded with the document the fields came from, for what the fields cannot
  // hold (the resource paths of assets that failed to load, for instance).
  virtual void OnRead(const Json& /*document*/) {}
};

using DataAssetFactory = std::function<std::unique_ptr<DataAsset>()>;
// Registers a data asset type under its file type name and lets the store load it by type.
void RegisterDataAssetType(std::string_view typeName, std::type_index type, DataAssetFactory factory);
template <class T>
void RegisterDataAssetType() {
  RegisterDataAssetType(T::kTypeName, std::type_index(typeid(T)), [] { return std::make_unique<T>(); });
}
// A new data asset of the named type, or null when the name is unknown.
std::unique_ptr<DataAsset> CreateDataAssetByName(std::string_view typeName);

// Builds a data asset from its document; unknown types and unusable documents are reported and
// give null; mistyped fields are reported and keep their defaults.
std::shared_ptr<DataAsset> DataAssetFromJson(const Json& document, std::string_view file, DataReport& report,
                                             AssetStore* assets = nullptr);
// The document for a data asset: {"type": ..., fields}.
Json DataAssetToJson(DataAsset& asset, DataReport& report);

// Registers the ".json" loader for DataAsset (the asset store does it once for itself).
void RegisterDataAssetLoader();

}  // namespace engine
