/*
 * Turns a .gltf or .glb file into a tree of scene objects, or flattens that tree into a single
 * mesh. tinygltf parses the file, a tree builder walks the nodes and creates an object for each,
 * and mesh data is read through bounds-checked accessor views. Positions, normals and rotations
 * are mirrored on X along the way, and triangle winding is swapped to match. Failures travel
 * upwards as false or null with a reason string, which the prefab loader writes to the report. The
 * mesh loader runs the prefab loader on a temporary scene and combines what it finds.
 */
#include "engine/render/gltf_model.h"

#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/render/renderer.h"

#include <tiny_gltf.h>

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

namespace {

// glTF component types and primitive modes (from the glTF 2.0 registry).
constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kUnsignedInt = 5125,
              kFloat = 5126;
constexpr int kTriangles = 4;
// Deep enough for any real rig; guards against cyclic node lists.
constexpr int kMaxNodeDepth = 64;

// Positions, normals and rotations must all go through the same mirror; leaving one out would put
// parts of a model in different handedness.
Vec3 MirrorX(const Vec3& v) { return {-v.x, v.y, v.z}; }
// Mirroring X keeps the turn about X and reverses the turns about Y and Z. A quarter turn about Y,
// (w 0.707, y 0.707), becomes (w 0.707, y -0.707). The constructor takes w first.
Quat MirrorX(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }

struct Problem {
  std::string reason;
};

// Reads a file into a model; false with the reason in `why`.
bool ReadModel(const std::filesystem::path& file, tinygltf::Model& model, std::string& why) {
  tinygltf::TinyGLTF reader;
  std::string error, warning;
  // The comparison is exact and case sensitive; any other extension is parsed as JSON text.
  const bool binary = file.extension() == ".glb";
  const bool ok = binary ? reader.LoadBinaryFromFile(&model, &error, &warning, file.string())
                         : reader.LoadASCIIFromFile(&model, &error, &warning, file.string());
  if (!ok) {
    // The parser may fail without a message, so a general reason stands in. Trailing line breaks
    // are cut because the text is embedded in a longer report line.
    why = error.empty() ? "not a readable glTF file" : error;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    return false;
  }
  return true;
}

// The raw bytes of element `index` of an accessor, checked against the buffer; null when outside.
class AccessorView {
 public:
  // The constructor does all the checking and stops at the first problem with the reason in `why`;
  // Float and Index check nothing themselves. The view borrows from the model, which must stay
  // alive and unchanged while the view is used.
  AccessorView(const tinygltf::Model& model, int accessorIndex, std::string& why) {
    if (accessorIndex < 0 || accessorIndex >= int(model.accessors.size())) {
      why = fmt::format("accessor {} does not exist", accessorIndex);
      return;
    }
    accessor_ = &model.accessors[size_t(accessorIndex)];
    if (accessor_->sparse.isSparse) {
      why = fmt::format("accessor {} is sparse, which is not supported", accessorIndex);
      return;
    }
    const int components = tinygltf::GetNumComponentsInType(uint32_t(accessor_->type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(accessor_->componentType));
    if (components <= 0 || componentSize <= 0) {
      why = fmt::format("accessor {} has an unknown type", accessorIndex);
      return;
    }
    elementSize_ = size_t(components * componentSize);
    const int viewIndex = accessor_->bufferView;
    if (viewIndex < 0 || viewIndex >= int(model.bufferViews.size())) {
      why = fmt::format("accessor {} has no buffer view", accessorIndex);
      return;
    }
    const tinygltf::BufferView& view = model.bufferViews[size_t(viewIndex)];
    if (view.buffer < 0 || view.buffer >= int(model.buffers.size())) {
      why = fmt::format("buffer view {} names a missing buffer", viewIndex);
      return;
    }
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    // A stride of 0 means the elements are tightly packed, so the step is the element size itself.
    stride_ = view.byteStride ? view.byteStride : elementSize_;
    const size_t start = view.byteOffset + accessor_->byteOffset;
    const size_t count = accessor_->count;
    // The last element needs only its own bytes, not a full stride. Three float VEC3 at stride 16
    // need 2 * 16 + 12 = 44 bytes, not 48. The zero case is separate because count - 1 would wrap
    // around.
    const size_t needed = count == 0 ? 0 : (count - 1) * stride_ + elementSize_;
    // Two limits apply: the view must lie inside its buffer, and the accessor inside its view, so
    // an accessor cannot run on into a neighbouring view's data.
    if (view.byteOffset + view.byteLength > data.size() || accessor_->byteOffset + needed > view.byteLength) {
      why = fmt::format("accessor {} reads past the end of its buffer", accessorIndex);
      return;
    }
    base_ = data.data() + start;
    count_ = count;
  }
  bool ok() const { return base_ != nullptr || (accessor_ && count_ == 0 && elementSize_ > 0); }
  size_t count() const { return count_; }
  // Call this after ok() has returned true; the pointer is still null when the accessor index was
  // out of range.
  const tinygltf::Accessor& accessor() const { return *accessor_; }
  // Component `c` of element `i`, converted to float (normalised integers map to 0..1 or -1..1).
  float Float(size_t i, int c) const {
    const unsigned char* p = base_ + i * stride_;
    const bool normalized = accessor_->normalized;
    switch (accessor_->componentType) {
      case kFloat: {
        float f;
        // Copied bytewise because an element may sit at an address not aligned for its type.
        std::memcpy(&f, p + c * 4, 4);
        return f;
      }
      case kUnsignedByte: return normalized ? p[c] / 255.0f : float(p[c]);
      // The signed range is lopsided: -128 / 127 is about -1.008, so it is clamped to -1. The
      // 16-bit case does the same for -32768.
      case kByte: return normalized ? std::max(int8_t(p[c]) / 127.0f, -1.0f) : float(int8_t(p[c]));
      case kUnsignedShort: {
        uint16_t s;
        std::memcpy(&s, p + c * 2, 2);
        return normalized ? s / 65535.0f : float(s);
      }
      case kShort: {
        int16_t s;
        std::memcpy(&s, p + c * 2, 2);
        return normalized ? std::max(s / 32767.0f, -1.0f) : float(s);
      }
      default: return 0;
    }
  }
  uint32_t Index(size_t i) const {
    const unsigned char* p = base_ + i * stride_;
    switch (accessor_->componentType) {
      case kUnsignedByte: return p[0];
      case kUnsignedShort: {
        uint16_t s;
        std::memcpy(&s, p, 2);
        return s;
      }
      // Taken as 32-bit. AppendPrimitive lets just the three unsigned types through before it
      // calls this.
      default: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
      }
    }
  }

 private:
  const tinygltf::Accessor* accessor_ = nullptr;
  const unsigned char* base_ = nullptr;
  size_t stride_ = 0, elementSize_ = 0, count_ = 0;
};

// Appends one primitive to the arrays (converted to the engine's handedness); false with `why`.
bool AppendPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, std::vector<Vec3>& positions,
                     std::vector<Vec3>& normals, std::vector<Color>& colors, std::vector<Vec2>& uvs,
                     std::vector<uint32_t>& indices, bool& hasNormals, std::string& why) {
  // tinygltf uses -1 for a mode that was not set, and glTF's default mode is triangles.
  if (primitive.mode != kTriangles && primitive.mode != -1) {
    why = fmt::format("primitive mode {} is not supported (triangles only)", primitive.mode);
    return false;
  }
  auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end()) {
    why = "a primitive has no POSITION attribute";
    return false;
  }
  AccessorView pos(model, position->second, why);
  if (!pos.ok()) return false;
  if (pos.accessor().type != TINYGLTF_TYPE_VEC3 || pos.accessor().componentType != kFloat) {
    why = "POSITION must be float VEC3";
    return false;
  }
  // Vertices of earlier primitives are already in the arrays, so this one's indices are shifted by
  // `base`. With 24 vertices present, local index 0 becomes 24.
  const size_t base = positions.size();
  const size_t count = pos.count();
  for (size_t i = 0; i < count; ++i) positions.push_back(MirrorX(Vec3(pos.Float(i, 0), pos.Float(i, 1), pos.Float(i, 2))));

  // An empty result has two meanings: the attribute is absent, with `why` still empty, or it is
  // broken, with `why` set. That is why `why` is tested after each call, and why it must be empty
  // when AppendPrimitive is entered.
  auto optional = [&](const char* name) -> std::optional<AccessorView> {
    auto it = primitive.attributes.find(name);
    if (it == primitive.attributes.end()) return std::nullopt;
    AccessorView view(model, it->second, why);
    if (!view.ok()) return std::nullopt;
    if (view.count() != count) {
      why = fmt::format("{} has {} entries for {} positions", name, view.count(), count);
      return std::nullopt;
    }
    return view;
  };
  auto normal = optional("NORMAL");
  if (!why.empty()) return false;
  // One primitive without normals clears the flag for the whole mesh. The up vectors pushed below
  // are placeholders that keep the arrays equally long until BuildMesh recalculates.
  hasNormals = hasNormals && normal.has_value();
  for (size_t i = 0; i < count; ++i)
    normals.push_back(normal ? MirrorX(Vec3(normal->Float(i, 0), normal->Float(i, 1), normal->Float(i, 2))) : Vec3(0, 1, 0));
  auto color = optional("COLOR_0");
  if (!why.empty()) return false;
  // COLOR_0 may be RGB or RGBA; for RGB there is no fourth component to read, so alpha is 1.
  const bool rgba = color && color->accessor().type == TINYGLTF_TYPE_VEC4;
  for (size_t i = 0; i < count; ++i)
    colors.push_back(color ? Color(color->Float(i, 0), color->Float(i, 1), color->Float(i, 2), rgba ? color->Float(i, 3) : 1.0f)
                           : Color::White());
  auto uv = optional("TEXCOORD_0");
  if (!why.empty()) return false;
  for (size_t i = 0; i < count; ++i) uvs.push_back(uv ? Vec2(uv->Float(i, 0), uv->Float(i, 1)) : Vec2(0));

  std::vector<uint32_t> local;
  if (primitive.indices >= 0) {
    AccessorView idx(model, primitive.indices, why);
    if (!idx.ok()) return false;
    const int type = idx.accessor().componentType;
    if (idx.accessor().type != TINYGLTF_TYPE_SCALAR ||
        (type != kUnsignedByte && type != kUnsignedShort && type != kUnsignedInt)) {
      why = "indices must be unsigned scalar integers";
      return false;
    }
    for (size_t i = 0; i < idx.count(); ++i) local.push_back(idx.Index(i));
  } else {
    // Without an index accessor the vertices are used in file order, three to a triangle.
    for (size_t i = 0; i < count; ++i) local.push_back(uint32_t(i));
  }
  if (local.size() % 3 != 0) {
    why = fmt::format("{} indices do not make whole triangles", local.size());
    return false;
  }
  // All three corners are checked before any is stored. On failure the arrays keep what was
  // appended so far, and BuildMesh drops them.
  for (size_t t = 0; t < local.size(); t += 3) {
    for (int k = 0; k < 3; ++k)
      if (local[t + size_t(k)] >= count) {
        why = fmt::format("index {} is out of range for {} vertices", local[t + size_t(k)], count);
        return false;
      }
    // Mirroring turns the winding inside out; swapping two corners turns it back.
    indices.push_back(uint32_t(base) + local[t]);
    indices.push_back(uint32_t(base) + local[t + 2]);
    indices.push_back(uint32_t(base) + local[t + 1]);
  }
  return true;
}

// The engine mesh of glTF mesh `index` (all its primitives in one); null with `why`.
MeshPtr BuildMesh(const tinygltf::Model& model, int index, std::string& why) {
  if (index < 0 || index >= int(model.meshes.size())) {
    why = fmt::format("mesh {} does not exist", index);
    return nullptr;
  }
  const tinygltf::Mesh& source = model.meshes[size_t(index)];
  std::vector<Vec3> positions, normals;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  bool hasNormals = true;
  for (const tinygltf::Primitive& primitive : source.primitives)
    if (!AppendPrimitive(model, primitive, positions, normals, colors, uvs, indices, hasNormals, why)) {
      why = fmt::format("mesh \"{}\": {}", source.name, why);
      return nullptr;
    }
  auto mesh = std::make_shared<Mesh>();
  mesh->name = source.name;
  mesh->SetVertices(std::move(positions));
  mesh->SetNormals(std::move(normals));
  mesh->SetColors(std::move(colors));
  mesh->SetUVs(std::move(uvs));
  mesh->SetTriangles(std::move(indices));
  // This replaces the normals of all primitives, including those that came with their own.
  if (!hasNormals) mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

// The local placement of a node in the engine's handedness.
void NodePose(const tinygltf::Node& node, Vec3& position, Quat& rotation, Vec3& scale) {
  position = Vec3(0);
  rotation = Quat(1, 0, 0, 0);
  scale = Vec3(1);
  // A full matrix takes precedence over separate translation, rotation and scale. It is stored
  // column by column, so the translation is in elements 12 to 14.
  if (node.matrix.size() == 16) {
    Mat4 m;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) m[c][r] = float(node.matrix[size_t(c * 4 + r)]);
    position = Vec3(m[3]);
    Vec3 axes[3] = {Vec3(m[0]), Vec3(m[1]), Vec3(m[2])};
    for (int i = 0; i < 3; ++i) scale[i] = glm::length(axes[i]);
    // A negative determinant means the matrix mirrors, which a quaternion cannot express. The sign
    // goes into scale.x, and dividing the first axis by it below leaves a pure rotation.
    if (glm::dot(glm::cross(axes[0], axes[1]), axes[2]) < 0) scale.x = -scale.x;
    Mat3 r;
    for (int i = 0; i < 3; ++i) r[i] = scale[i] != 0 ? axes[i] / scale[i] : Vec3(0);
    rotation = glm::normalize(glm::quat_cast(r));
  } else {
    if (node.translation.size() == 3)
      position = Vec3(float(node.translation[0]), float(node.translation[1]), float(node.translation[2]));
    // glTF stores x, y, z, w while the constructor wants w first, hence index 3 in front.
    if (node.rotation.size() == 4)
      rotation = glm::normalize(Quat(float(node.rotation[3]), float(node.rotation[0]), float(node.rotation[1]),
                                     float(node.rotation[2])));
    if (node.scale.size() == 3) scale = Vec3(float(node.scale[0]), float(node.scale[1]), float(node.scale[2]));
  }
  // Scale needs no change: mirroring a scale along the axes gives the same scale.
  position = MirrorX(position);
  rotation = MirrorX(rotation);
}

// Matches the word anywhere in the name, case sensitive. Such nodes keep their mesh filter but get
// no renderer, and they are left out of combined meshes.
bool IsColliderNode(std::string_view name) { return name.find("Collider") != std::string_view::npos; }

// The top nodes of the default scene (or of the first scene, or every unparented node).
std::vector<int> TopNodes(const tinygltf::Model& model) {
  int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (scene < int(model.scenes.size())) return model.scenes[size_t(scene)].nodes;
  // Reached when the scene index is not in the file. If node 0 has children 1 and 2 and node 3
  // stands alone, the result is 0 and 3. Nodes that form a closed loop are all somebody's child
  // and do not appear.
  std::set<int> children;
  for (const tinygltf::Node& n : model.nodes) children.insert(n.children.begin(), n.children.end());
  std::vector<int> top;
  for (int i = 0; i < int(model.nodes.size()); ++i)
    if (!children.count(i)) top.push_back(i);
  return top;
}

// Builds the objects depth first and keeps state between calls: the nodes on the current path, the
// meshes made so far and the failure reason. After a failure the path is not unwound, so the
// builder must not be used again.
class TreeBuilder {
 public:
  TreeBuilder(const tinygltf::Model& model, Scene& scene) : model_(model), scene_(scene) {}

  // Builds node `index` under `parent`; false with `why`.
  bool Build(int index, Transform* parent, int depth, SceneObject*& made) {
    if (index < 0 || index >= int(model_.nodes.size())) {
      why = fmt::format("node {} does not exist", index);
      return false;
    }
    // Only ancestors are in the set, since a node is erased once its subtree is done. A node
    // listed under two parents is therefore built twice, while a node below itself is refused.
    if (depth > kMaxNodeDepth || !onPath_.insert(index).second) {
      why = fmt::format("node {} is its own ancestor or nests too deep", index);
      return false;
    }
    const tinygltf::Node& node = model_.nodes[size_t(index)];
    SceneObject* object = scene_.CreateObject(node.name.empty() ? fmt::format("Node{}", index) : node.name, parent);
    // Set before anything below can fail, so the caller can destroy a half-built tree.
    made = object;
    Vec3 position, scale;
    Quat rotation;
    NodePose(node, position, rotation, scale);
    object->transform().SetLocalPosition(position);
    object->transform().SetLocalRotation(rotation);
    object->transform().SetLocalScale(scale);
    if (node.mesh >= 0) {
      MeshPtr mesh = MeshFor(node.mesh);
      if (!mesh) return false;
      object->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
      if (!IsColliderNode(object->name())) object->AddComponent<MeshRenderer>()->SetSharedMaterial(ModelDefaultMaterial());
    }
    for (int child : node.children) {
      SceneObject* ignored = nullptr;
      if (!Build(child, &object->transform(), depth + 1, ignored)) return false;
    }
    onPath_.erase(index);
    return true;
  }

  std::string why;

 private:
  MeshPtr MeshFor(int index) {
    // Nodes that name the same glTF mesh share one engine mesh instead of each building a copy.
    if (auto it = meshes_.find(index); it != meshes_.end()) return it->second;
    MeshPtr mesh = BuildMesh(model_, index, why);
    if (mesh) meshes_[index] = mesh;
    return mesh;
  }

  const tinygltf::Model& model_;
  Scene& scene_;
  std::set<int> onPath_;
  std::map<int, MeshPtr> meshes_;
};

// Adds every renderable mesh node below `object` (placed relative to `rootToWorld`'s inverse).
void Collect(const SceneObject& object, const Mat4& worldToRoot, std::vector<CombineInstance>& parts) {
  // Multiplying by the root's inverse puts the vertices in the root's own space, so the root's
  // position, rotation and scale are not part of the result. The mesh pointer is borrowed from the
  // filter.
  if (auto* filter = object.GetComponent<MeshFilter>(); filter && filter->sharedMesh() && !IsColliderNode(object.name()))
    parts.push_back({filter->sharedMesh().get(), worldToRoot * object.transform().localToWorldMatrix()});
  // Children are visited even when this node is a collider or has no mesh.
  for (Transform* child : object.transform().children()) Collect(child->sceneObject(), worldToRoot, parts);
}

}  // namespace

// Created on first use and shared by the renderers of all loaded models, so changing it changes
// them all. Materials in the glTF file are not read.
const MaterialPtr& ModelDefaultMaterial() {
  static const MaterialPtr material = [] {
    MaterialPtr m = Material::Create("Lit", Color::White());
    m->name = "ModelDefault";
    return m;
  }();
  return material;
}

// The objects are created in `templates`, and the returned prefab refers to their root. On failure
// the result is null and one entry has been added to the report.
std::shared_ptr<Prefab> LoadGltfPrefab(const std::filesystem::path& file, std::string_view resourcePath,
                                       Scene& templates, DataReport& report) {
  tinygltf::Model model;
  std::string why;
  if (!ReadModel(file, model, why)) {
    report.Add(std::string(resourcePath), "", fmt::format("malformed glTF: {}", why));
    return nullptr;
  }
  std::vector<int> top = TopNodes(model);
  if (top.empty()) {
    report.Add(std::string(resourcePath), "", "the glTF file has no nodes");
    return nullptr;
  }
  TreeBuilder builder(model, templates);
  SceneObject* root = nullptr;
  bool ok = true;
  // A single top node becomes the root itself. Several are gathered under a new root named after
  // the file, so "tree.glb" gives "tree", and they start at depth 1.
  if (top.size() == 1) {
    ok = builder.Build(top[0], nullptr, 0, root);
  } else {
    root = templates.CreateObject(file.stem().string());
    for (int index : top) {
      SceneObject* ignored = nullptr;
      if (!(ok = builder.Build(index, &root->transform(), 1, ignored))) break;
    }
  }
  if (!ok) {
    // Removes the partly built tree so that it does not stay behind in the templates scene. The
    // root is null when the very first node index was invalid.
    if (root) templates.DestroyImmediate(root);
    report.Add(std::string(resourcePath), "", fmt::format("malformed glTF: {}", builder.why));
    return nullptr;
  }
  return std::make_shared<Prefab>(root);
}

MeshPtr LoadGltfMesh(const std::filesystem::path& file, std::string_view resourcePath, DataReport& report) {
  // Declared before the prefab so that it is destroyed after it; the prefab's objects live in this
  // scene.
  Scene scratch;
  scratch.SetDormant(true);
  std::shared_ptr<Prefab> prefab = LoadGltfPrefab(file, resourcePath, scratch, report);
  if (!prefab || !prefab->root()) return nullptr;
  std::vector<CombineInstance> parts;
  const Mat4 worldToRoot = prefab->root()->transform().worldToLocalMatrix();
  Collect(*prefab->root(), worldToRoot, parts);
  if (parts.empty()) {
    report.Add(std::string(resourcePath), "", "the glTF file has no renderable mesh");
    return nullptr;
  }
  // Must run before the prefab is released, because `parts` holds plain pointers to meshes owned
  // through its objects.
  MeshPtr mesh = CombineMeshes(parts);
  mesh->name = prefab->root()->name();
  prefab.reset();
  return mesh;
}

// Each extension is registered for two asset types, so the same file can be requested as a prefab
// or as a mesh. Prefabs are built in the store's template scene, whereas the mesh loader leaves
// nothing there.
void RegisterGltfLoaders() {
  for (const char* extension : {"gltf", "glb"}) {
    RegisterAssetLoader<Prefab>("gltf-model", extension, [](const AssetSource& source) -> std::shared_ptr<Asset> {
      return LoadGltfPrefab(source.file, source.path, source.store.templateScene(), source.report);
    });
    RegisterAssetLoader<Mesh>("gltf-mesh", extension, [](const AssetSource& source) -> std::shared_ptr<Asset> {
      return LoadGltfMesh(source.file, source.path, source.report);
    });
  }
}

}  // namespace engine
