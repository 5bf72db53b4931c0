/*
 * Moves reflected fields between objects and JSON, and reads and formats the text around them. The
 * reader and the writer are both field visitors that keep a stack of open JSON nodes: a named
 * field is looked up in the top node, and an empty name means the top node itself, as for list
 * elements. Begin calls push a node and End calls pop it, so they must pair. Problems go to a
 * DataReport with the value's path, and a field that cannot be read generally keeps the value it
 * had. Text is checked for nesting depth before it is parsed.
 */
#include "engine/data/json_io.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/asset_store.h"
#include "engine/data/prefab.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

namespace {

// Gives the words after "got" in error messages. The float test comes first because is_number is
// true for floats as well.
std::string Kind(const Json& v) {
  if (v.is_number_float()) return "a number";
  if (v.is_number()) return "an integer";
  if (v.is_boolean()) return "a boolean";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  return "null";
}

// Line and column (from 1) of a byte offset into `text`.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// The part of a parser message after its "parse error at line L, column C: " prefix.
std::string ParseReason(const std::string& what) {
  size_t at = what.find("column ");
  if (at != std::string::npos) {
    size_t colon = what.find(": ", at);
    if (colon != std::string::npos) return what.substr(colon + 2);
  }
  size_t bracket = what.find("] ");
  return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// Also takes null, which fails both casts and gives "an object".
std::string ObjectDescription(Object* o) {
  if (auto* c = dynamic_cast<Component*>(o)) return fmt::format("a {} on \"{}\"", c->TypeName(), c->name());
  if (auto* s = dynamic_cast<SceneObject*>(o)) return fmt::format("the object \"{}\"", s->name());
  return "an object";
}

std::string JoinNames(std::span<const std::string_view> names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text

std::optional<size_t> FindExcessNesting(std::string_view text, size_t maxDepth) {
  // Returns the offset of the first bracket that goes too deep: with maxDepth 2, "[[[" gives 2. It
  // is a plain loop, so its own stack use does not grow with the input. It does not check that
  // brackets match; malformed text is left to the parser.
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test for depth > 0 keeps the unsigned count from wrapping on a stray closing bracket.
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<Json> ParseJson(std::string_view text, std::string_view file, DataReport& report) {
  // Comes before parsing, so a file nested too deeply is refused without building a tree.
  if (std::optional<size_t> at = FindExcessNesting(text)) {
    auto [line, column] = LineColumn(text, *at);
    report.Add(std::string(file), "",
               fmt::format("nesting deeper than {} levels at line {}, column {}; the file is refused", kMaxJsonDepth,
                           line, column));
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1 and LineColumn takes an offset from 0; a byte of 0 stays 0
    // rather than wrapping.
    auto [line, column] = LineColumn(text, e.byte > 0 ? e.byte - 1 : 0);
    report.Add(std::string(file), "", fmt::format("malformed JSON at line {}, column {}: {}", line, column, ParseReason(e.what())));
  } catch (const std::exception& e) {
    // Some failures are not parse_error: a number such as 1e999 raises an out_of_range exception.
    report.Add(std::string(file), "", fmt::format("malformed JSON: {}", e.what()));
  }
  return std::nullopt;
}

std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::string_view displayName, DataReport& report) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // The report is filed under the display name, while the message gives the path that was tried.
    report.Add(std::string(displayName), "", fmt::format("cannot open {}", file.string()));
    return std::nullopt;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParseJson(buffer.str(), displayName, report);
}

std::string JsonToText(const Json& value) { return value.dump(2) + "\n"; }

// The number 7 and the string "7" give the same key, so a file may write ids either way. Floats,
// empty strings and other kinds give none.
std::optional<std::string> JsonIdKey(const Json& value) {
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) return value.get<std::string>();
  return std::nullopt;
}

Json JsonFromFloat(float value) {
  if (!std::isfinite(value)) return nullptr;
  // The shortest decimal that reads back as the same float, so files stay readable and a
  // save-load-save round trip gives the same text.
  std::string text = fmt::format("{}", value);
  // For 0.1f the text is "0.1", which becomes the double 0.1; widening the float directly would
  // save 0.10000000149011612.
  double d = std::strtod(text.c_str(), nullptr);
  // Whole values are stored as integers, so 3.0f is saved as 3. The limit of 1e15 keeps the cast
  // in range and the integer exact.
  if (d == std::floor(d) && std::fabs(d) < 1e15) return static_cast<int64_t>(d);
  return d;
}

// Hex is used only when it reads back as exactly the same colour; otherwise the four components
// are written as an array, so no precision is lost.
Json JsonFromColor(const Color& color) {
  std::string hex = color.ToHex();
  Color back;
  if (Color::FromHex(hex, back) && back == color) {
    // An opaque alpha is dropped: "#FF8000FF" becomes "#FF8000".
    if (hex.size() == 9 && hex.compare(7, 2, "FF") == 0) hex.resize(7);
    return hex;
  }
  return Json::array({JsonFromFloat(color.r), JsonFromFloat(color.g), JsonFromFloat(color.b), JsonFromFloat(color.a)});
}

// Falls back to the mangled name if demangling fails. The returned buffer is malloc'ed and must be
// freed here; freeing null does nothing. Only a leading "engine::" is removed, not one inside
// template arguments.
std::string ReadableTypeName(const char* mangled) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  if (out.rfind("engine::", 0) == 0) out.erase(0, 8);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reader

JsonReader::JsonReader(const Json& node, DataReport& report, JsonReadOptions options)
    : report_(report), options_(std::move(options)) {
  // The bottom frame is the root node and stays for the reader's whole life. Frames hold pointers,
  // so the JSON passed in must outlive the reader.
  path_ = options_.basePath;
  stack_.push_back(Frame{&node, path_.size(), {}});
}

// Finds the value of a field and extends path_ to name it, or returns null when the key is absent
// or the top node is not an object. Absence is not an error: the field keeps its default. The old
// path length is saved in every case, so Leave is correct whether or not a value was found. From
// path "a", entering "b" gives "a.b" with a saved length of 1.
const Json* JsonReader::Enter(std::string_view name) {
  const Json* top = stack_.back().node;
  valuePathLength_ = path_.size();
  if (name.empty()) return top;  // a list element: the value is the element itself
  if (!top->is_object()) return nullptr;
  // Noted before the lookup; CheckUnknown later compares the file's keys with these names.
  if (options_.reportUnknownFields) stack_.back().read.emplace_back(name);
  auto it = top->find(std::string(name));
  if (it == top->end()) return nullptr;
  if (!path_.empty()) path_ += '.';
  path_ += name;
  return &*it;
}

void JsonReader::Leave() { path_.resize(valuePathLength_); }

// `known` holds keys that the caller handles itself, outside the visited fields.
void JsonReader::CheckUnknown(const Frame& frame, std::initializer_list<std::string_view> known) {
  if (!options_.reportUnknownFields || !frame.node->is_object()) return;
  for (auto& [key, value] : frame.node->items()) {
    bool used = std::find(frame.read.begin(), frame.read.end(), key) != frame.read.end() ||
                std::find(known.begin(), known.end(), key) != known.end();
    if (!used)
      report_.Add(options_.file, path_.empty() ? key : path_ + "." + key, "no field of this name; ignored");
  }
}

// To be called after the fields were visited, when the root's list of read names is complete.
// Inside an open record or list it does nothing.
void JsonReader::ReportUnknownFields(std::initializer_list<std::string_view> known) {
  if (stack_.size() == 1) CheckUnknown(stack_.front(), known);
}

// Reports under the current path_, so it has to be called between Enter and Leave.
void JsonReader::Fail(std::string reason) { report_.Add(options_.file, path_, std::move(reason)); }

// A JSON number that fits a float (larger magnitudes would not convert safely).
static bool FitsFloat(const Json& v) {
  return v.is_number() && std::fabs(v.get<double>()) <= double(std::numeric_limits<float>::max());
}

// Needs exactly N numbers. It fills a copy and assigns it at the end, so [1, 2, "x"] leaves `out`
// as it was rather than half changed.
template <int N, class V>
bool JsonReader::ReadFloats(const Json& node, V& out) {
  if (!node.is_array() || node.size() != size_t(N)) return false;
  V v = out;
  for (int i = 0; i < N; ++i) {
    if (!FitsFloat(node[size_t(i)])) return false;
    v[i] = node[size_t(i)].get<float>();
  }
  out = v;
  return true;
}

void JsonReader::Visit(std::string_view name, bool& value) {
  if (const Json* v = Enter(name)) {
    if (v->is_boolean()) value = v->get<bool>();
    else Fail("expected true or false, got " + Kind(*v));
  }
  Leave();
}

// Takes integers within 32 bits and floats with a whole value: 3.0 reads as 3, while 3.5 is
// reported.
void JsonReader::Visit(std::string_view name, int& value) {
  if (const Json* v = Enter(name)) {
    bool ok = false;
    if (v->is_number_integer() || v->is_number_unsigned()) {
      // Large unsigned values are tested before the signed conversion: 18446744073709551615 would
      // turn into -1 as an int64_t and pass the range check below.
      if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT32_MAX)) {
        ok = false;
      } else {
        int64_t i = v->get<int64_t>();
        ok = i >= INT32_MIN && i <= INT32_MAX;
        if (ok) value = int(i);
      }
      if (!ok) Fail(fmt::format("{} is out of range for an integer", v->dump()));
    } else if (v->is_number_float() && std::floor(v->get<double>()) == v->get<double>() &&
               std::fabs(v->get<double>()) <= double(INT32_MAX)) {
      value = int(v->get<double>());
    } else if (v->is_number_float()) {
      Fail(fmt::format("expected an integer, got {}", v->dump()));
    } else {
      Fail("expected an integer, got " + Kind(*v));
    }
  }
  Leave();
}

void JsonReader::Visit(std::string_view name, float& value) {
  if (const Json* v = Enter(name)) {
    // The size is tested before converting, so 1e39 is reported instead of becoming infinity.
    if (FitsFloat(*v)) value = v->get<float>();
    else if (v->is_number()) Fail(fmt::format("{} is out of range for a float", v->dump()));
    else Fail("expected a number, got " + Kind(*v));
  }
  Leave();
}

void JsonReader::Visit(std::string_view name, double& value) {
  if (const Json* v = Enter(name)) {
    if (v->is_number()) value = v->get<double>();
    else Fail("expected a number, got " + Kind(*v));
  }
  Leave();
}

void JsonReader::Visit(std::string_view name, std::string& value) {
  if (const Json* v = Enter(name)) {
    if (v->is_string()) value = v->get<std::string>();
    else Fail("expected a string, got " + Kind(*v));
  }
  Leave();
}

void JsonReader::Visit(std::string_view name, Vec2& value) {
  if (const Json* v = Enter(name))
    if (!ReadFloats<2>(*v, value)) Fail("expected an array of 2 numbers, got " + Kind(*v));
  Leave();
}

void JsonReader::Visit(std::string_view name, Vec3& value) {
  if (const Json* v = Enter(name))
    if (!ReadFloats<3>(*v, value)) Fail("expected an array of 3 numbers, got " + Kind(*v));
  Leave();
}

void JsonReader::Visit(std::string_view name, Vec4& value) {
  if (const Json* v = Enter(name))
    if (!ReadFloats<4>(*v, value)) Fail("expected an array of 4 numbers, got " + Kind(*v));
  Leave();
}

// Takes either four numbers or an object with "euler" angles. The latter is read in place without
// a frame, so extra keys beside "euler" are not reported.
void JsonReader::Visit(std::string_view name, Quat& value) {
  if (const Json* v = Enter(name)) {
    Vec4 xyzw;
    Vec3 euler;
    if (ReadFloats<4>(*v, xyzw)) {
      // The file order is x, y, z, w, but the constructor takes w first.
      Quat q(xyzw.w, xyzw.x, xyzw.y, xyzw.z);
      float length = glm::length(q);
      // A zero rotation has no direction to normalise, and dividing by its length would give no
      // usable numbers.
      if (length < 1e-6f || !std::isfinite(length)) {
        Fail("a rotation [x, y, z, w] must not be zero");
      } else {
        // Hand-written values may be a little off; saved ones are already unit length and stay exact.
        if (std::fabs(length - 1.0f) > 1e-4f) q = q / length;
        value = q;
      }
    } else if (v->is_object() && v->contains("euler") && ReadFloats<3>((*v)["euler"], euler)) {
      value = math::Euler(euler);
    } else {
      Fail("expected [x, y, z, w] or {\"euler\": [x, y, z]}, got " + Kind(*v));
    }
  }
  Leave();
}

void JsonReader::Visit(std::string_view name, Color& value) {
  if (const Json* v = Enter(name)) {
    Vec4 rgba;
    Vec3 rgb;
    if (v->is_string()) {
      if (!Color::FromHex(v->get<std::string>(), value))
        Fail(fmt::format("\"{}\" is not a colour (expected \"#RRGGBB\" or \"#RRGGBBAA\")", v->get<std::string>()));
    } else if (ReadFloats<4>(*v, rgba)) {
      // Four numbers are tried before three; each needs its exact length, so an array can match
      // only one. With three, alpha is 1.
      value = Color(rgba.x, rgba.y, rgba.z, rgba.w);
    } else if (ReadFloats<3>(*v, rgb)) {
      value = Color(rgb.x, rgb.y, rgb.z, 1.0f);
    } else {
      Fail("expected \"#RRGGBB(AA)\" or [r, g, b, a], got " + Kind(*v));
    }
  }
  Leave();
}

// The value is the position in `names`. With names Low and High, "High" and 1 both read as 1,
// while 2 and "high" are reported.
void JsonReader::VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) {
  if (const Json* v = Enter(name)) {
    if (v->is_string()) {
      const std::string& text = v->get_ref<const std::string&>();
      bool found = false;
      for (size_t i = 0; i < names.size() && !found; ++i)
        if (names[i] == text) {
          value = int(i);
          found = true;
        }
      if (!found) Fail(fmt::format("unknown value \"{}\" (expected one of {})", text, JoinNames(names)));
    } else if (v->is_number_integer()) {
      int64_t i = v->get<int64_t>();
      if (i >= 0 && i < int64_t(names.size())) value = int(i);
      else Fail(fmt::format("{} is not a value of this enumeration (0..{})", i, names.size() - 1));
    } else {
      Fail("expected a value name, got " + Kind(*v));
    }
  }
  Leave();
}

// Accepts null, {"prefab": path}, {"ref": id} or a bare id. `resolved` is kept apart from `found`
// because null is a valid result, different from a failed lookup.
void JsonReader::VisitReference(std::string_view name, Object*& target, const std::function<bool(Object*)>& accepts) {
  const Json* v = Enter(name);
  if (!v) return Leave();
  Object* found = nullptr;
  bool resolved = false;
  if (v->is_null()) {
    resolved = true;
  } else if (v->is_object() && v->contains("prefab")) {
    const Json& path = (*v)["prefab"];
    // A store given in the options takes precedence over the current one.
    AssetStore* store = options_.assets ? options_.assets : AssetStore::CurrentOrNull();
    if (!path.is_string()) {
      Fail("\"prefab\" must be a resource path string");
    } else if (!store) {
      Fail("no asset store to load the template from");
    } else {
      std::string whyNot;
      auto prefab = std::dynamic_pointer_cast<Prefab>(store->Find(path.get<std::string>(), AssetTypeOf<Prefab>(), whyNot));
      if (!prefab) Fail(fmt::format("template \"{}\": {}", path.get<std::string>(), whyNot));
      else if (!prefab->root()) Fail(fmt::format("template \"{}\" has no object", path.get<std::string>()));
      else {
        // A template reference points at the loaded prefab's own root object; no copy is made
        // here.
        found = prefab->root();
        resolved = true;
      }
    }
  } else {
    const Json& idValue = v->is_object() && v->contains("ref") ? (*v)["ref"] : *v;
    std::optional<std::string> id = JsonIdKey(idValue);
    if (!id) {
      Fail("expected an id, {\"ref\": id}, {\"prefab\": path} or null, got " + Kind(*v));
    } else if (!options_.resolveId) {
      Fail(fmt::format("references to scene objects (id {}) are not available here", *id));
    } else if (Object* o = options_.resolveId(*id)) {
      found = o;
      resolved = true;
    } else {
      Fail(fmt::format("no object or component with id {} in this file", *id));
    }
  }
  if (resolved) {
    // The field has the last word on every resolved target, null included. If it refuses, the old
    // target stays.
    if (accepts(found)) target = found;
    else Fail(fmt::format("the reference names {}, which this field does not take", ObjectDescription(found)));
  }
  Leave();
}

void JsonReader::VisitAsset(std::string_view name, std::shared_ptr<Asset>& asset, const AssetType& type) {
  if (const Json* v = Enter(name)) {
    // Null or an empty path clears the field, while an absent key leaves the current asset in
    // place.
    if (v->is_null() || (v->is_string() && v->get_ref<const std::string&>().empty())) {
      asset = nullptr;
    } else if (!v->is_string()) {
      Fail("expected a resource path or null, got " + Kind(*v));
    } else {
      const std::string& path = v->get_ref<const std::string&>();
      AssetStore* store = options_.assets ? options_.assets : AssetStore::CurrentOrNull();
      std::string whyNot;
      std::shared_ptr<Asset> loaded = store ? store->Find(path, type, whyNot) : nullptr;
      if (!store) whyNot = "no asset store is open";
      // The asset is assigned only after it was found and its type accepted, so a failed load
      // keeps the old one.
      if (!loaded) Fail(fmt::format("asset \"{}\": {}", path, whyNot));
      else if (!type.accepts(*loaded))
        Fail(fmt::format("asset \"{}\" is a {}, not a {}", path, loaded->TypeName(), ReadableTypeName(type.name)));
      else asset = std::move(loaded);
    }
  }
  Leave();
}

bool JsonReader::BeginRecord(std::string_view name) {
  const Json* v = Enter(name);
  if (!v) {
    Leave();
    return false;
  }
  if (!v->is_object()) {
    Fail("expected an object, got " + Kind(*v));
    Leave();
    return false;
  }
  // There is no Leave on success: path_ keeps the record's name until EndRecord. The length to
  // return to moves into the frame, because the next Enter overwrites valuePathLength_.
  stack_.push_back(Frame{v, valuePathLength_, {}});
  return true;
}

void JsonReader::EndRecord() {
  // Checked before the path is cut, so an unknown key is reported with the record's path in front.
  CheckUnknown(stack_.back(), {});
  path_.resize(stack_.back().pathLength);
  stack_.pop_back();
}

bool JsonReader::BeginList(std::string_view name, size_t& size) {
  const Json* v = Enter(name);
  if (!v) {
    Leave();
    return false;
  }
  if (!v->is_array()) {
    Fail("expected an array, got " + Kind(*v));
    Leave();
    return false;
  }
  // Tells the caller how many elements the file has; without a usable array the size is left
  // alone.
  size = v->size();
  stack_.push_back(Frame{v, valuePathLength_, {}});
  return true;
}

// Adds the index without a dot, so a field below reads as "levelBulletTypes[2].amountOfBullets".
// kMissing is static because the frame keeps a pointer to it.
void JsonReader::BeginElement(size_t index) {
  static const Json kMissing;  // an element past the end of the file's list reads as missing
  const Json* list = stack_.back().node;
  size_t length = path_.size();
  path_ += fmt::format("[{}]", index);
  stack_.push_back(Frame{list->is_array() && index < list->size() ? &(*list)[index] : &kMissing, length, {}});
}

// No check for unknown keys here: an element that is a record opens its own frame on the same node
// through an empty name, and EndRecord checks that one.
void JsonReader::EndElement() {
  path_.resize(stack_.back().pathLength);
  stack_.pop_back();
}

void JsonReader::EndList() {
  path_.resize(stack_.back().pathLength);
  stack_.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Writer

JsonWriter::JsonWriter(DataReport& report, JsonWriteOptions options)
    : report_(report), options_(std::move(options)), own_(Json::object()), root_(&own_) {
  // The output goes into own_, a member of this writer.
  stack_.push_back(root_);
}

JsonWriter::JsonWriter(DataReport& report, JsonWriteOptions options, Json& into)
    : report_(report), options_(std::move(options)), root_(&into) {
  // An existing object keeps its other keys and only visited fields are replaced; any other kind
  // of value is discarded.
  if (!root_->is_object()) *root_ = Json::object();
  stack_.push_back(root_);
}

// Creates the member if it is absent. An empty name returns the open node itself, which is how
// list elements are written.
Json& JsonWriter::Slot(std::string_view name) {
  Json& top = *stack_.back();
  if (name.empty()) return top;
  return top[std::string(name)];
}

// Needed only for reports, so it is put together on demand. Open names "levelBulletTypes", "[2]"
// and "" with the field "amountOfBullets" give "levelBulletTypes[2].amountOfBullets".
std::string JsonWriter::PathOf(std::string_view name) const {
  std::string path = options_.basePath;
  for (const std::string& n : names_) {
    if (n.empty()) continue;  // a record inside a list element
    if (!path.empty() && n[0] != '[') path += '.';
    path += n;
  }
  if (!name.empty()) {
    if (!path.empty()) path += '.';
    path += name;
  }
  return path;
}

void JsonWriter::Visit(std::string_view name, bool& value) { Slot(name) = value; }
void JsonWriter::Visit(std::string_view name, int& value) { Slot(name) = value; }
void JsonWriter::Visit(std::string_view name, float& value) {
  // JSON has no infinity or NaN. Reading the null back reports a wrong kind and keeps the field's
  // default.
  if (!std::isfinite(value)) report_.Add(options_.file, PathOf(name), "not a finite number; saved as null");
  Slot(name) = JsonFromFloat(value);
}
void JsonWriter::Visit(std::string_view name, double& value) {
  if (!std::isfinite(value)) report_.Add(options_.file, PathOf(name), "not a finite number; saved as null");
  Slot(name) = std::isfinite(value) ? Json(value) : Json(nullptr);
}
void JsonWriter::Visit(std::string_view name, std::string& value) { Slot(name) = value; }
void JsonWriter::Visit(std::string_view name, Vec2& v) { Slot(name) = Json::array({JsonFromFloat(v.x), JsonFromFloat(v.y)}); }
void JsonWriter::Visit(std::string_view name, Vec3& v) {
  Slot(name) = Json::array({JsonFromFloat(v.x), JsonFromFloat(v.y), JsonFromFloat(v.z)});
}
void JsonWriter::Visit(std::string_view name, Vec4& v) {
  Slot(name) = Json::array({JsonFromFloat(v.x), JsonFromFloat(v.y), JsonFromFloat(v.z), JsonFromFloat(v.w)});
}
// Written as x, y, z, w, the order the reader expects.
void JsonWriter::Visit(std::string_view name, Quat& q) {
  Slot(name) = Json::array({JsonFromFloat(q.x), JsonFromFloat(q.y), JsonFromFloat(q.z), JsonFromFloat(q.w)});
}
void JsonWriter::Visit(std::string_view name, Color& c) { Slot(name) = JsonFromColor(c); }

void JsonWriter::VisitEnum(std::string_view name, int& value, std::span<const std::string_view> names) {
  if (value >= 0 && size_t(value) < names.size()) {
    Slot(name) = std::string(names[size_t(value)]);
  } else {
    // The reader refuses numbers outside the names, so such a value is kept in the file but
    // reported again on loading.
    report_.Add(options_.file, PathOf(name), fmt::format("value {} has no name; saved as a number", value));
    Slot(name) = value;
  }
}

void JsonWriter::VisitReference(std::string_view name, Object*& target, const std::function<bool(Object*)>&) {
  Json& slot = Slot(name);
  // Set to null first, so each early exit still writes the key. On loading, an explicit null asks
  // for an empty reference, whereas a missing key would leave the default.
  slot = nullptr;
  if (!target) return;
  std::optional<Json> ref = options_.referenceTo ? options_.referenceTo(target) : std::nullopt;
  if (ref) slot = std::move(*ref);
  else report_.Add(options_.file, PathOf(name), fmt::format("refers to {} outside the saved objects; saved as null", ObjectDescription(target)));
}

void JsonWriter::VisitAsset(std::string_view name, std::shared_ptr<Asset>& asset, const AssetType&) {
  Json& slot = Slot(name);
  slot = nullptr;
  if (!asset) return;
  // Only the resource path is saved, never the asset's contents, so an asset without a path cannot
  // be restored from the file.
  if (asset->path().empty())
    report_.Add(options_.file, PathOf(name), fmt::format("a {} made in code has no resource path; saved as null", asset->TypeName()));
  else slot = asset->path();
}

bool JsonWriter::BeginRecord(std::string_view name) {
  Json& slot = Slot(name);
  // Replaces whatever the slot held, so no old keys of this record survive when writing into an
  // existing object.
  slot = Json::object();
  stack_.push_back(&slot);
  // Pushed even when empty, to keep names_ in step with the pops in EndRecord.
  names_.emplace_back(name);
  return true;
}

void JsonWriter::EndRecord() {
  stack_.pop_back();
  names_.pop_back();
}

// The size is not needed: the array grows with each BeginElement, and a list without elements is
// saved as [].
bool JsonWriter::BeginList(std::string_view name, size_t&) {
  Json& slot = Slot(name);
  slot = Json::array();
  stack_.push_back(&slot);
  names_.emplace_back(name);
  return true;
}

void JsonWriter::BeginElement(size_t index) {
  Json& list = *stack_.back();
  list.push_back(nullptr);
  // A later push_back may move the array's elements, but by then EndElement has popped this
  // pointer, so it is not used after a move.
  stack_.push_back(&list.back());
  names_.push_back(fmt::format("[{}]", index));
}

void JsonWriter::EndElement() {
  stack_.pop_back();
  names_.pop_back();
}

// Returns to the node that holds the list, so the next field lands beside it.
void JsonWriter::EndList() {
  stack_.pop_back();
  names_.pop_back();
}

}  // namespace engine
