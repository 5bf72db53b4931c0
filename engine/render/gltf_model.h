// glTF 2.0 models (.gltf with embedded or neighbouring buffers, and .glb) as templates and meshes.
//
// Load<Prefab>("FBX/Props/Crate") reads the file's default scene into a template tree: one object
// per node with its name and local placement; a node with a mesh gets a MeshFilter, and, unless
// its name contains "Collider", a MeshRenderer with the shared white "Lit" model material (vertex
// colours carry the detail). A scene with one top node makes that node the root; with several,
// they go under a root named after the file. Load<Mesh>(path) gives every renderable mesh node of
// the file combined in the root's space, named after the root (arrows, character parts).
//
// glTF is right-handed (+Y up, +Z forward); the engine is left-handed. The loader mirrors X:
// positions and normals negate x, rotations (x, y, z, w) become (x, -y, -z, w), and every triangle
// swaps two corners so the outward side stays the front. Writers do the same in reverse.
//
// Malformed or unsupported files are reported (resource path and reason) and give null.
#pragma once

#include "engine/core/scene.h"
#include "engine/data/data_report.h"
#include "engine/data/prefab.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {

// The material every model renderer starts with (white "Lit"; themes replace it).
const MaterialPtr& ModelDefaultMaterial();

// Builds the template of a glTF file into the dormant scene `templates`; null after a report.
std::shared_ptr<Prefab> LoadGltfPrefab(const std::filesystem::path& file, std::string_view resourcePath,
                                       Scene& templates, DataReport& report);
// The file's renderable meshes combined into one; null after a report.
MeshPtr LoadGltfMesh(const std::filesystem::path& file, std::string_view resourcePath, DataReport& report);

// Registers the ".gltf" and ".glb" loaders for Prefab and Mesh with the asset store.
void RegisterGltfLoaders();

}  // namespace engine
