#include "src/meshes/outliner_tool.h"

#include "engine/core/log.h"

#include <cmath>
#include <utility>

namespace trickshot {

using engine::Vec2;
using engine::Vec3;

namespace {

// Below this a sum of two unit directions is a straight line, and a half-angle sine a reversal.
constexpr float kStraight = 1e-4f;

Vec2 SafeNormalize(const Vec2& v) {
  const float length = glm::length(v);
  return length > 1e-9f ? v / length : Vec2(0.0f);
}

// The signed angle from `from` to `to` in degrees, positive counter-clockwise; 0 with a zero vector.
float SignedAngle(const Vec2& from, const Vec2& to) {
  return std::atan2(from.x * to.y - from.y * to.x, glm::dot(from, to)) * engine::math::kRad2Deg;
}

// The left normal of a walk along `forward`.
Vec2 Left(const Vec2& forward) { return {-forward.y, forward.x}; }

// The mitred band's offset at a corner: on the right-hand side of the walk, reaching thickness / 2
// from both edges. `backward` points from the next point to this one, `forward` from the previous
// one to this one (either may be zero at a repeated point). A straight corner, where the two
// directions cancel, gets the plain side offset instead of a pinch to nothing.
Vec2 MitreOffset(const Vec2& backward, const Vec2& forward, float h) {
  const Vec2 a = backward, b = forward;
  const Vec2 sum = a + b;
  const float sinHalf = std::sin(SignedAngle(a, b) * 0.5f * engine::math::kDeg2Rad);
  if (glm::length(sum) < kStraight || std::fabs(sinHalf) < kStraight) {
    const Vec2 along = glm::length(a) > 0 ? a : -forward;  // either points backwards along the walk
    return Left(along) * h;
  }
  return SafeNormalize(sum) * (h / sinHalf);
}

// Fills the mesh. A band folds over itself where its inner side is narrower than the band (the
// inside of a sharp corner); every triangle is turned to face -z so the folds still cover the band
// when back faces are culled.
void Finish(engine::Mesh& mesh, std::vector<Vec3> verts, std::vector<Vec2> uvs, std::vector<uint32_t> tris) {
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    const Vec3 &a = verts[tris[i]], &b = verts[tris[i + 1]], &c = verts[tris[i + 2]];
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0) std::swap(tris[i + 1], tris[i + 2]);
  }
  mesh.Clear();
  const size_t count = verts.size();
  mesh.SetVertices(std::move(verts));
  mesh.SetNormals(std::vector<Vec3>(count, Vec3(0, 0, -1)));
  if (!uvs.empty()) mesh.SetUVs(std::move(uvs));
  mesh.SetTriangles(std::move(tris));
  mesh.RecalculateBounds();
}

}  // namespace

int OutlinerTool::LoopIdx(int i, int count) {
  if (count <= 0) return i;
  while (i < 0) i += count;
  while (i >= count) i -= count;
  return i;
}

engine::MeshPtr OutlinerTool::GetOutlineMesh(std::span<const Vec2> shape, float thickness, engine::MeshPtr mesh,
                                             bool addUvs, bool closeEnd) {
  if (!mesh) mesh = std::make_shared<engine::Mesh>();
  GetOutlineMesh(shape, thickness, *mesh, addUvs, closeEnd);
  return mesh;
}

void OutlinerTool::GetOutlineMesh(std::span<const Vec2> s, float thickness, engine::Mesh& mesh, bool addUvs,
                                  bool closeEnd) {
  const int n = int(s.size());
  if (n < 2) {
    mesh.Clear();
    return;
  }
  const float h = thickness / 2;
  float perimeter = 0;
  std::vector<float> along(size_t(n), 0.0f);  // the distance from point 0 to each point
  for (int i = 0; i < n; ++i) {
    if (i > 0) along[size_t(i)] = perimeter;
    perimeter += glm::length(s[size_t(LoopIdx(i + 1, n))] - s[size_t(i)]);
  }
  const float repeats = std::trunc(perimeter);

  std::vector<Vec3> verts(size_t(2 * n + 2));
  std::vector<Vec2> uvs(addUvs ? size_t(2 * n + 2) : 0);
  for (int i = 0; i < n; ++i) {
    Vec2 o;
    if (!closeEnd && i == 0) {
      o = Left(SafeNormalize(s[0] - s[1])) * h;
    } else if (!closeEnd && i == n - 1) {
      o = Left(SafeNormalize(s[size_t(n - 2)] - s[size_t(n - 1)])) * h;
    } else {
      const Vec2 p = s[size_t(i)];
      o = MitreOffset(SafeNormalize(p - s[size_t(LoopIdx(i + 1, n))]), SafeNormalize(p - s[size_t(LoopIdx(i - 1, n))]),
                      h);
    }
    const Vec2 right = s[size_t(i)] + o, left = s[size_t(i)] - o;
    verts[size_t(2 * i)] = {right.x, right.y, 0};
    verts[size_t(2 * i + 1)] = {left.x, left.y, 0};
    if (addUvs) {
      const float u = perimeter > 0 ? along[size_t(i)] / perimeter * repeats : 0.0f;
      uvs[size_t(2 * i)] = {u, 1};
      uvs[size_t(2 * i + 1)] = {u, 0};
    }
  }
  verts[size_t(2 * n)] = verts[0];
  verts[size_t(2 * n + 1)] = verts[1];
  if (addUvs) {
    uvs[size_t(2 * n)] = {repeats, 1};
    uvs[size_t(2 * n + 1)] = {repeats, 0};
  }
  const int quads = closeEnd ? n : n - 1;
  std::vector<uint32_t> tris;
  tris.reserve(size_t(6 * quads));
  for (int i = 0; i < quads; ++i) {
    const uint32_t k = uint32_t(2 * i);
    tris.insert(tris.end(), {k, k + 1, k + 2, k + 2, k + 1, k + 3});
  }
  Finish(mesh, std::move(verts), std::move(uvs), std::move(tris));
}

engine::MeshPtr OutlinerTool::GetOutlineMesh(std::span<const Vec2> shape, float thickness, engine::MeshPtr mesh,
                                             const engine::Color& color, bool addUvs, bool closeEnd) {
  if (!mesh) mesh = std::make_shared<engine::Mesh>();
  GetOutlineMesh(shape, thickness, *mesh, color, addUvs, closeEnd);
  return mesh;
}

void OutlinerTool::GetOutlineMesh(std::span<const Vec2> shape, float thickness, engine::Mesh& mesh,
                                  const engine::Color& color, bool /*addUvs*/, bool closeEnd) {
  GetOutlineMesh(shape, thickness, mesh, closeEnd, true);
  mesh.SetAllColors(color);
}

void OutlinerTool::NewOulineMeshAlgo(std::span<const Vec2> s, float thickness, engine::Mesh& mesh,
                                     const engine::Color& color) {
  const int n = int(s.size());
  std::vector<Vec3> verts;
  std::vector<uint32_t> tris;
  const float h = thickness / 2;
  for (int i = 0; n >= 2 && i < n; ++i) {
    const Vec2 p = s[size_t(i)];
    const Vec2 a = SafeNormalize(p - s[size_t(LoopIdx(i - 1, n))]);  // along the incoming edge
    const Vec2 b = SafeNormalize(p - s[size_t(LoopIdx(i + 1, n))]);  // back along the outgoing edge
    const float sinHalf = std::sin(SignedAngle(a, b) * 0.5f * engine::math::kDeg2Rad);
    const bool last = i == n - 1;
    // The mitre h / sin(angle / 2) is longer than the full width exactly when |sin| < 1/2.
    if (std::fabs(sinHalf) < 0.5f) {
      const Vec2 m = SafeNormalize(a + b);
      const float side = sinHalf < 0.0f ? -1.0f : 1.0f;
      const Vec2 in = Left(a) * h, tip = m * (side * thickness), out = Vec2(b.y, -b.x) * h;
      AddQuad(p + in, p - in, verts, tris, false);
      AddQuad(p + tip, p - tip, verts, tris, false);
      AddQuad(p + out, p - out, verts, tris, last);
    } else if (glm::length(a + b) < kStraight) {
      const Vec2 o = Vec2(b.y, -b.x) * h;  // a straight point: square to the line
      AddQuad(p + o, p - o, verts, tris, last);
    } else {
      const Vec2 o = SafeNormalize(a + b) * (h / sinHalf);
      AddQuad(p + o, p - o, verts, tris, last);
    }
  }
  Finish(mesh, std::move(verts), {}, std::move(tris));
  mesh.SetAllColors(color);
}

void OutlinerTool::AddQuad(const Vec2& p1, const Vec2& p2, std::vector<Vec3>& verts, std::vector<uint32_t>& tris,
                           bool isLast) {
  const uint32_t k = uint32_t(verts.size());
  verts.push_back({p1.x, p1.y, 0});
  verts.push_back({p2.x, p2.y, 0});
  if (isLast)
    tris.insert(tris.end(), {k, 0, k + 1, k + 1, 0, 1});
  else
    tris.insert(tris.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
}

void OutlinerTool::GetSplitOutlineMesh(std::span<const Vec2> s, float thickness, engine::Mesh& mesh,
                                       const engine::Color& color, float unitsPrLoop) {
  const int n = int(s.size());
  std::vector<Vec3> verts;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> tris;
  if (!(unitsPrLoop > 0.0f)) {
    engine::Log::Warning("OutlinerTool: {} units per texture loop is not positive; using 1", unitsPrLoop);
    unitsPrLoop = 1;
  }
  for (int i = 0; n >= 2 && i < n; ++i) {
    const Vec2 from = s[size_t(i)], to = s[size_t(LoopIdx(i + 1, n))];
    const Vec2 e = to - from;
    const float repeats = std::max(1.0f, std::trunc(glm::length(e) / unitsPrLoop));
    const Vec2 c = SafeNormalize(Left(e)) * (thickness / 2);
    const uint32_t k = uint32_t(verts.size());
    for (const Vec2& v : {from + c, from - c, to + c, to - c}) verts.push_back({v.x, v.y, 0});
    uvs.insert(uvs.end(), {Vec2(0, 1), Vec2(0, 0), Vec2(repeats, 1), Vec2(repeats, 0)});
    tris.insert(tris.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
  }
  Finish(mesh, std::move(verts), std::move(uvs), std::move(tris));
  mesh.SetAllColors(color);
}

}  // namespace trickshot
