/*
 * Turns a tree of ModelNode objects into glTF 2.0, as JSON text with an embedded buffer or as a
 * binary GLB, and writes it to disk. Writer walks the tree depth first, gathering JSON arrays and
 * one shared byte buffer, and entries refer to each other by array position. On the way x is
 * mirrored, which affects positions, normals, rotations and triangle order together, so a change
 * to one must be matched in the others. GltfText and GlbBytes each use a fresh Writer, and
 * WriteFile touches the disk only when the content differs.
 */
#include "tools/models/gltf_writer.h"

#include "tools/shortest_float.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace trickshot::models {

namespace {

using Json = nlohmann::ordered_json;

// The numeric codes glTF takes over from OpenGL for component types and buffer targets.
constexpr int kUnsignedByte = 5121, kUnsignedShort = 5123, kUnsignedInt = 5125, kFloat = 5126;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// Packs three bytes into 24 bits and emits four 6-bit characters, with '=' for missing bytes. The
// single byte 0xFF becomes "/w==".
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[n & 63] : '=';
  }
  return out;
}

// Rounds to 1e-5 so the text stays short and stable.
double Tidy(float v) {
  double r = std::round(double(v) * 100000.0) / 100000.0;
  // Negating a zero coordinate gives -0.0, which would print with a minus sign. It compares equal
  // to 0, so this swaps in a plain 0.0.
  return r == 0 ? 0.0 : r;
}

// One Writer serves one document: its arrays and bytes only grow, so a second Document call would
// carry on after the first one's contents.
class Writer {
 public:
  // The document; with `embedded` its buffer is a base64 URI, else the buffer has no URI and its
  // bytes (`bytes()`) go in a binary file's second chunk.
  Json Document(const ModelNode& root, bool embedded) {
    Json doc;
    doc["asset"] = {{"version", "2.0"}, {"generator", "trickshot models"}};
    doc["scene"] = 0;
    // Walks the whole tree and fills the member arrays, so it must come before they are copied
    // into the document.
    const int top = AddNode(root);
    doc["scenes"] = Json::array({Json{{"nodes", Json::array({top})}}});
    doc["nodes"] = nodes_;
    // glTF does not allow these arrays to be empty, so a tree without meshes leaves them out.
    if (!meshes_.empty()) {
      doc["meshes"] = meshes_;
      doc["accessors"] = accessors_;
      doc["bufferViews"] = views_;
      Json buffer{{"byteLength", bytes_.size()}};
      if (embedded) buffer["uri"] = "data:application/octet-stream;base64," + Base64(bytes_);
      doc["buffers"] = Json::array({buffer});
    }
    return doc;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  int AddNode(const ModelNode& node) {
    const int index = int(nodes_.size());
    // Reserves the node's index before the children take theirs, so a root with two children has
    // index 0 and its first child 1. The finished entry is stored by index at the end, since the
    // recursion may move the array's elements.
    nodes_.push_back(Json{{"name", node.name}});
    Json entry{{"name", node.name}};
    if (node.position != Vec3(0))
      entry["translation"] = {Tidy(-node.position.x), Tidy(node.position.y), Tidy(node.position.z)};
    // Mirroring x keeps the quaternion's x and w and negates y and z: a turn of +90 degrees about
    // y becomes -90. glTF wants w last, while the Quat constructor takes it first.
    if (node.rotation != Quat(1, 0, 0, 0))
      entry["rotation"] = {Tidy(node.rotation.x), Tidy(-node.rotation.y), Tidy(-node.rotation.z), Tidy(node.rotation.w)};
    // The mesh is written out for each node that holds one, even if two nodes share the same
    // KitMesh.
    if (node.mesh && !node.mesh->empty()) entry["mesh"] = AddMesh(*node.mesh);
    std::vector<int> children;
    for (const ModelNode& child : node.children) children.push_back(AddNode(child));
    if (!children.empty()) entry["children"] = children;
    nodes_[size_t(index)] = entry;
    return index;
  }

  int AddView(const void* data, size_t size, int target) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    // Taken after the padding, so each view starts on a multiple of four as its floats and
    // integers need: after 5 bytes the next view starts at 8.
    const size_t offset = bytes_.size();
    bytes_.resize(offset + size);
    std::memcpy(bytes_.data() + offset, data, size);
    views_.push_back(Json{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}, {"target", target}});
    return int(views_.size()) - 1;
  }

  int AddAccessor(int view, int componentType, size_t count, const char* type, bool normalized = false) {
    Json a{{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) a["normalized"] = true;
    accessors_.push_back(a);
    return int(accessors_.size()) - 1;
  }

  // Expects a normal and a colour for each position, as the loop indexes the three arrays
  // together.
  int AddMesh(const KitMesh& mesh) {
    const size_t n = mesh.positions.size();
    std::vector<float> positions, normals;
    std::vector<uint8_t> colors;
    // Starts the bounds inside out, so the first vertex sets both.
    Vec3 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < n; ++i) {
      const Vec3 p(-mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      positions.insert(positions.end(), {p.x, p.y, p.z});
      normals.insert(normals.end(), {-mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z});
      const Color& c = mesh.colors[i];
      for (float v : {c.r, c.g, c.b, c.a}) colors.push_back(uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
    }
    Json primitive;
    Json attributes;
    const int pos = AddAccessor(AddView(positions.data(), positions.size() * 4, kArrayBuffer), kFloat, n, "VEC3");
    using tools::ShortestFloat;
    // glTF requires bounds on positions. They bypass Tidy because rounding to 1e-5 could leave a
    // stored vertex outside them.
    accessors_[size_t(pos)]["min"] = {ShortestFloat(lo.x), ShortestFloat(lo.y), ShortestFloat(lo.z)};
    accessors_[size_t(pos)]["max"] = {ShortestFloat(hi.x), ShortestFloat(hi.y), ShortestFloat(hi.z)};
    attributes["POSITION"] = pos;
    attributes["NORMAL"] = AddAccessor(AddView(normals.data(), normals.size() * 4, kArrayBuffer), kFloat, n, "VEC3");
    attributes["COLOR_0"] = AddAccessor(AddView(colors.data(), colors.size(), kArrayBuffer), kUnsignedByte, n, "VEC4", true);
    primitive["attributes"] = attributes;
    // Mirroring x turns faces inside out; swapping two corners keeps the outside in front.
    std::vector<uint32_t> indices;
    // Corners 0, 1, 2 are written as 0, 2, 1. One or two indices left over at the end are dropped.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
      indices.insert(indices.end(), {mesh.indices[t], mesh.indices[t + 2], mesh.indices[t + 1]});
    // Up to 65535 vertices the highest index is 65534, which fits 16 bits and avoids 65535, the
    // value glTF reserves for primitive restart.
    if (n < 65536) {
      std::vector<uint16_t> small(indices.begin(), indices.end());
      primitive["indices"] =
          AddAccessor(AddView(small.data(), small.size() * 2, kElementArrayBuffer), kUnsignedShort, small.size(), "SCALAR");
    } else {
      primitive["indices"] = AddAccessor(AddView(indices.data(), indices.size() * 4, kElementArrayBuffer), kUnsignedInt,
                                         indices.size(), "SCALAR");
    }
    // Mode 4 is a plain triangle list.
    primitive["mode"] = 4;
    meshes_.push_back(Json{{"name", mesh.name}, {"primitives", Json::array({primitive})}});
    return int(meshes_.size()) - 1;
  }

  Json nodes_ = Json::array(), meshes_ = Json::array(), accessors_ = Json::array(), views_ = Json::array();
  std::vector<uint8_t> bytes_;
};

}  // namespace

// Moves the kit into a shared mesh owned by a new child. The returned reference points into this
// node's children, so it cannot outlive the node.
ModelNode& ModelNode::AddMesh(std::string nodeName, std::string meshName, KitMesh kit, const Vec3& at) {
  kit.name = std::move(meshName);
  ModelNode& child = AddChild(std::move(nodeName), at);
  child.mesh = std::make_shared<KitMesh>(std::move(kit));
  return child;
}

ModelNode& ModelNode::AddChild(std::string nodeName, const Vec3& at) {
  children.push_back(ModelNode{std::move(nodeName), at, Quat(1, 0, 0, 0), nullptr, {}});
  return children.back();
}

std::string GltfText(const ModelNode& root) {
  Writer writer;
  return writer.Document(root, true).dump() + "\n";
}

std::string GlbBytes(const ModelNode& root) {
  Writer writer;
  std::string json = writer.Document(root, false).dump();
  std::string bin(writer.bytes().begin(), writer.bytes().end());
  // Each chunk is a multiple of four bytes long: the text padded with spaces, the buffer with zeros.
  while (json.size() % 4) json += ' ';
  while (bin.size() % 4) bin += '\0';
  std::string out;
  // Writes the low byte first, as GLB requires, whatever the machine's byte order: 2 becomes 02 00
  // 00 00.
  auto put32 = [&out](uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += char((v >> shift) & 0xff);
  };
  // Counts the 12-byte header, 8 bytes per chunk header and the padded chunks, so it must follow
  // the padding. With 100 bytes of JSON and 40 of buffer it is 12 + 8 + 100 + 8 + 40 = 168.
  const uint32_t total = uint32_t(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size()));
  put32(0x46546C67);  // "glTF"
  put32(2);
  put32(total);
  put32(uint32_t(json.size()));
  put32(0x4E4F534A);  // "JSON"
  out += json;
  // Without mesh data the second chunk is left out, header included, matching the total above.
  if (!bin.empty()) {
    put32(uint32_t(bin.size()));
    put32(0x004E4942);  // "BIN\0"
    out += bin;
  }
  return out;
}

bool WriteFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
  std::error_code ec;
  // A failure here is not reported by itself; it shows when the file cannot be opened below.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Unchanged files are left alone so their times do not trigger rebuilds downstream.
  {
    // Binary mode keeps line endings as they are, so the comparison is byte for byte. The
    // enclosing block closes this reader before the file is opened for writing.
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == text) return true;
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  out << text;
  if (!out) {
    error = "write failed for " + file.string();
    return false;
  }
  return true;
}

// The match is exact, so an extension other than lower-case .glb gets the text form.
bool WriteGltf(const std::filesystem::path& file, const ModelNode& root, std::string& error) {
  const bool binary = file.extension() == ".glb";
  return WriteFile(file, binary ? GlbBytes(root) : GltfText(root), error);
}

}  // namespace trickshot::models
