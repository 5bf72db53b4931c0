/*
 * Turns a resource path plus a requested type into a shared asset by walking the roots in order
 * and handing the first matching file to a registered loader. Loaders sit in one process-wide
 * list, while roots, caches and the problem report belong to a store. Load and LoadAll both go
 * through Find, which remembers results twice: found_ by type and path, cache_ by loader name and
 * file. Stores nest: a new one becomes current and its destructor puts the previous one back.
 */
#include "engine/data/asset_store.h"

#include "engine/core/log.h"
#include "engine/data/data_asset.h"
#include "engine/data/json_io.h"
#include "engine/data/prefab.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace engine {

namespace {

// One registration. Lookup compares `type` exactly, so a loader serving several asset types needs
// an entry for each; `name` is what those entries share in the cache key.
struct LoaderEntry {
  std::string name;
  std::string extension;
  std::type_index type;
  AssetLoadFunction load;
};

// A function-local static is built on first use, so registration works even while other globals
// are still being initialised.
std::vector<LoaderEntry>& Loaders() {
  static std::vector<LoaderEntry> loaders;
  return loaders;
}

// Top of the chain of open stores; each store keeps the one below it in previous_.
AssetStore* g_current = nullptr;

void RegisterBuiltInLoaders() {
  static std::once_flag once;
  // Runs on the first store's construction and is skipped for later ones, since the loader list is
  // shared by all stores.
  std::call_once(once, [] {
    RegisterPrefabLoader();
    RegisterDataAssetLoader();
    auto text = [](const AssetSource& source) -> std::shared_ptr<Asset> {
      std::optional<std::string> content = source.ReadText();
      if (!content) return nullptr;
      return std::make_shared<TextAsset>(std::move(*content));
    };
    // Both extensions use the name "text", which differs from the "data" loader's name, so one
    // .json file can be cached as raw text and as a data asset at the same time.
    RegisterAssetLoader<TextAsset>("text", "json", text);
    RegisterAssetLoader<TextAsset>("text", "txt", text);
  });
}

// The folder of the running binary through Linux's /proc. On failure the path is empty, which
// makes FindUpwards return at once with no match.
std::filesystem::path ExecutableDirectory() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

bool IsDirectory(const std::filesystem::path& p) {
  std::error_code error;
  return !p.empty() && std::filesystem::is_directory(p, error);
}

bool IsFile(const std::filesystem::path& p) {
  std::error_code error;
  return std::filesystem::is_regular_file(p, error);
}

// The first folder at or above `start` for which `matches` holds; empty when none.
template <class F>
std::filesystem::path FindUpwards(std::filesystem::path start, F matches) {
  for (std::filesystem::path p = start; !p.empty(); p = p.parent_path()) {
    if (matches(p)) return p;
    // The parent of "/" is "/" itself, so without this stop an unmatched absolute path would loop
    // forever.
    if (p == p.parent_path()) break;
  }
  return {};
}

// Lists the extensions for the "not found" message, such as ".json, .txt" when both text loaders
// apply.
std::string Extensions(const std::vector<const LoaderEntry*>& loaders) {
  std::string out;
  for (const LoaderEntry* l : loaders) {
    std::string e = "." + l->extension;
    if (out.find(e) != std::string::npos) continue;
    if (!out.empty()) out += ", ";
    out += e;
  }
  return out;
}

// Keeps registration order, which decides the extension tried first within a root. The pointers
// refer into the loader list, so they hold only until the next registration, which may move the
// entries.
std::vector<const LoaderEntry*> LoadersFor(std::type_index type) {
  std::vector<const LoaderEntry*> out;
  for (const LoaderEntry& l : Loaders())
    if (l.type == type) out.push_back(&l);
  return out;
}

}  // namespace

// The first registration wins: a repeat with the same name, extension and type drops the new
// `load` function.
void RegisterAssetLoader(std::string_view name, std::string_view extension, std::type_index type, AssetLoadFunction load) {
  for (const LoaderEntry& l : Loaders())
    if (l.name == name && l.extension == extension && l.type == type) return;
  Loaders().push_back(LoaderEntry{std::string(name), std::string(extension), type, std::move(load)});
}

std::optional<std::string> AssetSource::ReadText() const {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    report.Add(path, "", fmt::format("cannot read {}", file.string()));
    return std::nullopt;
  }
  std::stringstream buffer;
  // An empty file inserts nothing and sets the buffer's fail flag, but str() still gives an empty
  // string. Callers therefore get empty text, not nullopt, which is kept for files that cannot be
  // opened.
  buffer << in.rdbuf();
  return buffer.str();
}

AssetStore::AssetStore() : templates_(std::make_unique<Scene>()) {
  RegisterBuiltInLoaders();
  templates_->SetDormant(true);
  templates_->SetName("Templates");
  // Remember the store that was current before replacing it, so the destructor can bring it back.
  previous_ = g_current;
  g_current = this;
}

AssetStore::~AssetStore() {
  // Both maps share ownership of the assets, so clearing cache_ alone would leave templates alive
  // through found_.
  found_.clear();
  cache_.clear();  // templates go before their scene
  if (g_current == this) g_current = previous_;
}

// Falls back to a store created on first need. Its constructor makes it current, so a store opened
// later returns to it when destroyed.
AssetStore& AssetStore::Current() {
  if (!g_current) {
    Log::Error("No asset store is open; making one with the default roots");
    static AssetStore* fallback = [] {
      auto* store = new AssetStore();  // lives for the process, like the engine it serves
      store->AddDefaultRoots();
      return store;
    }();
    g_current = fallback;
  }
  return *g_current;
}

AssetStore* AssetStore::CurrentOrNull() { return g_current; }

void AssetStore::AddRoot(std::filesystem::path root) {
  // A missing folder is still added: files are looked up on each search, so a folder created later
  // starts to serve assets.
  if (!IsDirectory(root)) Log::Warning("Asset root {} does not exist (yet)", root.string());
  roots_.push_back(std::move(root));
  // The next Find walks the roots again, but cache_ stays, so files already loaded are not read a
  // second time.
  found_.clear();
}

void AssetStore::AddDefaultRoots() {
  // The source folder comes first, so its file wins when both folders hold the same resource path.
  for (const std::filesystem::path& root : {FindSourceAssets(), FindBuildAssets()}) {
    if (root.empty()) continue;
    Log::Dev("Asset root: {}", root.string());
    roots_.push_back(root);
  }
  found_.clear();
}

std::filesystem::path AssetStore::FindSourceAssets() {
  // A variable that is unset, empty or names a folder without assets/ falls through to the next
  // way of finding it.
  if (const char* env = std::getenv("TRICKSHOT_SOURCE_DIR"); env && *env) {
    std::filesystem::path p = std::filesystem::path(env) / "assets";
    if (IsDirectory(p)) return p;
  }
  // The repository holds CMakeLists.txt next to assets/; a build tree never does.
  std::filesystem::path repo = FindUpwards(ExecutableDirectory(), [](const std::filesystem::path& p) {
    return IsFile(p / "CMakeLists.txt") && IsDirectory(p / "assets") && !IsFile(p / "CMakeCache.txt");
  });
  if (!repo.empty()) return repo / "assets";
#ifdef TRICKSHOT_DEFAULT_SOURCE_DIR
  if (std::filesystem::path p = std::filesystem::path(TRICKSHOT_DEFAULT_SOURCE_DIR) / "assets"; IsDirectory(p)) return p;
#endif
  return {};
}

std::filesystem::path AssetStore::FindBuildAssets() {
  if (const char* env = std::getenv("TRICKSHOT_BUILD_DIR"); env && *env) {
    std::filesystem::path p = std::filesystem::path(env) / "assets";
    if (IsDirectory(p)) return p;
  }
  std::filesystem::path build = FindUpwards(ExecutableDirectory(), [](const std::filesystem::path& p) {
    return IsFile(p / "CMakeCache.txt");
  });
  // The upward search stops at the nearest CMakeCache.txt. If that folder has no assets/, folders
  // further up are not tried.
  if (!build.empty() && IsDirectory(build / "assets")) return build / "assets";
#ifdef TRICKSHOT_DEFAULT_BUILD_DIR
  if (std::filesystem::path p = std::filesystem::path(TRICKSHOT_DEFAULT_BUILD_DIR) / "assets"; IsDirectory(p)) return p;
#endif
  return {};
}

// Checks whole parts between slashes, so "a..b" passes while "a/../b" does not. It looks at the
// text alone and never at the file system.
bool AssetStore::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // The `<=` gives a trailing slash one more round: for "a/" start becomes 2, equal to the size,
  // the part is empty and the path is refused. For "a/b" start ends at 4, past the size of 3, and
  // the path passes.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::shared_ptr<Asset> AssetStore::Find(std::string_view path, const AssetType& type, std::string& whyNot) {
  if (!IsSafePath(path)) {
    whyNot = "refused: a resource path is relative, of plain names separated by '/', without \"..\"";
    return nullptr;
  }
  // An asset found before is found again without touching the file system (a level rebuilds
  // thousands of props, each asking for its meshes and materials by path).
  std::string foundKey = std::string(type.name) + "|" + std::string(path);
  if (auto it = found_.find(foundKey); it != found_.end()) return it->second;
  std::vector<const LoaderEntry*> loaders = LoadersFor(type.type);
  if (loaders.empty()) {
    whyNot = fmt::format("no loader is registered for {}", ReadableTypeName(type.name));
    return nullptr;
  }
  // Roots are the outer loop, so root order beats extension order: "notes.txt" in the first root
  // wins over "notes.json" in the second.
  for (const std::filesystem::path& root : roots_) {
    for (const LoaderEntry* loader : loaders) {
      // The extension is appended as text, so a dot in the name survives: "Level.v2" becomes
      // "Level.v2.json".
      std::filesystem::path file = root / (std::string(path) + "." + loader->extension);
      if (!IsFile(file)) continue;
      // Normalising lets roots spelled "assets" and "./assets" share one entry. Using the loader's
      // name instead of the type gives requests for different types the same object.
      std::string key = loader->name + "|" + file.lexically_normal().string();
      std::shared_ptr<Asset> asset;
      if (auto it = cache_.find(key); it != cache_.end()) {
        asset = it->second;
      } else {
        try {
          asset = loader->load(AssetSource{std::string(path), file, *this, report_});
        } catch (const std::exception& e) {  // loaders come from other modules and libraries
          report_.Add(std::string(path), "", fmt::format("the {} loader failed on {}: {}", loader->name, file.string(), e.what()));
        }
        // A file that exists but fails to load ends the search; later roots are not tried. Nothing
        // is cached, so the next request tries the file again.
        if (!asset) {
          whyNot = fmt::format("{} could not be loaded", file.string());
          return nullptr;
        }
        asset->SetPath(std::string(path));
        cache_.emplace(std::move(key), asset);
      }
      // Needed for cached assets too, since loaders sharing a name may have cached another type
      // from this file. The typed Load casts without checking and relies on this test.
      if (!type.accepts(*asset)) {
        whyNot = fmt::format("it is a {}, not a {}", asset->TypeName(), ReadableTypeName(type.name));
        return nullptr;
      }
      found_.emplace(std::move(foundKey), asset);
      return asset;
    }
  }
  whyNot = fmt::format("not found (no {} file in {} asset root{})", Extensions(loaders), roots_.size(),
                       roots_.size() == 1 ? "" : "s");
  return nullptr;
}

// Adds the reason to the report. When a loader has already reported its own problem, this entry
// follows it, so one bad file can leave two issues.
std::shared_ptr<Asset> AssetStore::Load(std::string_view path, const AssetType& type) {
  std::string whyNot;
  std::shared_ptr<Asset> asset = Find(path, type, whyNot);
  if (!asset) report_.Add(std::string(path), "", whyNot);
  return asset;
}

std::vector<std::shared_ptr<Asset>> AssetStore::LoadAll(std::string_view folder, const AssetType& type) {
  std::vector<std::shared_ptr<Asset>> out;
  // Accepts "Levels/" as "Levels". An empty folder name is allowed here and means the whole of
  // each root.
  if (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (!folder.empty() && !IsSafePath(folder)) {
    report_.Add(std::string(folder), "", "refused: a resource path is relative, of plain names separated by '/', without \"..\"");
    return out;
  }
  std::vector<const LoaderEntry*> loaders = LoadersFor(type.type);
  std::set<std::string> extensions;
  for (const LoaderEntry* l : loaders) extensions.insert("." + l->extension);
  std::set<std::string> paths;  // sorted, each once whatever root holds it
  for (const std::filesystem::path& root : roots_) {
    std::filesystem::path dir = folder.empty() ? root : root / std::string(folder);
    if (!IsDirectory(dir)) continue;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      const std::filesystem::path& file = it->path();
      if (!extensions.count(file.extension().string())) continue;
      std::filesystem::path relative = file.lexically_relative(root);
      // Removes the last extension only, so "Level.v2.json" becomes "Level.v2", the path from
      // which Find rebuilds the same file name.
      relative.replace_extension();
      paths.insert(relative.generic_string());
    }
  }
  // Loading goes through Find, so root order and caching match single loads. The whyNot text is
  // dropped, which keeps files of another type quiet, while loaders still report their own
  // problems.
  for (const std::string& path : paths) {
    std::string whyNot;
    if (auto asset = Find(path, type, whyNot)) out.push_back(std::move(asset));
  }
  return out;
}

// Extensions are given without the dot and tried in order within a root before the next root. The
// file is not opened and no cache is used.
std::optional<std::filesystem::path> AssetStore::FindFile(std::string_view path, const std::vector<std::string>& extensions) const {
  if (!IsSafePath(path)) return std::nullopt;
  for (const std::filesystem::path& root : roots_)
    for (const std::string& extension : extensions) {
      std::filesystem::path file = root / (std::string(path) + "." + extension);
      if (IsFile(file)) return file;
    }
  return std::nullopt;
}

// Compares addresses over the whole cache, so the cost grows with the number of cached assets, and
// a child object inside a template gives an empty path.
std::string AssetStore::TemplatePathOf(const Object* object) const {
  if (!object) return {};
  for (const auto& [key, asset] : cache_)
    if (auto* prefab = dynamic_cast<const Prefab*>(asset.get()); prefab && prefab->root() == object) return prefab->path();
  return {};
}

// Both maps must go together, or found_ would keep handing out the old assets. Later requests read
// the files again and make new objects.
void AssetStore::ClearCache() {
  found_.clear();
  cache_.clear();
}

}  // namespace engine
