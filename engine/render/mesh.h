// Mesh: triangles over vertices with normals, texture coordinates and colours, plus bounds.
// Meshes are shared assets; a renderer draws one through its MeshFilter. Every change bumps
// version() so a backend knows to upload it again.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// An axis-aligned box by centre and half size.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  // Grows the box to contain `p`.
  void Encapsulate(const Vec3& p);
  void Encapsulate(const Bounds& b);
  bool Contains(const Vec3& p) const;
  // The world box of this local box under `m` (exact for the box's corners).
  Bounds Transformed(const Mat4& m) const;
};

class Mesh : public Asset {
 public:
  static constexpr const char* kTypeName = "Mesh";
  const char* TypeName() const override { return kTypeName; }

  Mesh();
  ~Mesh() override;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  // --- building ---
  // Empties every array and the bounds.
  void Clear();
  void SetVertices(std::vector<Vec3> positions);
  void SetNormals(std::vector<Vec3> normals);
  void SetUVs(std::vector<Vec2> uvs);
  void SetColors(std::vector<Color> colors);
  // Gives every vertex the same colour (the arrays keep their length).
  void SetAllColors(const Color& color);
  // Triangle list, three indices per triangle. Returns false (and logs) when the count is not a
  // multiple of three or an index is out of range; the mesh is left unchanged then.
  bool SetTriangles(std::vector<uint32_t> indices);
  // Face normals averaged per vertex (shared vertices smooth, split vertices stay flat).
  void RecalculateNormals();
  void RecalculateBounds();

  const std::vector<Vec3>& vertices() const { return positions_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uvs() const { return uvs_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<uint32_t>& triangles() const { return indices_; }
  int vertexCount() const { return int(positions_.size()); }
  int triangleCount() const { return int(indices_.size() / 3); }
  const Bounds& bounds() const { return bounds_; }

  // A deep copy (new identity, same data).
  std::shared_ptr<Mesh> Clone() const;

  // Unique per mesh for the process; backends key their GPU copies on it.
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  // Ids of meshes destroyed since the last call (backends free their GPU copies).
  static std::vector<uint64_t> TakeDestroyedIds();

 private:
  void Touch() { ++version_; }

  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uvs_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  Bounds bounds_;
  uint64_t id_;
  uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

// One part of a combined mesh: its mesh and the matrix that places it in the result.
struct CombineInstance {
  const Mesh* mesh = nullptr;
  Mat4 transform{1};
};

// A new mesh holding every part transformed into one space (normals follow the matrices).
// Missing arrays are filled with defaults (normal up, uv 0, colour white). Parts that are null
// are skipped with a warning.
MeshPtr CombineMeshes(std::span<const CombineInstance> parts);

}  // namespace engine
