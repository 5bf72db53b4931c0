// JSON reading and writing of reflected fields (see engine/core/reflect.h), over nlohmann-json.
//
// Layout of values: numbers and booleans as JSON numbers and booleans; vectors as [x, y, z];
// quaternions as [x, y, z, w] (reading also takes {"euler": [x, y, z]} in degrees); colours as
// "#RRGGBB" / "#RRGGBBAA" or [r, g, b(, a)]; enumerations by value name (reading also takes the
// integer); assets by resource path (null for none); scene references by the id of the object or
// component in the same file: 7, "door", or {"ref": 7}; {"prefab": "Singletons/ObjectPool"} names
// the root of a stored template; null for none.
//
// A value that is missing keeps its default. A value of the wrong kind is reported (file, path,
// reason) and keeps its default; the rest still loads.
#pragma once

#include "engine/core/reflect.h"
#include "engine/data/data_report.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;

// Objects keep their keys in the order written, so saved files read in a sensible order.
using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects a document may have. Deeper text is refused before it
// is parsed: the code that walks, copies and writes JSON values (and the object trees built from
// them) recurses once per level, so a hostile file could otherwise exhaust the stack. Real files
// nest about a dozen levels.
inline constexpr size_t kMaxJsonDepth = 128;

// Parses JSON text; malformed text, or text nesting deeper than kMaxJsonDepth, is reported with
// its line and column and gives nothing.
std::optional<Json> ParseJson(std::string_view text, std::string_view file, DataReport& report);
// Where `text` first nests deeper than `maxDepth` arrays and objects (a byte offset), or nothing
// when it never does. Brackets inside strings do not count. Iterative, linear in the text.
std::optional<size_t> FindExcessNesting(std::string_view text, size_t maxDepth = kMaxJsonDepth);
// Reads and parses a file; a missing or unreadable file is reported and gives nothing.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::string_view displayName, DataReport& report);
// The text form we write: two-space indents and a final newline.
std::string JsonToText(const Json& value);
// The key of an id value (an integer or a non-empty string), or nothing for anything else.
std::optional<std::string> JsonIdKey(const Json& value);

struct JsonReadOptions {
  std::string file;      // named in reports
  std::string basePath;  // path of the node being read inside the file
  // The object or component with this id in the file, or null. Unset: references are refused.
  std::function<Object*(const std::string& id)> resolveId;
  // Where asset paths are loaded from; null means the current store.
  AssetStore* assets = nullptr;
  // Report keys of records that no field reads (typing mistakes in hand-written files).
  bool reportUnknownFields = false;
};

// Writes JSON values into reflected fields (IsLoading() is true).
class JsonReader final : public FieldVisitor {
 public:
  JsonReader(const Json& node, DataReport& report, JsonReadOptions options);
  // With reportUnknownFields: reports the keys of the top node that no field read, except `known`.
  void ReportUnknownFields(std::initializer_list<std::string_view> known = {});

  bool IsLoading() const override { return true; }
  void Visit(std::string_view name, bool& value) override;
  void Visit(std::string_view name, int& value) override;
  void Visit(std::string_view name, float& value) override;
  void Visit(std::string_view name, double& value) override;
  void Visit(std::string_view name, std::string& value) override;
  void Visit(std::string_view name, Vec2& value) override;
  void Visit(std::string_view name, Vec3& value) override;
  void Visit(std::string_view name, Vec4& value) override;
  void Visit(std::string_view name, Quat& value) override;
  void Visit(std::string_view name, Color& value) override;
  void VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) override;
  void VisitReference(std::string_view name, Object*& target, const std::function<bool(Object*)>& accepts) override;
  void VisitAsset(std::string_view name, std::shared_ptr<Asset>& asset, const AssetType& type) override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  bool BeginList(std::string_view name, size_t& size) override;
  void BeginElement(size_t index) override;
  void EndElement() override;
  void EndList() override;

 private:
  struct Frame {
    const Json* node;
    size_t pathLength;
    std::vector<std::string> read;  // keys read, when unknown fields are reported
  };
  void CheckUnknown(const Frame& frame, std::initializer_list<std::string_view> known);
  // The value named `name` in the current record (the current element when `name` is empty), or
  // null when it is missing; sets the path to it.
  const Json* Enter(std::string_view name);
  void Leave();
  void Fail(std::string reason);
  template <int N, class V> bool ReadFloats(const Json& node, V& out);

  DataReport& report_;
  JsonReadOptions options_;
  std::vector<Frame> stack_;
  std::string path_;
  size_t valuePathLength_ = 0;
};

struct JsonWriteOptions {
  std::string file;      // named in reports
  std::string basePath;  // path of the node being written inside the file
  // The JSON that refers to `target` (an id or {"prefab": path}), or nothing when it cannot be
  // written (it is then saved as null and reported). Unset: every reference is saved as null.
  std::function<std::optional<Json>(Object* target)> referenceTo;
};

// Reads reflected fields into a JSON object (IsLoading() is false).
class JsonWriter final : public FieldVisitor {
 public:
  JsonWriter(DataReport& report, JsonWriteOptions options);
  // The written object; fields go into `into` when given (keys already there are kept).
  explicit JsonWriter(DataReport& report, JsonWriteOptions options, Json& into);

  Json& result() { return *root_; }

  bool IsLoading() const override { return false; }
  void Visit(std::string_view name, bool& value) override;
  void Visit(std::string_view name, int& value) override;
  void Visit(std::string_view name, float& value) override;
  void Visit(std::string_view name, double& value) override;
  void Visit(std::string_view name, std::string& value) override;
  void Visit(std::string_view name, Vec2& value) override;
  void Visit(std::string_view name, Vec3& value) override;
  void Visit(std::string_view name, Vec4& value) override;
  void Visit(std::string_view name, Quat& value) override;
  void Visit(std::string_view name, Color& value) override;
  void VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) override;
  void VisitReference(std::string_view name, Object*& target, const std::function<bool(Object*)>& accepts) override;
  void VisitAsset(std::string_view name, std::shared_ptr<Asset>& asset, const AssetType& type) override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  bool BeginList(std::string_view name, size_t& size) override;
  void BeginElement(size_t index) override;
  void EndElement() override;
  void EndList() override;

 private:
  // The slot for a value named `name` in the current record, or the current element.
  Json& Slot(std::string_view name);
  std::string PathOf(std::string_view name) const;

  DataReport& report_;
  JsonWriteOptions options_;
  Json own_;
  Json* root_;
  std::vector<Json*> stack_;
  std::vector<std::string> names_;  // for report paths
};

// JSON for a float, rounded to the shortest text that reads back as the same float.
Json JsonFromFloat(float value);
// JSON for a colour: "#RRGGBB(AA)" when that is exact, [r, g, b, a] otherwise.
Json JsonFromColor(const Color& color);
// Readable name of a C++ type for messages.
std::string ReadableTypeName(const char* mangled);

}  // namespace engine
