// The asset store: assets loaded by resource path ("GameSettings", "FBX/Props/Crate", "Levels/R01")
// from a list of root folders, through loaders registered per file extension and asset type.
//
// A resource path has no extension: the store tries each loader registered for the requested type
// and the first root holding a matching file wins (roots in the order added; AddDefaultRoots adds
// the repository's assets/ folder, then the build tree's generated assets/ folder). Loaded assets
// are cached: the same path and loader give the same asset. Paths with "..", "." parts, a leading
// "/", a drive or backslashes are refused with a warning. Templates (Prefab) live in a dormant
// scene owned by the store, so they never run hooks.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/data/data_report.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class AssetStore;

// Raw text from a file ("TextData"); also usable for any text file a loader does not interpret.
class TextAsset final : public Asset {
  TRICKSHOT_TYPE(TextAsset)
 public:
  explicit TextAsset(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What a loader is given: the resource path, the file found for it, and where to report problems.
struct AssetSource {
  std::string path;
  std::filesystem::path file;
  AssetStore& store;
  DataReport& report;
  // The whole file as text; nothing (and a report) when it cannot be read.
  std::optional<std::string> ReadText() const;
};

// Makes an asset from a file; returns null after reporting why when the file is unusable.
using AssetLoadFunction = std::function<std::shared_ptr<Asset>(const AssetSource&)>;

// Registers a loader for files ending in ".<extension>" that serves requests for assets of `type`.
// Loaders sharing a `name` share cached assets (one data-asset loader serves every data type).
// Registering the same name, extension and type again does nothing.
void RegisterAssetLoader(std::string_view name, std::string_view extension, std::type_index type, AssetLoadFunction load);
template <class T>
void RegisterAssetLoader(std::string_view name, std::string_view extension, AssetLoadFunction load) {
  RegisterAssetLoader(name, extension, std::type_index(typeid(T)), std::move(load));
}

class AssetStore {
 public:
  // A store without roots; it becomes the current store until it is destroyed.
  AssetStore();
  ~AssetStore();
  AssetStore(const AssetStore&) = delete;
  AssetStore& operator=(const AssetStore&) = delete;

  // The store made last and not yet destroyed (asset fields in data files load through it).
  static AssetStore& Current();
  static AssetStore* CurrentOrNull();

  // --- roots ---
  void AddRoot(std::filesystem::path root);
  // Adds the repository's assets/ folder and the build tree's assets/ folder, each when found.
  void AddDefaultRoots();
  const std::vector<std::filesystem::path>& roots() const { return roots_; }
  // The repository's assets/ folder: $TRICKSHOT_SOURCE_DIR, else above the executable, else the
  // source tree this was built from; empty when none exists.
  static std::filesystem::path FindSourceAssets();
  // The build tree's generated assets/ folder: $TRICKSHOT_BUILD_DIR, else above the executable
  // (the folder holding CMakeCache.txt), else the build tree this was built in; empty when none.
  static std::filesystem::path FindBuildAssets();
  // True for a non-empty relative path of plain names separated by '/'.
  static bool IsSafePath(std::string_view path);

  // --- loading ---
  // The asset at `path` as a T; null, with a warning naming the path, when it is missing, cannot
  // be loaded or is of another type.
  template <class T> std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(Load(path, AssetTypeOf<T>()));
  }
  // Every asset of type T under `folder` (sub-folders included), sorted by resource path. Files
  // holding another type of asset are skipped silently; unusable files are reported.
  template <class T> std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& a : LoadAll(folder, AssetTypeOf<T>())) out.push_back(std::static_pointer_cast<T>(a));
    return out;
  }
  // Untyped forms of the above: the result passes `type.accepts`.
  std::shared_ptr<Asset> Load(std::string_view path, const AssetType& type);
  std::vector<std::shared_ptr<Asset>> LoadAll(std::string_view folder, const AssetType& type);
  // Like Load, but says why in `whyNot` instead of reporting (for loaders reporting in context).
  std::shared_ptr<Asset> Find(std::string_view path, const AssetType& type, std::string& whyNot);
  // The file that `path` names with one of `extensions` in the first root that has it.
  std::optional<std::filesystem::path> FindFile(std::string_view path, const std::vector<std::string>& extensions) const;

  // The resource path of the cached template whose root is `object`; empty when it is none.
  std::string TemplatePathOf(const Object* object) const;
  // The dormant scene holding the templates' objects.
  Scene& templateScene() { return *templates_; }
  // Every problem met while loading, in order.
  DataReport& report() { return report_; }
  // Forgets every cached asset (assets still held elsewhere stay alive).
  void ClearCache();
  size_t cachedCount() const { return cache_.size(); }

 private:
  std::vector<std::filesystem::path> roots_;
  std::unique_ptr<Scene> templates_;
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache_;  // "loader|file" -> asset
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> found_;  // "type|path" -> asset, as found
  DataReport report_;
  AssetStore* previous_ = nullptr;
};

}  // namespace engine
