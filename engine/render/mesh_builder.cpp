/*
 * Generates simple solids and flat shapes as faceted meshes. Each shape function works out corner
 * points and a rough outward direction, and hands them to a FlatBuilder, which fixes the winding,
 * computes the face normal and appends three fresh vertices per triangle. Capsule and Sphere first
 * describe their outline as a profile that Revolve sweeps around the Y axis. Build then moves the
 * collected arrays into a mesh, so a builder serves for one mesh.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace engine::meshes {

namespace {

// Collects flat triangles; each gets its own three vertices and its face normal.
struct FlatBuilder {
  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;
  Color color;

  // Adds a triangle whose front faces `outward` (the winding is fixed up to match).
  void Triangle(Vec3 a, Vec3 b, Vec3 c, const Vec3& outward, Vec2 ua = {0, 0}, Vec2 ub = {0, 1}, Vec2 uc = {1, 1}) {
    Vec3 n = glm::cross(b - a, c - a);
    // Callers may list corners in either order, since a normal pointing against `outward` swaps b
    // and c. Their texture coordinates swap too, so each stays with its corner.
    if (glm::dot(n, outward) < 0) {
      std::swap(b, c);
      std::swap(ub, uc);
      n = -n;
    }
    // The length of n is twice the area, so this drops triangles with an area below about 5e-7.
    // Normalising a zero vector would otherwise divide by zero.
    if (glm::dot(n, n) < 1e-12f) return;  // degenerate (a pole)
    n = glm::normalize(n);
    const uint32_t base = uint32_t(pos.size());
    pos.insert(pos.end(), {a, b, c});
    nrm.insert(nrm.end(), {n, n, n});
    uv.insert(uv.end(), {ua, ub, uc});
    idx.insert(idx.end(), {base, base + 1, base + 2});
  }
  // A quad a-b-c-d (in order around its edge) facing `outward`.
  void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward) {
    // The two triangles share the diagonal a-c, and the coordinates run a (0,0), b (0,1), c (1,1),
    // d (1,0) across the whole quad.
    Triangle(a, b, c, outward, {0, 0}, {0, 1}, {1, 1});
    Triangle(a, c, d, outward, {0, 0}, {1, 1}, {1, 0});
  }
  MeshPtr Build(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(pos));
    m->SetNormals(std::move(nrm));
    m->SetUVs(std::move(uv));
    // The colour fill and the index check both use the vertex count, so SetVertices has to run
    // first.
    m->SetAllColors(color);
    m->SetTriangles(std::move(idx));
    return m;
  }
};

// Angle 0 points along +Z and a quarter turn along +X.
Vec3 Ring(float radius, float y, float angle) { return {radius * std::sin(angle), y, radius * std::cos(angle)}; }

}  // namespace

MeshPtr Box(const Vec3& size, const Color& color) {
  FlatBuilder b{.color = color};
  const Vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 n(0);
      n[axis] = float(sign);
      // The other two axes span the face: for axis 1 (Y), u is 2 (Z) and v is 0 (X).
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      auto corner = [&](float su, float sv) {
        Vec3 p(0);
        p[axis] = sign * h[axis];
        p[u] = su * h[u];
        p[v] = sv * h[v];
        return p;
      };
      b.Quad(corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1), n);
    }
  }
  return b.Build("Box");
}

MeshPtr Plane(const Vec2& size, const Color& color) {
  FlatBuilder b{.color = color};
  const float x = size.x * 0.5f, z = size.y * 0.5f;
  b.Quad({-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, {0, 1, 0});
  return b.Build("Plane");
}

MeshPtr Quad(const Color& color) {
  FlatBuilder b{.color = color};
  b.Quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
  return b.Build("Quad");
}

MeshPtr Cylinder(float radius, float height, int segments, const Color& color) {
  segments = std::max(segments, 3);
  FlatBuilder b{.color = color};
  const float h = height * 0.5f;
  const float step = 2.0f * float(M_PI) / float(segments);
  for (int i = 0; i < segments; ++i) {
    const float a0 = i * step, a1 = (i + 1) * step, mid = (i + 0.5f) * step;
    // The side is flat, so its outward direction is taken at its middle angle: with 4 segments the
    // first side spans 0 to 90 degrees and faces 45.
    const Vec3 out = Ring(1, 0, mid);
    b.Quad(Ring(radius, -h, a0), Ring(radius, h, a0), Ring(radius, h, a1), Ring(radius, -h, a1), out);
    b.Triangle({0, h, 0}, Ring(radius, h, a0), Ring(radius, h, a1), {0, 1, 0});
    b.Triangle({0, -h, 0}, Ring(radius, -h, a0), Ring(radius, -h, a1), {0, -1, 0});
  }
  return b.Build("Cylinder");
}

namespace {

// A surface of revolution from a profile of (radius, y) points, top to bottom. Faces point away
// from the nearest point of the core segment (0, coreLo..coreHi, 0).
void Revolve(FlatBuilder& b, const std::vector<Vec2>& profile, int segments, float coreLo, float coreHi) {
  const float step = 2.0f * float(M_PI) / float(segments);
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    const Vec2 p0 = profile[r], p1 = profile[r + 1];
    for (int i = 0; i < segments; ++i) {
      const float a0 = i * step, a1 = (i + 1) * step;
      const Vec3 q0 = Ring(p0.x, p0.y, a0), q1 = Ring(p0.x, p0.y, a1);
      const Vec3 q2 = Ring(p1.x, p1.y, a1), q3 = Ring(p1.x, p1.y, a0);
      const Vec3 centre = (q0 + q1 + q2 + q3) * 0.25f;
      // Clamping to the core makes the straight side of a capsule face horizontally and its caps
      // face away from their own centres. A sphere passes 0 and 0, so its faces point away from
      // the origin.
      const Vec3 core(0, std::clamp(centre.y, coreLo, coreHi), 0);
      const Vec3 out = centre - core;
      // On a pole the two points of that ring coincide, so one of the band's two triangles has no
      // area and is left out.
      if (p0.x > 0) b.Triangle(q0, q1, q2, out);
      if (p1.x > 0) b.Triangle(q0, q2, q3, out);
    }
  }
}

}  // namespace

MeshPtr Capsule(float radius, float height, int segments, int rings, const Color& color) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  FlatBuilder b{.color = color};
  // Half the length of the straight part: radius 0.5 and height 2 give 0.5, so the poles sit at y
  // = 1 and -1. A height below twice the radius gives 0, and the result is a sphere of that
  // radius.
  const float straight = std::max(0.0f, height * 0.5f - radius);
  std::vector<Vec2> profile;
  for (int i = 0; i <= rings; ++i) {  // top cap, pole to equator
    const float t = float(M_PI) * 0.5f * float(i) / float(rings);
    profile.push_back({radius * std::sin(t), straight + radius * std::cos(t)});
  }
  // The equator appears in both caps; the band between its two copies forms the straight side, and
  // collapses into skipped triangles when `straight` is 0.
  for (int i = 0; i <= rings; ++i) {  // bottom cap, equator to pole
    const float t = float(M_PI) * 0.5f * float(i) / float(rings);
    profile.push_back({radius * std::cos(t), -straight - radius * std::sin(t)});
  }
  Revolve(b, profile, segments, -straight, straight);
  return b.Build("Capsule");
}

MeshPtr Sphere(float radius, int segments, int rings, const Color& color) {
  segments = std::max(segments, 3);
  // With a single ring the profile would hold just the two poles and no surface.
  rings = std::max(rings, 2);
  FlatBuilder b{.color = color};
  std::vector<Vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    const float t = float(M_PI) * float(i) / float(rings);
    profile.push_back({radius * std::sin(t), radius * std::cos(t)});
  }
  Revolve(b, profile, segments, 0, 0);
  return b.Build("Sphere");
}

}  // namespace engine::meshes
