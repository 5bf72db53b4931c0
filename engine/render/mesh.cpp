/*
 * Keeps triangle meshes as CPU-side arrays with a bounding box, and merges several meshes into
 * one. A successful setter takes over its array and raises the version, while a process-wide
 * counter gives every mesh its own id, so a backend can tell from the two whether its copy is
 * current. Destructors queue their ids in a shared list under a mutex until TakeDestroyedIds
 * drains it. Vertices must be set before triangles or a uniform colour, which are checked or sized
 * against the positions held at that moment.
 */
#include "engine/render/mesh.h"

#include "engine/core/log.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {
std::atomic<uint64_t> gNextMeshId{1};
std::mutex gDestroyedMutex;
// Ids of destroyed objects, for the backend to free. Never destroyed itself: assets held by
// statics are released at exit, after this file's statics would be gone.
std::vector<uint64_t>& DestroyedIds() {
  static auto* ids = new std::vector<uint64_t>;
  return *ids;
}
}  // namespace

void Bounds::Encapsulate(const Vec3& p) {
  // Centre and half size both change, so the box is rebuilt from its corners: on one axis, -1..1
  // grown to reach 3 becomes centre 1, half size 2. A default Bounds is a point at the origin,
  // which stays inside when it grows.
  Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
  *this = FromMinMax(lo, hi);
}

void Bounds::Encapsulate(const Bounds& b) {
  Vec3 lo = glm::min(min(), b.min()), hi = glm::max(max(), b.max());
  *this = FromMinMax(lo, hi);
}

bool Bounds::Contains(const Vec3& p) const {
  return glm::all(glm::lessThanEqual(glm::abs(p - center), extents));
}

Bounds Bounds::Transformed(const Mat4& m) const {
  // Centre moves with the matrix; extents grow by the absolute linear part.
  Vec3 c = Vec3(m * Vec4(center, 1));
  // The 3x3 part drops the translation, which must not widen the box. A quarter turn about Y takes
  // extents (1, 2, 3) to (3, 2, 1); without the absolute values, negative entries would shrink
  // them.
  Mat3 a(m);
  Vec3 e{0};
  for (int col = 0; col < 3; ++col) e += glm::abs(a[col]) * extents[col];
  return {c, e};
}

Mesh::Mesh() : id_(gNextMeshId++) {}

Mesh::~Mesh() {
  std::lock_guard lock(gDestroyedMutex);
  DestroyedIds().push_back(id_);
}

std::vector<uint64_t> Mesh::TakeDestroyedIds() {
  std::lock_guard lock(gDestroyedMutex);
  std::vector<uint64_t> out;
  // Swapping leaves the shared list empty, so an id is handed out once.
  out.swap(DestroyedIds());
  return out;
}

void Mesh::Clear() {
  positions_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  indices_.clear();
  bounds_ = {};
  Touch();
}

void Mesh::SetVertices(std::vector<Vec3> positions) {
  positions_ = std::move(positions);
  RecalculateBounds();
  Touch();
}
void Mesh::SetNormals(std::vector<Vec3> normals) {
  normals_ = std::move(normals);
  Touch();
}
void Mesh::SetUVs(std::vector<Vec2> uvs) {
  uvs_ = std::move(uvs);
  Touch();
}
void Mesh::SetColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  Touch();
}
void Mesh::SetAllColors(const Color& color) {
  colors_.assign(positions_.size(), color);
  Touch();
}

bool Mesh::SetTriangles(std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    Log::Warning("Mesh '{}': {} triangle indices is not a multiple of 3; triangles not set", name, indices.size());
    return false;
  }
  // Both checks come before the move, so a rejected list leaves the old triangles and version
  // alone. An empty list passes and removes the triangles.
  for (uint32_t i : indices) {
    if (i >= positions_.size()) {
      Log::Warning("Mesh '{}': triangle index {} is out of range ({} vertices); triangles not set", name, i,
                   positions_.size());
      return false;
    }
  }
  indices_ = std::move(indices);
  Touch();
  return true;
}

void Mesh::RecalculateNormals() {
  normals_.assign(positions_.size(), Vec3(0));
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    const uint32_t a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
    // Front faces wind clockwise seen from outside in our left-handed world; for them
    // (b - a) x (c - a) points outwards.
    Vec3 n = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    // The cross product is not normalised: its length is twice the triangle's area, so larger
    // faces weigh more in a shared vertex's normal.
    normals_[a] += n;
    normals_[b] += n;
    normals_[c] += n;
  }
  for (auto& n : normals_) n = math::SafeNormalize(n);
  Touch();
}

void Mesh::RecalculateBounds() {
  if (positions_.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 lo = positions_[0], hi = positions_[0];
  for (const Vec3& p : positions_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

std::shared_ptr<Mesh> Mesh::Clone() const {
  // The constructor supplies a fresh id and version 1; neither is copied.
  auto m = std::make_shared<Mesh>();
  m->name = name;
  m->positions_ = positions_;
  m->normals_ = normals_;
  m->uvs_ = uvs_;
  m->colors_ = colors_;
  m->indices_ = indices_;
  m->bounds_ = bounds_;
  return m;
}

MeshPtr CombineMeshes(std::span<const CombineInstance> parts) {
  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> uv;
  std::vector<Color> col;
  std::vector<uint32_t> idx;
  for (size_t p = 0; p < parts.size(); ++p) {
    const Mesh* m = parts[p].mesh;
    if (!m) {
      Log::Warning("CombineMeshes: part {} has no mesh; skipped", p);
      continue;
    }
    const Mat4& xf = parts[p].transform;
    // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
    // normal (1, 1, 0) becomes (0.5, 1, 0) before normalising.
    const Mat3 nxf = glm::transpose(glm::inverse(Mat3(xf)));
    // A mirroring matrix flips the winding; swap two indices to keep faces outward.
    const bool mirrored = glm::determinant(Mat3(xf)) < 0;
    // A part's indices count from its own first vertex, so they shift by what is already
    // collected: after a 24-vertex part, index 0 becomes 24.
    const uint32_t base = uint32_t(pos.size());
    const size_t n = m->vertices().size();
    for (size_t i = 0; i < n; ++i) {
      pos.push_back(Vec3(xf * Vec4(m->vertices()[i], 1)));
      nrm.push_back(i < m->normals().size() ? math::SafeNormalize(nxf * m->normals()[i]) : Vec3(0, 1, 0));
      uv.push_back(i < m->uvs().size() ? m->uvs()[i] : Vec2(0));
      col.push_back(i < m->colors().size() ? m->colors()[i] : Color::White());
    }
    const auto& tri = m->triangles();
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
      idx.push_back(base + tri[t]);
      idx.push_back(base + (mirrored ? tri[t + 2] : tri[t + 1]));
      idx.push_back(base + (mirrored ? tri[t + 1] : tri[t + 2]));
    }
  }
  auto out = std::make_shared<Mesh>();
  out->name = "Combined";
  out->SetVertices(std::move(pos));
  out->SetNormals(std::move(nrm));
  out->SetUVs(std::move(uv));
  out->SetColors(std::move(col));
  out->SetTriangles(std::move(idx));
  return out;
}

}  // namespace engine
