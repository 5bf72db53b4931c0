// The records the mesh library makes from source models: which meshes a prop shows, which give
// its colliders, and where each sits.
#pragma once

#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/render/mesh.h"
#include "src/meshes/object_type.h"

#include <memory>
#include <string>
#include <vector>

namespace trickshot {

// Meshes with the local position of the node each came from, in the same order.
struct MeshPosition {
  std::vector<engine::MeshPtr> meshes;
  std::vector<engine::Vec3> localPositions;
};

// The record of one source model.
struct MeshData {
  virtual ~MeshData() = default;
  std::string name;
  MeshPosition meshes;          // visible meshes: nodes named "...Mesh..." without "Collider"
  MeshPosition colliderMeshes;  // nodes named "...Collider..."
  // For every mesh node with a parent, in node order, the parent's local position.
  std::vector<engine::Vec3> localPositions;
};
using MeshDataPtr = std::shared_ptr<MeshData>;

// The record of a debris model: one record per piece.
struct MeshDataDebris : MeshData {
  std::vector<MeshDataPtr> childs;
};
using MeshDataDebrisPtr = std::shared_ptr<MeshDataDebris>;

// The records of one prop kind; `meshNames` is authored, `meshData` derived (entries may be null).
struct MeshDataList {
  ObjectType meshType = ObjectType::StaticObject;
  std::vector<MeshDataPtr> meshData;
  std::vector<std::string> meshNames;
  void Reflect(engine::FieldVisitor& v) {
    v.Field("meshType", meshType);
    v.Field("meshNames", meshNames);
  }
};

// The source models of one prop kind (entries may be null).
struct MeshObjectList {
  ObjectType meshType = ObjectType::StaticObject;
  std::vector<engine::Handle<engine::SceneObject>> meshData;
  std::vector<std::string> meshNames;
};

}  // namespace trickshot
