// The generator's pieces beyond the prop kit: characters and the player (part models, template
// trees with ragdolls), their animation clips and controllers, projectiles, the button, the
// bullet-hole decal, effect templates, the object-pool template, materials, textures and the
// mesh library's data asset. Each writes into the generated asset folder `out`.
#pragma once

#include "tools/models/gltf_writer.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace trickshot::models {

// Collects files written and problems met.
struct Output {
  std::filesystem::path root;
  std::vector<std::string> errors;
  int files = 0;
  std::set<std::string> written;  // resource files relative to the root
  // Readable output (to read or compare): models as .gltf text instead of binary .glb, JSON
  // indented instead of compact. What they load is the same.
  bool readable = false;

  // Writes `text` at the resource path `path` + `extension` under the root.
  void Text(const std::string& path, const std::string& extension, const std::string& text);
  // Writes a model at the resource path `path`: binary .glb, or .gltf text when readable.
  void Model(const std::string& path, const ModelNode& root);
  // Writes a JSON document at the resource path `path` + ".json": compact, or indented when readable.
  template <class JsonDocument>
  void JsonFile(const std::string& path, const JsonDocument& doc) {
    Text(path, ".json", (readable ? doc.dump(1) : doc.dump()) + "\n");
  }
};

void WriteProps(Output& out);
void WriteMaterialsAndTextures(Output& out);
void WriteCharacters(Output& out);
void WriteAnimations(Output& out);
void WriteObjects(Output& out);
void WriteEffects(Output& out);
void WriteMeshAssets(Output& out);

}  // namespace trickshot::models
