/*
 * Builds scene objects from a JSON document with an "objects" array, and writes scene objects back
 * to the same form. Loading runs in two passes: the first creates objects and components and
 * records their ids, the second reads component fields, so a reference may name something later in
 * the file. Top-level objects stay inactive until both passes are done. Saving also takes two
 * passes, numbering the trees before writing them, so that references can be written as ids.
 * Problems in the data go to the report, and the rest still loads.
 */
#include "engine/data/object_tree.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/asset_store.h"
#include "engine/data/field_ranges.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {

constexpr const char* kDefaultName = "Object";
// Deepest chain of children a file may build; deeper entries are left out with a report. Scene
// code walks trees recursively, and real trees (levels, rigs) nest about ten levels.
constexpr int kMaxObjectDepth = 64;
// The keys an object entry may have. A key that Build reads but this list lacks would still be
// applied, yet reported as ignored.
constexpr std::string_view kObjectKeys[] = {"id",       "name",  "layer",      "tag",     "active",
                                            "position", "rotation", "scale", "components", "children"};

// A component whose fields are still to be read. `node` points into the document being loaded, so
// the document must stay alive and unchanged until Load returns.
struct PendingComponent {
  Component* component;
  const Json* node;
  std::string path;
};

// Builds objects and components of a document; fields are set once everything exists, so
// references may point forwards.
class TreeLoader {
 public:
  TreeLoader(Scene& scene, std::string_view file, DataReport& report, AssetStore* assets)
      : scene_(scene), file_(file), report_(report), assets_(assets) {}

  // Returns the top-level objects that were built, in file order. A document of the wrong shape,
  // or a parent from another scene, is reported before anything is created.
  std::vector<SceneObject*> Load(const Json& document, Transform* parent) {
    std::vector<SceneObject*> roots;
    if (!document.is_object()) {
      Fail("", "expected an object with \"objects\", got " + std::string(document.type_name()));
      return roots;
    }
    if (parent && &parent->sceneObject().scene() != &scene_) {
      Fail("", "the parent given for these objects is in another scene");
      return roots;
    }
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array()) {
      Fail("objects", objects == document.end() ? "missing: an object-tree file lists its objects here"
                                                : "expected an array of objects");
      return roots;
    }
    // Runs parallel to `roots`: a skipped entry adds to neither, so the same index fits both even
    // when it differs from the index in the file.
    std::vector<bool> savedActive;
    for (size_t i = 0; i < objects->size(); ++i) {
      bool active = true;
      if (SceneObject* o = Build((*objects)[i], fmt::format("objects[{}]", i), parent, true, active, 1)) {
        roots.push_back(o);
        savedActive.push_back(active);
      }
    }
    // By now `ids_` holds every id that could be registered, so Resolve finds targets in later
    // entries and in other trees of the document.
    for (PendingComponent& p : pending_) {
      JsonReadOptions options{file_, p.path, [this](const std::string& id) { return Resolve(id); }, assets_, true};
      JsonReader reader(*p.node, report_, std::move(options));
      p.component->Reflect(reader);
      // BuildComponent has already used these three keys. Reflect does not ask for them, so
      // without this list they would be reported as unknown.
      reader.ReportUnknownFields({"type", "id", "enabled"});
      // Comes after the reader so that the visitor meets the loaded values, not the defaults.
      CheckFieldRanges(p.component->TypeName(), [&](FieldVisitor& v) { p.component->Reflect(v); }, file_, p.path, report_);
    }
    // Activation comes last, so that hooks run by one object find the fields and references of all
    // the others already set.
    for (size_t i = 0; i < roots.size(); ++i) roots[i]->SetActive(savedActive[i]);
    return roots;
  }

 private:
  void Fail(std::string path, std::string reason) { report_.Add(std::string(file_), std::move(path), std::move(reason)); }

  Object* Resolve(const std::string& id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }

  // Objects and components share one set of ids. When an id repeats, emplace leaves the first
  // holder in place and references go to that one. An entry without an id is fine, but nothing can
  // refer to it.
  void Register(const Json& node, const std::string& path, Object* object) {
    auto idValue = node.find("id");
    if (idValue == node.end()) return;
    std::optional<std::string> id = JsonIdKey(*idValue);
    if (!id) {
      Fail(path + ".id", "expected an integer or a non-empty string, got " + std::string(idValue->type_name()));
    } else if (!ids_.emplace(*id, object).second) {
      Fail(path + ".id", fmt::format("id {} is already used in this file; this one cannot be referred to", *id));
    }
  }

  // Makes one object (inactive when it is a top-level one) and its subtree; `active` gets the
  // saved active state.
  SceneObject* Build(const Json& node, const std::string& path, Transform* parent, bool topLevel, bool& active, int depth) {
    if (!node.is_object()) {
      Fail(path, std::string("expected an object, got ") + node.type_name() + "; skipped");
      return nullptr;
    }
    // No `resolveId` is given, since none of the values read here is a reference. Unknown keys are
    // checked by hand below because "components" and "children" do not go through this reader.
    JsonReadOptions options;
    options.file = file_;
    options.basePath = path;
    JsonReader reader(node, report_, options);
    std::string name = kDefaultName;
    std::string tag = "Untagged";
    int layer = 0;
    Vec3 position(0), scale(1);
    Quat rotation(1, 0, 0, 0);
    // Set before reading, because a missing or wrong value leaves the variable as it was.
    active = true;
    reader.Visit("name", name);
    reader.Visit("tag", tag);
    reader.Visit("layer", layer);
    reader.Visit("active", active);
    reader.Visit("position", position);
    reader.Visit("rotation", rotation);
    reader.Visit("scale", scale);
    for (auto& [key, value] : node.items())
      if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys))
        Fail(path + "." + key, "not a key of an object entry; ignored");

    SceneObject* object = scene_.CreateObject(name, parent);
    // No components yet, so this runs no hook; the subtree stays dormant until the end.
    object->SetActive(topLevel ? false : active);
    object->SetTag(tag);
    // Both ends are valid: 31 is set, while 32 or -1 is reported and SetLayer is not called.
    if (layer < 0 || layer > 31) Fail(path + ".layer", fmt::format("layer {} is outside 0..31; kept 0", layer));
    else object->SetLayer(layer);
    object->transform().SetLocalPosition(position);
    object->transform().SetLocalRotation(rotation);
    object->transform().SetLocalScale(scale);
    // Registered before its components and children, so if one of them repeats this id, the outer
    // object keeps it.
    Register(node, path, object);

    if (auto components = node.find("components"); components != node.end()) {
      if (!components->is_array()) {
        Fail(path + ".components", "expected an array of components");
      } else {
        for (size_t i = 0; i < components->size(); ++i)
          BuildComponent((*components)[i], fmt::format("{}.components[{}]", path, i), *object);
      }
    }
    if (auto children = node.find("children"); children != node.end()) {
      if (!children->is_array()) {
        // Top-level objects have depth 1, so an object at depth 63 may still have children at 64.
        // At 64 a non-empty list is reported and dropped, while an empty one passes without a
        // report.
        Fail(path + ".children", "expected an array of objects");
      } else if (depth >= kMaxObjectDepth && !children->empty()) {
        Fail(path + ".children",
             fmt::format("children nest deeper than {} levels; the deeper objects are left out", kMaxObjectDepth));
      } else {
        for (size_t i = 0; i < children->size(); ++i) {
          // Filled by Build but not needed here: a child gets its own active flag at once, and its
          // inactive root keeps it dormant.
          bool childActive = true;
          Build((*children)[i], fmt::format("{}.children[{}]", path, i), &object->transform(), false, childActive,
                depth + 1);
        }
      }
    }
    return object;
  }

  // Creates the component and reads only "enabled"; the other fields wait for the second pass in
  // Load. An entry that is no object, or whose type is missing or unknown, is skipped and its id
  // is not registered.
  void BuildComponent(const Json& node, const std::string& path, SceneObject& object) {
    if (!node.is_object()) {
      Fail(path, std::string("expected an object, got ") + node.type_name() + "; skipped");
      return;
    }
    auto type = node.find("type");
    if (type == node.end() || !type->is_string()) {
      Fail(path + ".type", "missing: a component names its type; skipped");
      return;
    }
    std::unique_ptr<Component> component = CreateComponentByName(type->get<std::string>());
    if (!component) {
      Fail(path + ".type", fmt::format("unknown component type \"{}\"; skipped", type->get<std::string>()));
      return;
    }
    bool enabled = true;
    JsonReadOptions options;
    options.file = file_;
    options.basePath = path;
    JsonReader(node, report_, options).Visit("enabled", enabled);
    // Set before the component is attached, so it joins the object with its saved state.
    component->SetEnabled(enabled);
    Component* added = object.AddComponent(std::move(component));  // the object is inactive: no hooks
    Register(node, path, added);
    // Keeps the address of the JSON node, not a copy; `path` is copied because the caller's string
    // is temporary.
    pending_.push_back(PendingComponent{added, &node, path});
  }

  Scene& scene_;
  std::string file_;
  DataReport& report_;
  AssetStore* assets_;
  std::unordered_map<std::string, Object*> ids_;
  std::vector<PendingComponent> pending_;
};

// Writes objects with ids numbered in tree order.
class TreeSaver {
 public:
  TreeSaver(DataReport& report, std::string_view file) : report_(report), file_(file) {}

  // Numbers all trees before writing any, so a reference to a later object or another root already
  // has its id. Null and destroyed roots are left out, and report paths use the index in the
  // output.
  Json Save(std::span<SceneObject* const> roots) {
    for (SceneObject* root : roots)
      if (root) Number(*root);
    Json objects = Json::array();
    for (SceneObject* root : roots)
      if (root && !root->IsDestroyed()) objects.push_back(Write(*root, fmt::format("objects[{}]", objects.size())));
    Json document = Json::object();
    document["objects"] = std::move(objects);
    return document;
  }

 private:
  // Gives ids depth first: the object, its components, then its children. A first root with two
  // components and one child gets 1, 2 and 3, and the child 4. It must skip the same destroyed
  // items as Write, whose `ids_.at` throws for anything without a number.
  void Number(SceneObject& object) {
    if (object.IsDestroyed()) return;
    ids_[&object] = next_++;
    for (auto& c : object.components())
      if (!c->IsDestroyed()) ids_[c.get()] = next_++;
    for (Transform* child : object.transform().children()) Number(child->sceneObject());
  }

  // Targets among the saved trees are written as ids; otherwise a stored template is written by
  // its path. With neither, the writer saves null and reports it.
  std::optional<Json> ReferenceTo(Object* target) const {
    if (auto it = ids_.find(target); it != ids_.end()) return Json(it->second);
    if (AssetStore* store = AssetStore::CurrentOrNull()) {
      std::string path = store->TemplatePathOf(target);
      // The nested braces make an object with the single key "prefab", not an array.
      if (!path.empty()) return Json{{"prefab", path}};
    }
    return std::nullopt;
  }

  static Json Floats(std::initializer_list<float> values) {
    Json out = Json::array();
    for (float v : values) out.push_back(JsonFromFloat(v));
    return out;
  }

  Json Write(SceneObject& object, const std::string& path) {
    Json node = Json::object();
    const Transform& t = object.transform();
    node["id"] = ids_.at(&object);
    node["name"] = object.name();
    node["layer"] = object.layer();
    node["tag"] = object.tag();
    node["active"] = object.activeSelf();
    node["position"] = Floats({t.localPosition().x, t.localPosition().y, t.localPosition().z});
    // Written as x, y, z, w, the order in which the reader takes a quaternion.
    node["rotation"] = Floats({t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localRotation().w});
    node["scale"] = Floats({t.localScale().x, t.localScale().y, t.localScale().z});
    Json components = Json::array();
    for (auto& c : object.components()) {
      if (c->IsDestroyed()) continue;
      Json entry = Json::object();
      entry["type"] = c->TypeName();
      entry["id"] = ids_.at(c.get());
      entry["enabled"] = c->enabled();
      JsonWriteOptions options{file_, fmt::format("{}.components[{}]", path, components.size()),
                               [this](Object* target) { return ReferenceTo(target); }};
      // Adds the reflected fields to `entry` after the three keys set above. The writer refers to
      // `entry`, so it may be moved only once Reflect is done.
      JsonWriter writer(report_, std::move(options), entry);
      c->Reflect(writer);
      components.push_back(std::move(entry));
    }
    // Empty lists are left out here and for children; on loading, a missing key means none.
    if (!components.empty()) node["components"] = std::move(components);
    Json children = Json::array();
    for (Transform* child : t.children())
      if (!child->sceneObject().IsDestroyed())
        children.push_back(Write(child->sceneObject(), fmt::format("{}.children[{}]", path, children.size())));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
  }

  DataReport& report_;
  std::string file_;
  std::unordered_map<const Object*, int> ids_;
  int next_ = 1;
};

}  // namespace

std::vector<SceneObject*> LoadObjectTree(const Json& document, Scene& scene, Transform* parent, std::string_view file,
                                         DataReport& report, AssetStore* assets) {
  // An exception ends the whole load: it becomes one report entry, and the caller gets an empty
  // list.
  try {
    return TreeLoader(scene, file, report, assets).Load(document, parent);
  } catch (const std::exception& e) {  // a component's own Reflect code, for instance
    report.Add(std::string(file), "", fmt::format("loading stopped: {}", e.what()));
    return {};
  }
}

// The parsed document is a local that outlives the call below, as the loader's pointers into it
// require. Text that fails to parse has been reported by ParseJson and gives an empty list.
std::vector<SceneObject*> LoadObjectTreeText(std::string_view text, Scene& scene, Transform* parent,
                                             std::string_view file, DataReport& report, AssetStore* assets) {
  std::optional<Json> document = ParseJson(text, file, report);
  if (!document) return {};
  return LoadObjectTree(*document, scene, parent, file, report, assets);
}

Json SaveObjectTree(std::span<SceneObject* const> roots, DataReport& report, std::string_view file) {
  return TreeSaver(report, file).Save(roots);
}

Json SaveObjectTree(SceneObject& root, DataReport& report, std::string_view file) {
  // A one-element array, so that a single root takes the same path as a list.
  SceneObject* roots[] = {&root};
  return SaveObjectTree(roots, report, file);
}

}  // namespace engine
