/*
 * Resolves paths into a level's JSON tree and reads or changes the entries found there. Find walks
 * the indices and ChildList gives the list under a path; the component, placement and reference
 * methods build on these two, and the const lookups share the code of the others through a cast. A
 * list that is missing or of the wrong type reads as no list. Insert, Remove and the id-giving
 * calls move or rebuild entries, so pointers taken earlier must be looked up again after them. The
 * free functions at the end deal in plain text, the form Parse takes and Text gives.
 */
#include "app/editor/level_document.h"

#include "engine/data/json_text.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace trickshot::editor {

using engine::Quat;
using engine::Vec3;

namespace {

// All or nothing: a list of another length, or one element that is no number, gives no vector, and
// the caller picks the default.
std::optional<Vec3> ReadVec3(const Json* v) {
  if (!v || !v->is_array() || v->size() != 3) return std::nullopt;
  Vec3 out;
  for (int i = 0; i < 3; ++i) {
    if (!(*v)[size_t(i)].is_number()) return std::nullopt;
    out[i] = (*v)[size_t(i)].get<float>();
  }
  return out;
}

Json Vec3Json(const Vec3& v) {
  return Json::array({engine::JsonFromFloat(v.x), engine::JsonFromFloat(v.y), engine::JsonFromFloat(v.z)});
}

// Whole degrees stay whole; others keep a hundredth of a degree, so repeated turns do not pile
// up float noise in the file.
float TidyDegrees(float degrees) {
  // fmod keeps the sign, so -90 stays -90 here and becomes 270 on the next line.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  d = std::round(d * 100.0f) / 100.0f;
  // Rounding can reach 360 again: -0.001 becomes 359.999, rounds to 360 and is returned as 0,
  // which keeps the result in [0, 360).
  return d >= 360.0f ? d - 360.0f : d;
}

// Clears the ids of the entry, its components and, by recursion, its children. Values under other
// keys stay, so a reference kept there still names the same target.
void DropIds(Json& entry) {
  if (!entry.is_object()) return;
  entry.erase("id");
  if (entry.contains("components") && entry["components"].is_array())
    for (Json& c : entry["components"])
      if (c.is_object()) c.erase("id");
  if (entry.contains("children") && entry["children"].is_array())
    for (Json& child : entry["children"]) DropIds(child);
}

// Gathers ids from the same places DropIds clears, in the form JsonIdKey gives them; an id it has
// no key for is left out.
void CollectIds(const Json& entry, std::set<std::string>& ids) {
  if (!entry.is_object()) return;
  if (auto key = entry.contains("id") ? engine::JsonIdKey(entry["id"]) : std::nullopt) ids.insert(*key);
  if (entry.contains("components") && entry["components"].is_array())
    for (const Json& c : entry["components"])
      if (c.is_object() && c.contains("id"))
        if (auto key = engine::JsonIdKey(c["id"])) ids.insert(*key);
  if (entry.contains("children") && entry["children"].is_array())
    for (const Json& child : entry["children"]) CollectIds(child, ids);
}

}  // namespace

bool LevelDocument::Parse(std::string_view text, std::string& error) {
  // The last argument turns exceptions off: bad text comes back as a discarded value, tested next.
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) {
    error = "the file is not JSON";
    return false;
  }
  // The order matters: the list must be known to be a non-empty array before its first element is
  // looked at. Later elements are not checked here; Find returns null for one that is no object.
  if (!parsed.is_object() || !parsed.contains("objects") || !parsed["objects"].is_array() || parsed["objects"].empty() ||
      !parsed["objects"][0].is_object()) {
    error = "the file holds no \"objects\" list with a level root";
    return false;
  }
  // Assigned only after the checks, so a failed Parse leaves the document as it was.
  json_ = std::move(parsed);
  return true;
}

std::string LevelDocument::Text() const { return engine::CanonicalJsonText(json_); }

// --- the tree ---

Json* LevelDocument::ChildList(const ObjectPath& parent, bool create) {
  // An empty path stands for the top level, whose list is "objects" and not "children".
  if (parent.empty()) {
    if (!json_.contains("objects") || !json_["objects"].is_array()) {
      if (!create) return nullptr;
      json_["objects"] = Json::array();
    }
    return &json_["objects"];
  }
  Json* entry = Find(parent);
  // `create` adds a missing list, never a missing parent.
  if (!entry) return nullptr;
  // A "children" value that is no array counts as missing, so with `create` it is replaced by an
  // empty list.
  if (!entry->contains("children") || !(*entry)["children"].is_array()) {
    if (!create) return nullptr;
    (*entry)["children"] = Json::array();
  }
  return &(*entry)["children"];
}

const Json* LevelDocument::ChildList(const ObjectPath& parent) const {
  // The cast is sound because the lookup writes nothing when `create` is false.
  return const_cast<LevelDocument*>(this)->ChildList(parent, false);
}

Json* LevelDocument::Find(const ObjectPath& path) {
  // The top level is a list without an entry of its own, so the empty path finds nothing.
  if (path.empty()) return nullptr;
  Json* list = json_.contains("objects") && json_["objects"].is_array() ? &json_["objects"] : nullptr;
  Json* at = nullptr;
  // For {0, 2}: `at` becomes the first top-level object and `list` its children, then `at` becomes
  // the third child. An entry without children leaves `list` null, which fails a longer path at
  // its next index.
  for (size_t index : path) {
    if (!list || index >= list->size() || !(*list)[index].is_object()) return nullptr;
    at = &(*list)[index];
    list = at->contains("children") && (*at)["children"].is_array() ? &(*at)["children"] : nullptr;
  }
  return at;
}

const Json* LevelDocument::Find(const ObjectPath& path) const { return const_cast<LevelDocument*>(this)->Find(path); }

std::vector<ObjectPath> LevelDocument::Walk() const {
  std::vector<ObjectPath> out;
  std::vector<ObjectPath> stack;
  const Json* top = ChildList({});
  // Pushed last to first, so that the first one is popped first. For A with children B and C,
  // followed by D, the result is {0}, {0,0}, {0,1}, {1}.
  for (size_t i = top ? top->size() : 0; i-- > 0;) stack.push_back({i});
  while (!stack.empty()) {
    ObjectPath p = std::move(stack.back());
    stack.pop_back();
    // Elements that are no objects were pushed by index too; they are dropped here.
    if (!Find(p)) continue;
    out.push_back(p);
    if (const Json* children = ChildList(p))
      for (size_t i = children->size(); i-- > 0;) {
        ObjectPath child = p;
        child.push_back(i);
        stack.push_back(std::move(child));
      }
  }
  return out;
}

std::optional<ObjectPath> LevelDocument::Blocks() const {
  // Looks at the root's direct children only and takes the first match; the path it returns starts
  // with 0 because Root() is {0}.
  const Json* children = ChildList(Root());
  for (size_t i = 0; children && i < children->size(); ++i)
    if ((*children)[i].is_object() && (*children)[i].value("name", "") == "Blocks") return ObjectPath{0, i};
  return std::nullopt;
}

std::string LevelDocument::NameOf(const ObjectPath& path) const {
  const Json* entry = Find(path);
  // The fallback name also serves EnsureId and EnsureComponentId as the base of a new id.
  if (!entry || !entry->contains("name") || !(*entry)["name"].is_string()) return "Object";
  return (*entry)["name"].get<std::string>();
}

std::string LevelDocument::UniqueChildName(const ObjectPath& parent, const std::string& base) const {
  std::set<std::string> taken;
  if (const Json* children = ChildList(parent))
    for (const Json& c : *children)
      if (c.is_object() && c.contains("name") && c["name"].is_string()) taken.insert(c["name"].get<std::string>());
  // With "Wall" and "Wall 2" taken, "Wall" gives "Wall 3". A number already in `base` is not
  // parsed: a taken "Wall 2" gives "Wall 2 2" when that is free.
  if (!taken.count(base)) return base;
  for (int n = 2;; ++n)
    if (std::string name = fmt::format("{} {}", base, n); !taken.count(name)) return name;
}

ObjectPath LevelDocument::Insert(const ObjectPath& parent, size_t index, Json entry) {
  Json* list = ChildList(parent, true);
  // An empty path as the result means the parent does not exist and `entry` was not inserted.
  if (!list) return {};
  index = std::min(index, list->size());
  // Later siblings move up by one, so paths held to them or into them now name other entries.
  list->insert(list->begin() + std::ptrdiff_t(index), std::move(entry));
  ObjectPath path = parent;
  path.push_back(index);
  return path;
}

Json LevelDocument::Remove(const ObjectPath& path) {
  if (path.empty()) return nullptr;
  // Everything but the last index is the parent's path; the last index is the place in its list.
  Json* list = ChildList(ObjectPath(path.begin(), path.end() - 1), false);
  if (!list || path.back() >= list->size()) return nullptr;
  Json removed = std::move((*list)[path.back()]);
  // Later siblings move down by one: once {0,2} is gone, the old {0,3} is {0,2}. Removing several
  // siblings by paths taken beforehand therefore has to go from the highest index down.
  list->erase(list->begin() + std::ptrdiff_t(path.back()));
  return removed;
}

size_t LevelDocument::ChildCount(const ObjectPath& parent) const {
  const Json* list = ChildList(parent);
  return list ? list->size() : 0;
}

Json LevelDocument::Duplicate(const Json& entry) {
  Json copy = entry;
  DropIds(copy);
  return copy;
}

// --- components ---

Json* LevelDocument::FindComponent(const ObjectPath& path, std::string_view type, size_t nth) {
  Json* entry = Find(path);
  if (!entry || !entry->contains("components") || !(*entry)["components"].is_array()) return nullptr;
  // `nth` counts from zero among components of this type only: with 1, the first match lowers it
  // to 0 and the second is returned.
  for (Json& c : (*entry)["components"])
    if (c.is_object() && c.contains("type") && c["type"].is_string() && c["type"].get_ref<const std::string&>() == type)
      if (nth-- == 0) return &c;
  return nullptr;
}

const Json* LevelDocument::FindComponent(const ObjectPath& path, std::string_view type, size_t nth) const {
  return const_cast<LevelDocument*>(this)->FindComponent(path, type, nth);
}

Json& LevelDocument::EnsureComponent(const ObjectPath& path, std::string_view type, size_t nth) {
  if (Json* c = FindComponent(path, type, nth)) return *c;
  // Stands in when the path has no entry, so the caller still gets a reference it can write to. It
  // is shared by all documents and emptied on each such call, and what is written there reaches no
  // document.
  static Json none;
  Json* entry = Find(path);
  if (!entry) return none = Json::object();
  // One component is appended whatever `nth` is, so asking for the third of a type that has none
  // yields the first.
  if (!entry->contains("components") || !(*entry)["components"].is_array()) (*entry)["components"] = Json::array();
  (*entry)["components"].push_back(Json{{"type", std::string(type)}});
  return (*entry)["components"].back();
}

std::vector<std::string> LevelDocument::ComponentTypes(const ObjectPath& path) const {
  std::vector<std::string> out;
  const Json* entry = Find(path);
  if (!entry || !entry->contains("components") || !(*entry)["components"].is_array()) return out;
  // Repeated types are listed each time they occur, so the number of times one appears is the
  // range of `nth` for it.
  for (const Json& c : (*entry)["components"])
    if (c.is_object() && c.contains("type") && c["type"].is_string()) out.push_back(c["type"].get<std::string>());
  return out;
}

// --- placement ---

Vec3 LevelDocument::LocalPosition(const ObjectPath& path) const {
  const Json* entry = Find(path);
  return ReadVec3(entry && entry->contains("position") ? &(*entry)["position"] : nullptr).value_or(Vec3(0));
}

Vec3 LevelDocument::LocalScale(const ObjectPath& path) const {
  const Json* entry = Find(path);
  return ReadVec3(entry && entry->contains("scale") ? &(*entry)["scale"] : nullptr).value_or(Vec3(1));
}

Quat LevelDocument::LocalRotation(const ObjectPath& path) const {
  const Json* entry = Find(path);
  if (!entry || !entry->contains("rotation")) return Quat(1, 0, 0, 0);
  const Json& r = (*entry)["rotation"];
  // Unreadable Euler angles fall through; an object then fails the array test below and the result
  // is no rotation.
  if (r.is_object() && r.contains("euler"))
    if (auto e = ReadVec3(&r["euler"])) return engine::math::Euler(*e);
  // Stored as x, y, z, w while Quat's constructor takes w first: [0, 0.7071, 0, 0.7071] is a
  // quarter turn about y.
  if (r.is_array() && r.size() == 4 && r[0].is_number() && r[1].is_number() && r[2].is_number() && r[3].is_number())
    return Quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
  return Quat(1, 0, 0, 0);
}

void LevelDocument::SetLocalPosition(const ObjectPath& path, const Vec3& position) {
  if (Json* entry = Find(path)) (*entry)["position"] = Vec3Json(position);
}

void LevelDocument::SetLocalScale(const ObjectPath& path, const Vec3& scale) {
  if (Json* entry = Find(path)) (*entry)["scale"] = Vec3Json(scale);
}

void LevelDocument::RotateAboutVertical(const ObjectPath& path, float degrees) {
  Json* entry = Find(path);
  // A turn of zero returns before anything is written, so the stored form is untouched.
  if (!entry || degrees == 0) return;
  Json* r = entry->contains("rotation") ? &(*entry)["rotation"] : nullptr;
  std::optional<Vec3> euler = r && r->is_object() && r->contains("euler") ? ReadVec3(&(*r)["euler"]) : std::nullopt;
  // Without a stored rotation the turn starts from zero angles. Turning by 90 takes [0, 270, 0] to
  // [0, 0, 0], and the flat [90, 0, 0] to [90, 0, 270].
  if (!r || euler) {
    Vec3 e = euler.value_or(Vec3(0));
    // Turning about the world's vertical adds to the yaw, the last angle applied. A piece lying in
    // the floor plane ({"euler": [90, 0, angle]}) turns by its own angle instead, which counts
    // counter-clockwise seen from above: the same turn, in the form such pieces are written in.
    if (e.x == 90 && e.y == 0) e.z = TidyDegrees(e.z - degrees);
    else e.y = TidyDegrees(e.y + degrees);
    (*entry)["rotation"] = Json{{"euler", Vec3Json(e)}};
    return;
  }
  // The new turn stands on the left, so it applies after the stored rotation, about the parent's
  // vertical and not the object's own. An unreadable rotation also lands here, reads as none and
  // is replaced by the turn alone.
  const Quat q = engine::math::AngleAxis(degrees, Vec3(0, 1, 0)) * LocalRotation(path);
  (*entry)["rotation"] =
      Json::array({engine::JsonFromFloat(q.x), engine::JsonFromFloat(q.y), engine::JsonFromFloat(q.z), engine::JsonFromFloat(q.w)});
}

void LevelDocument::MoveBy(const ObjectPath& path, const Vec3& delta) {
  if (!Find(path)) return;
  // A missing position counts as zero, so the object ends up with a stored position either way.
  // Waypoints whose position cannot be read are left as they are.
  SetLocalPosition(path, LocalPosition(path) + delta);
  if (Json* character = FindComponent(path, "Character"))
    if (character->contains("waypoints") && (*character)["waypoints"].is_array())
      for (Json& w : (*character)["waypoints"])
        if (w.is_object())
          if (auto p = ReadVec3(w.contains("position") ? &w["position"] : nullptr)) w["position"] = Vec3Json(*p + delta);
}

// --- references ---

namespace {
std::string FreeId(const Json& objects, const std::string& base) {
  std::set<std::string> ids;
  // Object and component ids share one namespace, so the whole tree is searched. With "Ball" and
  // "Ball-2" in use, "Ball" gives "Ball-3".
  for (const Json& top : objects) CollectIds(top, ids);
  std::string id = base.empty() ? "object" : base;
  for (int n = 2; ids.count(id); ++n) id = fmt::format("{}-{}", base, n);
  return id;
}
// `entry` with `id` set just after the key `after` (or first).
Json WithId(const Json& entry, const std::string& id, std::string_view after) {
  // Rebuilt key by key to put the id at a chosen place while the other keys keep their order; an
  // old "id" is dropped on the way.
  Json keyed = Json::object();
  if (after.empty()) keyed["id"] = id;
  for (auto& [key, value] : entry.items()) {
    if (key == "id") continue;
    keyed[key] = value;
    if (!after.empty() && key == after) keyed["id"] = id;
  }
  // Reached without an id when the key `after` is not in the entry; the id then goes last.
  if (!keyed.contains("id")) keyed["id"] = id;
  return keyed;
}
}  // namespace

Json LevelDocument::EnsureId(const ObjectPath& path) {
  Json* entry = Find(path);
  if (!entry) return nullptr;
  // An id JsonIdKey accepts is returned as stored; any other value is replaced below.
  if (entry->contains("id") && engine::JsonIdKey((*entry)["id"])) return (*entry)["id"];
  const std::string id = FreeId(json_["objects"], NameOf(path));
  // The id goes first, where the loader's own files keep it.
  *entry = WithId(*entry, id, {});
  return id;
}

Json LevelDocument::EnsureComponentId(const ObjectPath& path, std::string_view type, size_t nth) {
  Json* component = FindComponent(path, type, nth);
  if (!component) return nullptr;
  if (component->contains("id") && engine::JsonIdKey((*component)["id"])) return (*component)["id"];
  std::string base = NameOf(path);
  // Lower case sets a component's id apart from its object's: "Ball" gives "ball". The cast is
  // needed because tolower is undefined for negative values, which bytes of UTF-8 text can be as
  // plain char.
  for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::string id = FreeId(json_["objects"], base);
  *component = WithId(*component, id, "type");
  return id;
}

std::optional<ObjectPath> LevelDocument::FindById(const Json& id) const {
  // Takes a bare id or a reference of the form {"ref": id}.
  const std::optional<std::string> want = engine::JsonIdKey(id.is_object() && id.contains("ref") ? id["ref"] : id);
  if (!want) return std::nullopt;
  for (const ObjectPath& p : Walk()) {
    const Json* entry = Find(p);
    // `entry` is not null, since Walk lists only paths that Find resolves. `want` holds a value
    // here, so an id without a key cannot match.
    if (entry->contains("id") && engine::JsonIdKey((*entry)["id"]) == want) return p;
    if (entry->contains("components") && (*entry)["components"].is_array())
      for (const Json& c : (*entry)["components"])
        if (c.is_object() && c.contains("id") && engine::JsonIdKey(c["id"]) == want) return p;
  }
  return std::nullopt;
}

// --- files ---

bool IsLevelFileName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    // Compared as ASCII ranges, so the locale has no say and the bytes of accented or Chinese
    // letters are refused.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ReadTextFile(const std::filesystem::path& file, std::string& text, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = fmt::format("'{}' cannot be read", file.string());
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  // An empty file gives an empty text and still counts as read.
  text = s.str();
  return true;
}

bool WriteLevelFile(const std::filesystem::path& folder, std::string_view name, const std::string& text,
                    std::string& error) {
  if (!IsLevelFileName(name)) {
    error = fmt::format("'{}' is not a level name: use 1 to 64 letters, digits, '_' or '-'", name);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = fmt::format("the levels folder '{}' does not exist", folder.string());
    return false;
  }
  const std::filesystem::path target = folder / (std::string(name) + ".json");
  // The process id keeps two running editors from writing the same temporary file: "L02" in
  // process 4711 uses ".L02.json.4711.tmp". Being in the same folder keeps the rename within one
  // file system.
  const std::filesystem::path temporary = folder / fmt::format(".{}.json.{}.tmp", name, ::getpid());
  // Written and flushed to the disk before the rename, so a crash leaves the old file or the new one.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  // write may take only part of the text, so the loop goes on from `done`; an interrupted call is
  // repeated, and a result of 0 counts as failure so that the loop cannot spin.
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += size_t(n);
  }
  written = written && ::fsync(fd) == 0;
  // close stands before the &&, so the descriptor is released after a failed write too, and an
  // error from close fails the save.
  if (fd >= 0) written = ::close(fd) == 0 && written;
  if (!written) {
    error = fmt::format("'{}' cannot be written", temporary.string());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  // Replaces an existing target in one step; before this line the old level file has not been
  // touched.
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    // The message is built first because the removal below overwrites `ec`.
    error = fmt::format("'{}' cannot be replaced: {}", target.string(), ec.message());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace trickshot::editor
