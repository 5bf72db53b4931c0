/*
 * Builds data assets from JSON by looking up the document's "type" in a table of factories, then
 * letting the new object's Reflect read its fields. Registering a type fills that table and adds a
 * store loader for it, so a store request reaches LoadDataAsset, which parses the text and passes
 * it to DataAssetFromJson. DataAssetToJson goes the other way through the same Reflect.
 */
#include "engine/data/data_asset.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/data/field_ranges.h"

#include <map>

namespace engine {

namespace {

std::map<std::string, DataAssetFactory, std::less<>>& Factories() {
  static std::map<std::string, DataAssetFactory, std::less<>> factories;
  return factories;
}

// The type asked for plays no part here: the document decides what is built, and the store checks
// the result afterwards.
std::shared_ptr<Asset> LoadDataAsset(const AssetSource& source) {
  std::optional<std::string> text = source.ReadText();
  if (!text) return nullptr;
  std::optional<Json> document = ParseJson(*text, source.path, source.report);
  if (!document) return nullptr;
  return DataAssetFromJson(*document, source.path, source.report, &source.store);
}

}  // namespace

// Registering a name again replaces its factory, while the repeated loader entry is ignored. The
// shared name "data" lets requests for different types reuse one cached asset.
void RegisterDataAssetType(std::string_view typeName, std::type_index type, DataAssetFactory factory) {
  Factories()[std::string(typeName)] = std::move(factory);
  RegisterAssetLoader("data", "json", type, LoadDataAsset);
}

std::unique_ptr<DataAsset> CreateDataAssetByName(std::string_view typeName) {
  auto it = Factories().find(typeName);
  return it == Factories().end() ? nullptr : it->second();
}

std::shared_ptr<DataAsset> DataAssetFromJson(const Json& document, std::string_view file, DataReport& report,
                                             AssetStore* assets) {
  if (!document.is_object()) {
    report.Add(std::string(file), "", std::string("expected an object with \"type\", got ") + document.type_name());
    return nullptr;
  }
  auto type = document.find("type");
  // Checked before anything is created, because the name selects the factory.
  if (type == document.end() || !type->is_string()) {
    report.Add(std::string(file), "type", "missing: a data asset names its type");
    return nullptr;
  }
  std::unique_ptr<DataAsset> asset = CreateDataAssetByName(type->get<std::string>());
  if (!asset) {
    report.Add(std::string(file), "type", fmt::format("unknown data asset type \"{}\"", type->get<std::string>()));
    return nullptr;
  }
  JsonReadOptions options;
  options.file = std::string(file);
  options.assets = assets;
  options.reportUnknownFields = true;
  JsonReader reader(document, report, std::move(options));
  try {
    asset->Reflect(reader);
    // "type" is passed as known because it was consumed above and not by Reflect.
    reader.ReportUnknownFields({"type"});
    // A second Reflect pass brings the stored values into range. It must come before the hooks, so
    // that values derived in OnLoaded use the corrected fields.
    CheckFieldRanges(asset->TypeName(), [&](FieldVisitor& v) { asset->Reflect(v); }, file, "", report);
    asset->OnRead(document);
    asset->OnLoaded();
  } catch (const std::exception& e) {  // the asset's own code
    report.Add(std::string(file), "", fmt::format("loading stopped: {}", e.what()));
    return nullptr;
  }
  return std::shared_ptr<DataAsset>(std::move(asset));
}

Json DataAssetToJson(DataAsset& asset, DataReport& report) {
  Json document = Json::object();
  document["type"] = asset.TypeName();
  // The writer fills `document` in place, after "type" has been set for DataAssetFromJson to find.
  JsonWriter writer(report, JsonWriteOptions{asset.path(), "", {}}, document);
  asset.Reflect(writer);
  return document;
}

void RegisterDataAssetLoader() { RegisterAssetLoader<DataAsset>("data", "json", LoadDataAsset); }

}  // namespace engine
