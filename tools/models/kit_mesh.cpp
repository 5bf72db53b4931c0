/*
 * Builds low-poly meshes by adding flat polygons to a set of parallel arrays. The box, prism and
 * lathe shapes work out corners and a rough outward direction, then hand both to Face, which fixes
 * the winding, gives the polygon one normal and cuts it into triangles; cylinders and spheres are
 * lathe profiles. Append instead copies finished vertices through a matrix. Positions, normals and
 * colours must stay equally long, since an index selects the same slot in all three.
 */
#include "tools/models/kit_mesh.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trickshot::models {

using engine::Mat3;

namespace {
constexpr float kPi = 3.14159265358979f;

// Summing the cross products of neighbouring corners gives a vector along the normal whose length
// is twice the area: 2 for a unit square. It uses all corners, so three in a line at the start do
// no harm.
Vec3 NewellNormal(const std::vector<Vec3>& p) {
  Vec3 n(0);
  for (size_t i = 0; i < p.size(); ++i) n += glm::cross(p[i], p[(i + 1) % p.size()]);
  return n;
}
}  // namespace

void KitMesh::Face(std::vector<Vec3> corners, const Color& color, const Vec3& outward) {
  if (corners.size() < 3) return;
  Vec3 n = NewellNormal(corners);
  const float length = glm::length(n);
  // Collapsed polygons leave here before any vertex is added, so the arrays stay in step.
  if (length < 1e-9f) return;  // degenerate: nothing to draw
  n /= length;
  // Only the sign of the dot product counts, so `outward` may be rough and of any length above
  // zero. Winding and normal flip together.
  if (glm::dot(n, outward) < 0) {
    std::reverse(corners.begin(), corners.end());
    n = -n;
  }
  const uint32_t base = uint32_t(positions.size());
  for (const Vec3& c : corners) {
    positions.push_back(c);
    normals.push_back(n);
    colors.push_back(color);
  }
  // A fan from the first corner: a quad becomes (0, 1, 2) and (0, 2, 3). This covers the polygon
  // correctly only when it is convex.
  for (uint32_t i = 1; i + 1 < corners.size(); ++i) {
    indices.push_back(base);
    indices.push_back(base + i);
    indices.push_back(base + i + 1);
  }
}

void KitMesh::Box(const Vec3& lo, const Vec3& hi, const Color& color, float bevel) {
  BoxTopColor(lo, hi, color, color, bevel);
}

void KitMesh::BoxTopColor(const Vec3& lo, const Vec3& hi, const Color& side, const Color& top, float bevel) {
  const Vec3 c = (lo + hi) * 0.5f;
  const Vec3 h = (hi - lo) * 0.5f;
  // The limit leaves each flat face at least 55% of its width: a box 0.2 thick gets a bevel of at
  // most 0.045, whatever is asked for.
  const float b = std::min({bevel, h.x * 0.45f, h.y * 0.45f, h.z * 0.45f});
  // The corner point of corner `s` that lies on the face of axis `axis`.
  auto corner = [&](const Vec3& s, int axis) {
    Vec3 p;
    // Each box corner becomes three points, one per adjoining face: full size along the face's own
    // axis and pulled in by the bevel along the other two.
    for (int k = 0; k < 3; ++k) p[k] = c[k] + s[k] * (k == axis ? h[k] : h[k] - b);
    return p;
  };
  // A 45 degree chamfer has y = 0.707, just above the limit, so the upper edge strips take the top
  // colour too.
  auto colorFor = [&](const Vec3& outward) { return outward.y > 0.7f ? top : side; };
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float sign : {-1.0f, 1.0f}) {
      std::vector<Vec3> face;
      const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        Vec3 s;
        s[axis] = sign;
        s[u] = us[k];
        s[v] = vs[k];
        face.push_back(corner(s, axis));
      }
      Vec3 out(0);
      out[axis] = sign;
      Face(face, colorFor(out), out);
    }
  }
  // A sharp box is complete with its six faces; the strips and corner triangles below would have
  // no area.
  if (b <= 0) return;
  for (int a1 = 0; a1 < 3; ++a1) {
    for (int a2 = a1 + 1; a2 < 3; ++a2) {
      // The axis the edge runs along: the three axis numbers add up to 3, so axes 0 and 2 leave 1.
      const int other = 3 - a1 - a2;
      for (float s1 : {-1.0f, 1.0f}) {
        for (float s2 : {-1.0f, 1.0f}) {
          Vec3 sm, sp;
          sm[a1] = sp[a1] = s1;
          sm[a2] = sp[a2] = s2;
          sm[other] = -1;
          sp[other] = 1;
          Vec3 out(0);
          out[a1] = s1;
          out[a2] = s2;
          Face({corner(sm, a1), corner(sp, a1), corner(sp, a2), corner(sm, a2)}, colorFor(glm::normalize(out)), out);
        }
      }
    }
  }
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const Vec3 s(sx, sy, sz);
        Face({corner(s, 0), corner(s, 1), corner(s, 2)}, side, s);
      }
}

void KitMesh::Prism(const std::vector<Vec2>& outline, float z0, float z1, const Color& color, float bevel,
                    const Color* capColor) {
  const size_t n = outline.size();
  if (n < 3) return;
  // Twice the signed area of the outline; its sign tells which way round the points run, so both
  // orders work.
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2& a = outline[i];
    const Vec2& b = outline[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  const float turn = area > 0 ? 1.0f : -1.0f;  // counter-clockwise outlines have outward normals on the right
  auto edgeNormal = [&](size_t i) {
    // Neighbouring outline points must differ, because an edge of no length has no direction to
    // normalise.
    const Vec2 d = glm::normalize(outline[(i + 1) % n] - outline[i]);
    return Vec2(d.y, -d.x) * turn;
  };
  // The bevel is limited by the depth alone, so the outline itself must be wide enough for the
  // inset.
  const float b = std::min(bevel, (z1 - z0) * 0.45f);
  std::vector<Vec2> inset(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 n1 = edgeNormal((i + n - 1) % n), n2 = edgeNormal(i);
    // Moves the corner so that both its edges shift inwards by b: a square's corner (1, -1) with b
    // = 0.03 goes to (0.97, -0.97). The 0.2 floor keeps very sharp corners from shooting far
    // inwards.
    inset[i] = outline[i] - b * (n1 + n2) / std::max(1.0f + glm::dot(n1, n2), 0.2f);
  }
  const Color cap = capColor ? *capColor : color;
  std::vector<Vec3> front, back;
  for (size_t i = 0; i < n; ++i) {
    front.push_back({inset[i].x, inset[i].y, z0});
    back.push_back({inset[i].x, inset[i].y, z1});
  }
  Face(front, cap, {0, 0, -1});
  Face(back, cap, {0, 0, 1});
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const Vec2 en = edgeNormal(i);
    const Vec3 out(en.x, en.y, 0);
    const Vec2 &a = outline[i], &c = outline[j];
    Face({{a.x, a.y, z0 + b}, {c.x, c.y, z0 + b}, {c.x, c.y, z1 - b}, {a.x, a.y, z1 - b}}, color, out);
    if (b > 0) {
      Face({{inset[i].x, inset[i].y, z0}, {inset[j].x, inset[j].y, z0}, {c.x, c.y, z0 + b}, {a.x, a.y, z0 + b}}, color,
           out - Vec3(0, 0, 1));
      Face({{inset[i].x, inset[i].y, z1}, {inset[j].x, inset[j].y, z1}, {c.x, c.y, z1 - b}, {a.x, a.y, z1 - b}}, color,
           out + Vec3(0, 0, 1));
    }
  }
}

void KitMesh::Lathe(const std::vector<Vec2>& profile, int segments, const BandColor& color, const Vec3& base,
                    float startAngleDegrees) {
  if (profile.size() < 2 || segments < 3) return;
  const float start = startAngleDegrees * kPi / 180.0f;
  auto at = [&](const Vec2& p, int i) {
    const float angle = start + 2 * kPi * float(i) / float(segments);
    return base + Vec3(p.x * std::cos(angle), p.y, p.x * std::sin(angle));
  };
  for (size_t j = 0; j + 1 < profile.size(); ++j) {
    const Vec2 p0 = profile[j], p1 = profile[j + 1];
    const float dr = p1.x - p0.x, dy = p1.y - p0.y;
    if (std::abs(dr) < 1e-7f && std::abs(dy) < 1e-7f) continue;
    for (int i = 0; i < segments; ++i) {
      const float mid = start + 2 * kPi * (float(i) + 0.5f) / float(segments);
      const Vec3 radial(std::cos(mid), 0, std::sin(mid));
      // The profile direction (dr, dy) turned by a quarter gives the outward side. A rising
      // profile faces away from the axis and one moving inwards faces up, so the order of the
      // points decides what is outside.
      const Vec3 out = radial * dy + Vec3(0, -dr, 0);
      std::vector<Vec3> quad;
      quad.push_back(at(p0, i));
      // A profile point on the axis is one shared point, so the quad shrinks to a triangle there.
      if (p0.x > 1e-7f) quad.push_back(at(p0, i + 1));
      quad.push_back(at(p1, i + 1));
      if (p1.x > 1e-7f) quad.push_back(at(p1, i));
      Face(quad, color(int(j), i), out);
    }
  }
  // Ends off the axis are closed with flat discs. They ask for their colour as band -1 and band
  // size - 1, outside the range of the side bands, so a colour callback must cope with both.
  if (profile.front().x > 1e-7f) {
    std::vector<Vec3> cap;
    for (int i = 0; i < segments; ++i) cap.push_back(at(profile.front(), i));
    Face(cap, color(-1, 0), {0, -1, 0});
  }
  if (profile.back().x > 1e-7f) {
    std::vector<Vec3> cap;
    for (int i = 0; i < segments; ++i) cap.push_back(at(profile.back(), i));
    Face(cap, color(int(profile.size()) - 1, 0), {0, 1, 0});
  }
}

void KitMesh::Cylinder(const Vec3& base, float radius, float height, int segments, const Color& color, float bevel) {
  const float b = std::min({bevel, radius * 0.45f, height * 0.45f});
  std::vector<Vec2> profile;
  if (b > 0) profile = {{radius - b, 0}, {radius, b}, {radius, height - b}, {radius - b, height}};
  else profile = {{radius, 0}, {radius, height}};
  Lathe(profile, segments, [color](int, int) { return color; }, base);
}

void KitMesh::Sphere(const Vec3& center, float radius, int segments, int rings, const Color& color) {
  std::vector<Vec2> profile;
  for (int k = 0; k <= rings; ++k) {
    const float a = -kPi / 2 + kPi * float(k) / float(rings);
    profile.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  // The cosine may leave a tiny radius at the poles; exact zeros make Lathe build triangles there
  // and no end discs.
  profile.front().x = 0;
  profile.back().x = 0;
  Lathe(profile, segments, [color](int, int) { return color; }, center);
}

void KitMesh::Append(const KitMesh& other, const Mat4& m) {
  // The inverse transpose keeps normals perpendicular under uneven scaling. The matrix must be
  // invertible, and `other` must be a different mesh, as the loop reads its size while this one
  // grows.
  const Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(m)));
  const bool mirrored = glm::determinant(Mat3(m)) < 0;
  const uint32_t base = uint32_t(positions.size());
  for (size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(Vec3(m * glm::vec4(other.positions[i], 1)));
    normals.push_back(glm::normalize(normalMatrix * other.normals[i]));
    colors.push_back(other.colors[i]);
  }
  for (size_t t = 0; t + 2 < other.indices.size(); t += 3) {
    indices.push_back(base + other.indices[t]);
    // A mirroring matrix reverses the winding, so two corners are swapped to keep front faces
    // outside.
    indices.push_back(base + other.indices[t + (mirrored ? 2 : 1)]);
    indices.push_back(base + other.indices[t + (mirrored ? 1 : 2)]);
  }
}

void KitMesh::Translate(const Vec3& delta) {
  for (Vec3& p : positions) p += delta;
}

void KitMesh::Paint(const Color& color) { std::fill(colors.begin(), colors.end(), color); }

void KitMesh::Bounds(Vec3& lo, Vec3& hi) const {
  lo = Vec3(0);
  hi = Vec3(0);
  if (positions.empty()) return;
  lo = hi = positions.front();
  for (const Vec3& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

// The middle of the bounding box, not the average of the vertices; an empty mesh gives the origin.
Vec3 KitMesh::Center() const {
  Vec3 lo, hi;
  Bounds(lo, hi);
  return (lo + hi) * 0.5f;
}

Mat4 Place(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
  // Applied from right to left: scale, then turn about the origin, then move.
  return glm::translate(Mat4(1), position) * glm::mat4_cast(engine::math::Euler(eulerDegrees)) * glm::scale(Mat4(1), scale);
}

Color Shade(const Color& c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

Color Hex(const char* rgb) {
  Color c;
  if (!Color::FromHex(rgb, c)) std::abort();  // palettes are fixed in the source
  return c;
}

}  // namespace trickshot::models
