// Writes generated models as glTF 2.0, either binary files (.glb: the document and its buffer in
// two chunks, what the game ships) or text files with the buffer embedded (base64), converting
// from the engine's left-handed convention to glTF's right-handed one: x is mirrored and every
// triangle swaps two corners (the model loader does the reverse). Output is byte-for-byte the
// same for the same model.
#pragma once

#include "tools/models/kit_mesh.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace trickshot::models {

// One node of a model: a name, a local placement, an optional mesh and children.
struct ModelNode {
  std::string name;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  std::shared_ptr<KitMesh> mesh;
  std::vector<ModelNode> children;

  // Adds a child node holding `mesh` (whose glTF mesh name is `meshName`) and returns it.
  ModelNode& AddMesh(std::string nodeName, std::string meshName, KitMesh mesh, const Vec3& at = Vec3(0));
  ModelNode& AddChild(std::string nodeName, const Vec3& at = Vec3(0));
};

// The glTF document text for a model, its buffer embedded.
std::string GltfText(const ModelNode& root);
// The binary glTF file for a model: the same document, its buffer in the file's binary chunk.
std::string GlbBytes(const ModelNode& root);
// Writes the model to `file` (folders made as needed), binary if its extension is ".glb", else
// text; false with a reason in `error`.
bool WriteGltf(const std::filesystem::path& file, const ModelNode& root, std::string& error);
// Writes bytes (text or binary) to a file, creating its folders; false with a reason in `error`.
bool WriteFile(const std::filesystem::path& file, const std::string& bytes, std::string& error);

}  // namespace trickshot::models
