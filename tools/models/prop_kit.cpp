/*
 * Builds the game's props as small node trees and returns them as one list, each with the name of
 * its folder. One function per category appends to that list, and BuildPropKit calls them in a
 * fixed order. A typical prop has a detailed visible mesh plus one or more much simpler collider
 * meshes, and some carry a second visible mesh for the part coloured separately. Destructibles and
 * attractors yield two models each, whole and broken, made from the same parts so that one can
 * replace the other. The name tables at the end repeat the names by hand and must be kept in step
 * with the builders.
 */
#include "tools/models/prop_kit.h"

#include <cmath>
#include <cstdio>

namespace trickshot::models {

namespace {

constexpr float kPi = 3.14159265358979f;

// Vertex colours under the one tinted prop material: near white takes the tint, greys shade it.
const Color kWhite = Hex("#F4F4F4");
// Pure white, a little brighter than kWhite, so top faces stand out from the sides under the same
// tint.
const Color kLight = Hex("#FFFFFF");
const Color kMid = Hex("#C9C9C9");
const Color kDark = Hex("#6B6B6B");
const Color kInk = Hex("#2E2E33");
const Color kWood = Hex("#E8D2B0");
const Color kWoodDark = Hex("#B48C5C");
const Color kLeaf = Hex("#5FAE5A");
const Color kLeafDark = Hex("#3F8A47");
const Color kTerracotta = Hex("#C8734E");
const Color kGlow = Hex("#FFF2B0");
const Color kFuse = Hex("#D8B98A");
const Color kSpark = Hex("#FFD24A");
const Color kGlass = Hex("#DDF3FF");
const Color kIce = Hex("#E4F6FF");

Color Uniform(const Color& c) { return c; }

// A deterministic value in [-1, 1] for a position (for irregular shapes without cracks).
float Noise(const Vec3& p) {
  // Rounding to thousandths makes copies of one corner in neighbouring faces hash alike despite
  // small float differences, so they move together.
  const int x = int(std::lround(p.x * 1000)), y = int(std::lround(p.y * 1000)), z = int(std::lround(p.z * 1000));
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The remainder runs from 0 to 20000, which maps to -1 up to 1 in steps of 0.0001.
  return float(h % 20001u) / 10000.0f - 1.0f;
}

// Splits every face into triangles with their own normals (after vertices were moved off-plane).
KitMesh Facet(const KitMesh& in) {
  KitMesh out;
  out.name = in.name;
  for (size_t t = 0; t + 2 < in.indices.size(); t += 3) {
    const Vec3 a = in.positions[in.indices[t]], b = in.positions[in.indices[t + 1]], c = in.positions[in.indices[t + 2]];
    const Vec3 n = glm::cross(b - a, c - a);
    // Triangles that collapsed are dropped here, before their normal is used as a direction.
    if (glm::length(n) < 1e-9f) continue;
    // The triangle's own normal serves as the outward direction, so Face keeps the winding it came
    // with. The colour is read from the first corner, which is enough because colours are the same
    // across a face.
    out.Face({a, b, c}, in.colors[in.indices[t]], n);
  }
  return out;
}

// Pads to two digits, so Piece 3 becomes "Piece03" and names sort in order up to 99. The buffer
// holds 31 characters; a longer prefix would be cut off.
std::string Numbered(const char* prefix, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%02d", prefix, n);
  return buffer;
}

// Outline helpers for prisms extruded along y: the prism is built in XY and turned so +z is up.
KitMesh UprightPrism(const std::vector<Vec2>& outlineXZ, float y0, float y1, const Color& color, float bevel = 0) {
  // Building in XY with z as height, then turning -90 degrees about x maps (x, y, z) to (x, z, -y).
  std::vector<Vec2> outline;
  // z is negated here because the turn negates it again: the point (0.5, -0.5) is built at y = 0.5
  // and ends at z = -0.5. Without it the shape would come out mirrored.
  for (const Vec2& p : outlineXZ) outline.push_back({p.x, -p.y});
  KitMesh m;
  // The bevel lies on the bottom and top rims once the prism is upright; the vertical edges stay
  // sharp.
  m.Prism(outline, y0, y1, color, bevel);
  KitMesh out;
  out.Append(m, Place(Vec3(0), Vec3(-90, 0, 0)));
  return out;
}

// An empty node at the origin without rotation (the quaternion's w comes first); the visible mesh
// and the colliders become its children.
ModelNode Root(const std::string& name) { return ModelNode{name, Vec3(0), Quat(1, 0, 0, 0), nullptr, {}}; }

// Index 0 gives "Collider" and index 1 gives "Collider2", so a prop with several boxes needs a
// different index for each. The mesh name stays "Collider" for boxes, while the two helpers below
// use other mesh names for other shapes.
void AddBoxCollider(ModelNode& root, const Vec3& lo, const Vec3& hi, int index = 0) {
  root.AddMesh(index == 0 ? "Collider" : "Collider" + std::to_string(index + 1), "Collider", BoxMesh(lo, hi, kWhite));
}
// Here the number goes on the mesh name as well as on the node. The mesh passed in must be convex;
// a hollow or bent shape has to be split over several calls.
void AddMeshCollider(ModelNode& root, KitMesh convex, int index = 0) {
  const std::string suffix = index == 0 ? "" : std::to_string(index + 1);
  root.AddMesh("Collider" + suffix, "MeshCollider" + suffix, std::move(convex));
}
// The sphere mesh is coarse, 8 segments by 4 rings, and its bounds still give the centre and
// radius.
void AddSphereCollider(ModelNode& root, const Vec3& center, float radius) {
  KitMesh s;
  s.Sphere(center, radius, 8, 4, kWhite);
  root.AddMesh("Collider", "sphereCollider", std::move(s));
}

// A wall of `width` x `height` x `depth` with a plinth, a cap and panel seams every two units.
KitMesh WallMesh(float width, float height, float depth, const Color& body = kWhite) {
  KitMesh m;
  const float hd = depth / 2;
  // One panel for about every two units: a wall 8 wide gets 4 panels of 2, and one 1.6 wide rounds
  // to a single panel of 1.6.
  const int panels = std::max(1, int(std::lround(width / 2)));
  const float pw = width / float(panels);
  for (int i = 0; i < panels; ++i) {
    const float x0 = -width / 2 + pw * float(i);
    // Each panel gives up 0.01 at either side, which leaves seams 0.02 wide, and sits 0.02 behind
    // the plinth and cap. The plinth and cap take 0.24 of the height, so a wall must be taller
    // than that.
    m.Box({x0 + 0.01f, 0.14f, -hd + 0.02f}, {x0 + pw - 0.01f, height - 0.1f, hd - 0.02f}, i % 2 ? Shade(body, 0.97f) : body,
          0.03f);
  }
  m.Box({-width / 2, 0, -hd}, {width / 2, 0.14f, hd}, kMid, 0.02f);
  m.BoxTopColor({-width / 2, height - 0.1f, -hd}, {width / 2, height, hd}, kWhite, kLight, 0.03f);
  return m;
}

void Static(std::vector<PropModel>& out) {
  // The collider is one plain box of the wall's full outer size, so seams and the recessed panels
  // do not affect what hits it.
  auto wall = [&](const char* name, float w, float h) {
    ModelNode r = Root(name);
    r.AddMesh("Mesh", std::string(name) + "Body", WallMesh(w, h, 0.4f));
    AddBoxCollider(r, {-w / 2, 0, -0.2f}, {w / 2, h, 0.2f});
    out.push_back({"Static", r});
  };
  wall("Wall2", 2, 2);
  wall("Wall4", 4, 2);
  wall("Wall8", 8, 2);
  wall("WallTall4", 4, 4);
  wall("WallLow2", 2, 0.6f);
  wall("Wall6", 6, 2);
  {
    // Waist-high cover: it stops a shot fired from the floor (the bullet plane is 1 up) but not one
    // fired from a balcony, and a grenade clears it easily.
    ModelNode r = Root("CoverLow2");
    KitMesh m;
    m.Box({-1, 0, -0.3f}, {1, 0.12f, 0.3f}, kMid, 0.02f);
    // Four slabs at a pitch of 0.5, each 0.46 wide, leave gaps of 0.04. They stand between a base
    // up to 0.12 and a cap from 1.18 to 1.3.
    for (int i = 0; i < 4; ++i) {
      const float x0 = -1 + 0.5f * float(i);
      m.Box({x0 + 0.02f, 0.12f, -0.27f}, {x0 + 0.48f, 1.18f, 0.27f}, i % 2 ? Shade(kWhite, 0.95f) : kWhite, 0.04f);
    }
    m.BoxTopColor({-1, 1.18f, -0.3f}, {1, 1.3f, 0.3f}, kMid, kLight, 0.03f);
    r.AddMesh("Mesh", "CoverLow2Body", m);
    AddBoxCollider(r, {-1, 0, -0.3f}, {1, 1.3f, 0.3f});
    out.push_back({"Static", r});
  }
  {
    // The core of a ring arena: a wide block with a darker band at the bullet plane.
    ModelNode r = Root("BlockWide4");
    KitMesh m;
    // The layers meet at 0.14, 0.8 and 1.2. The base and the middle band reach 2 while the layers
    // between stop at 1.98, so the band from 0.8 to 1.2, centred on the bullet plane, stands out
    // by 0.02.
    m.Box({-2, 0, -2}, {2, 0.14f, 2}, kMid, 0.03f);
    m.Box({-1.98f, 0.14f, -1.98f}, {1.98f, 0.8f, 1.98f}, kWhite, 0.03f);
    m.Box({-2, 0.8f, -2}, {2, 1.2f, 2}, Shade(kWhite, 0.9f), 0.03f);
    m.BoxTopColor({-1.98f, 1.2f, -1.98f}, {1.98f, 2, 1.98f}, kWhite, kLight, 0.05f);
    r.AddMesh("Mesh", "BlockWide4Body", m);
    AddBoxCollider(r, {-2, 0, -2}, {2, 2, 2});
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Pillar");
    KitMesh m;
    // The shaft is 0.05 narrower on each side than the base and cap; the collider takes the wider
    // size over the full height of 3.
    m.Box({-0.45f, 0.15f, -0.45f}, {0.45f, 2.85f, 0.45f}, kWhite, 0.05f);
    m.Box({-0.5f, 0, -0.5f}, {0.5f, 0.15f, 0.5f}, kMid, 0.03f);
    m.BoxTopColor({-0.5f, 2.85f, -0.5f}, {0.5f, 3, 0.5f}, kWhite, kLight, 0.03f);
    r.AddMesh("Mesh", "PillarBody", m);
    AddBoxCollider(r, {-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f});
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("PillarRound");
    KitMesh m;
    // Band 2 is the long shaft between heights 0.2 and 2.8, shaded in alternate segments. The
    // flared ends and both end discs, bands -1 and 5, fall through to the darker colour.
    m.Lathe({{0.5f, 0}, {0.5f, 0.12f}, {0.42f, 0.2f}, {0.42f, 2.8f}, {0.5f, 2.88f}, {0.5f, 3}},
            16, [](int band, int seg) { return band == 2 ? (seg % 2 ? kWhite : Shade(kWhite, 0.95f)) : kMid; });
    r.AddMesh("Mesh", "PillarRoundBody", m);
    KitMesh c;
    // A plain cylinder of the widest radius, so the collider stands 0.08 clear of the narrower
    // shaft.
    c.Cylinder(Vec3(0), 0.5f, 3, 12, kWhite);
    AddMeshCollider(r, c);
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Corner");
    KitMesh m;
    KitMesh a = WallMesh(2, 2, 0.4f), b = WallMesh(1.6f, 2, 0.4f);
    // The first arm fills z from 0.6 to 1. The second is 1.6 long, turned by 90 degrees and
    // centred at z = -0.2, so it covers z from -1 to 0.6 and the arms meet without overlapping.
    // The two box colliders below use the same limits.
    m.Append(a, Place({0, 0, 0.8f}));
    m.Append(b, Place({-0.8f, 0, -0.2f}, {0, 90, 0}));
    r.AddMesh("Mesh", "CornerBody", m);
    AddBoxCollider(r, {-1, 0, 0.6f}, {1, 2, 1});
    AddBoxCollider(r, {-1, 0, -1}, {-0.6f, 2, 0.6f}, 1);
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Deflector");
    // A right triangle whose long side faces +x and +z. The collider is built from the same
    // outline, because a box would lose the slanted face.
    const std::vector<Vec2> tri = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}};
    KitMesh m = UprightPrism(tri, 0.12f, 1.92f, kWhite, 0.03f);
    m.Append(UprightPrism(tri, 0, 0.12f, kMid));
    m.Append(UprightPrism(tri, 1.92f, 2, kLight));
    r.AddMesh("Mesh", "DeflectorBody", m);
    AddMeshCollider(r, UprightPrism(tri, 0, 2, kWhite));
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Absorber");
    KitMesh m;
    m.Box({-1, 0, -0.05f}, {1, 2, 0.3f}, kDark, 0.03f);
    // Two columns of three pads, each 0.94 by 0.6, on the -z side, sunk 0.03 into the backing so
    // no gap shows. The bevel of 0.1 is cut to 0.063 by Box, since the pads are just 0.28 thick.
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j)
        m.Box({-0.97f + i * 0.98f, 0.05f + j * 0.65f, -0.3f}, {-0.03f + i * 0.98f, 0.65f + j * 0.65f, -0.02f}, kWhite, 0.1f);
    r.AddMesh("Mesh", "AbsorberBody", m);
    AddBoxCollider(r, {-1, 0, -0.3f}, {1, 2, 0.3f});
    out.push_back({"Static", r});
  }
  for (float size : {1.0f, 2.0f}) {
    const std::string name = size == 1 ? "Block1" : "Block2";
    ModelNode r = Root(name);
    KitMesh m;
    // The bevel grows with the block, 0.06 for the small one and 0.12 for the large one, so both
    // have the same proportions.
    m.BoxTopColor({-size / 2, 0, -size / 2}, {size / 2, size, size / 2}, kWhite, kLight, 0.06f * size);
    r.AddMesh("Mesh", name + "Body", m);
    AddBoxCollider(r, {-size / 2, 0, -size / 2}, {size / 2, size, size / 2});
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Ledge");
    KitMesh m;
    m.Box({-2, 0, -1}, {2, 0.85f, 1}, kWhite, 0.04f);
    m.BoxTopColor({-2, 0.85f, -1}, {2, 1, 1}, kMid, kLight, 0.04f);
    r.AddMesh("Mesh", "LedgeBody", m);
    AddBoxCollider(r, {-2, 0, -1}, {2, 1, 1});
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Plant");
    KitMesh m;
    // Bands 0 and 1 are the pot's wall; from band 2 on come the rim, its flat top and the closing
    // disc, all a shade darker.
    m.Lathe({{0.22f, 0}, {0.3f, 0.45f}, {0.34f, 0.5f}, {0.34f, 0.58f}, {0.28f, 0.58f}},
            10, [](int band, int) { return band >= 2 ? Shade(kTerracotta, 0.85f) : kTerracotta; });
    // Seven leaves 51.4 degrees apart go almost exactly once round. Their tilt cycles through 25,
    // 33 and 41 degrees, so the plant does not look like a regular star.
    for (int i = 0; i < 7; ++i) {
      KitMesh leaf;
      leaf.Prism({{0, 0}, {0.12f, 0.35f}, {0, 0.9f}, {-0.12f, 0.35f}}, -0.02f, 0.02f, i % 2 ? kLeaf : kLeafDark);
      m.Append(leaf, Place({0, 0.5f, 0}, {-25.0f - 8.0f * float(i % 3), float(i) * 51.4f, 0}));
    }
    r.AddMesh("Mesh", "PlantBody", m);
    AddBoxCollider(r, {-0.35f, 0, -0.35f}, {0.35f, 1.4f, 0.35f});
    out.push_back({"Static", r});
  }
  {
    ModelNode r = Root("Lamp");
    KitMesh m;
    m.Cylinder(Vec3(0), 0.3f, 0.06f, 12, kDark, 0.02f);
    m.Cylinder({0, 0.06f, 0}, 0.04f, 1.5f, 6, kDark);
    m.Sphere({0, 1.55f, 0}, 0.1f, 8, 4, kGlow);
    m.Lathe({{0.36f, 1.35f}, {0.2f, 1.8f}}, 12, [](int, int seg) { return seg % 2 ? kWhite : Shade(kWhite, 0.93f); });
    r.AddMesh("Mesh", "LampBody", m);
    // The box is as wide as the lower edge of the shade, radius 0.36, and so much wider than the
    // pole below it.
    AddBoxCollider(r, {-0.36f, 0, -0.36f}, {0.36f, 1.8f, 0.36f});
    out.push_back({"Static", r});
  }
}

void Floors(std::vector<PropModel>& out) {
  auto floor = [&](const char* name, float w, float d, float height, float top) {
    ModelNode r = Root(name);
    KitMesh m;
    const float bottom = top - height;
    // The slab stops 0.04 below the walking surface and the tiles reach 0.07 down, so they sink
    // 0.03 into it. The slab shows through as the darker joints.
    m.Box({-w / 2, bottom, -d / 2}, {w / 2, top - 0.04f, d / 2}, kMid, 0.04f);
    // Tiles of about two units: a floor of 12 by 26 gets 6 by 13. Each tile is trimmed by 0.03 all
    // round, which makes joints 0.06 wide.
    const int nx = std::max(1, int(std::lround(w / 2))), nz = std::max(1, int(std::lround(d / 2)));
    const float tw = w / float(nx), td = d / float(nz);
    for (int i = 0; i < nx; ++i)
      for (int k = 0; k < nz; ++k) {
        const float x0 = -w / 2 + tw * float(i), z0 = -d / 2 + td * float(k);
        const Color tile = (i + k) % 2 ? kWhite : Shade(kWhite, 0.93f);
        m.BoxTopColor({x0 + 0.03f, top - 0.07f, z0 + 0.03f}, {x0 + tw - 0.03f, top, z0 + td - 0.03f}, tile, tile);
      }
    r.AddMesh("Mesh", std::string(name) + "Body", m);
    // One box up to the tile tops, so characters and objects do not catch on the joints.
    AddBoxCollider(r, {-w / 2, bottom, -d / 2}, {w / 2, top, d / 2});
    out.push_back({"Floor", r});
  };
  // With a top of 0 the slab hangs below the origin and the walking surface is at height 0. The
  // raised floors further down pass equal height and top, so they stand on that surface instead.
  floor("Floor12x26", 12, 26, 0.5f, 0);
  floor("Floor16x32", 16, 32, 0.5f, 0);
  floor("FloorTile2", 2, 2, 0.5f, 0);
  floor("FloorStrip2x10", 2, 10, 0.5f, 0);
  floor("FloorRaised4x4", 4, 4, 1, 1);
  // Raised floors for arenas of several heights: a stage half a unit up (a shot from the floor
  // flies over its edge and meets whoever stands on it) and a balcony 1.2 up (a player on it fires
  // 2.2 up, over walls 2 high).
  floor("FloorStage4x6", 4, 6, 0.5f, 0.5f);
  floor("FloorBalcony4x4", 4, 4, 1.2f, 1.2f);
  // Stairs up to those two heights, two wide, climbing towards +z from the origin at the bottom
  // of the first riser; one box collider per step, so characters walk them as floor.
  auto steps = [&](const char* name, int count, float rise, float tread) {
    ModelNode r = Root(name);
    KitMesh m;
    for (int i = 0; i < count; ++i) {
      const float z0 = tread * float(i), top = rise * float(i + 1);
      const Color treadColor = i % 2 ? kWhite : Shade(kWhite, 0.93f);
      // Each step is a solid block from the ground to its own tread, not a thin board, so there is
      // no open space under the stairs. The tread plate covers the last 0.05.
      m.Box({-1, 0, z0}, {1, top - 0.05f, z0 + tread}, kMid, 0.02f);
      m.BoxTopColor({-0.98f, top - 0.05f, z0 + 0.02f}, {0.98f, top, z0 + tread - 0.02f}, treadColor, treadColor);
    }
    r.AddMesh("Mesh", std::string(name) + "Body", m);
    // The index gives the boxes different names, "Collider", "Collider2" and so on, from the
    // lowest step upwards.
    for (int i = 0; i < count; ++i)
      AddBoxCollider(r, {-1, 0, tread * float(i)}, {1, rise * float(i + 1), tread * float(i + 1)}, i);
    out.push_back({"Floor", r});
  };
  // Two rises of 0.25 reach the stage at 0.5 and four of 0.3 reach the balcony at 1.2. Change a
  // rise or a count together with the floor it leads to.
  steps("FloorStepsLow2", 2, 0.25f, 0.6f);
  steps("FloorStepsHigh2", 4, 0.3f, 0.5f);
  {
    // A ramp two wide rising 0.5 over 2 towards +z: characters walk up it to a stage.
    ModelNode r = Root("FloorRamp2");
    // A closed wedge of five faces, convex, so the same function makes both the visible body and
    // the collider.
    auto wedge = [](const Color& slope, const Color& sides) {
      const Vec3 a{-1, 0, 0}, b{1, 0, 0}, c{-1, 0.5f, 2}, d{1, 0.5f, 2}, e{-1, 0, 2}, f{1, 0, 2};
      KitMesh w;
      // The slope runs along (0, 0.5, 2), and (0, 2, -0.5) is at right angles to it: 0.5 * 2 - 2 *
      // 0.5 = 0.
      w.Face({a, b, d, c}, slope, {0, 2, -0.5f});
      w.Face({e, f, d, c}, sides, {0, 0, 1});
      w.Face({a, b, f, e}, sides, {0, -1, 0});
      w.Face({a, e, c}, sides, {-1, 0, 0});
      w.Face({b, f, d}, sides, {1, 0, 0});
      return w;
    };
    KitMesh m = wedge(kWhite, kMid);
    for (int i = 0; i < 4; ++i) {
      // Grip stripes across the slope, a hair above it.
      const float z0 = 0.1f + 0.5f * float(i), z1 = z0 + 0.2f;
      // The stripes follow the slope with y = z / 4, so z = 0.1 gives 0.025. Lifting them by 0.01
      // stops them flickering against the surface they would otherwise share. They are left out of
      // the collider.
      const Vec3 lift{0, 0.01f, 0};
      m.Face({Vec3{-0.95f, z0 / 4, z0} + lift, Vec3{0.95f, z0 / 4, z0} + lift, Vec3{0.95f, z1 / 4, z1} + lift,
              Vec3{-0.95f, z1 / 4, z1} + lift},
             kMid, {0, 2, -0.5f});
    }
    r.AddMesh("Mesh", "FloorRamp2Body", m);
    AddMeshCollider(r, wedge(kWhite, kWhite));
    out.push_back({"Floor", r});
  }
}

void Moveables(std::vector<PropModel>& out) {
  // The two visible parts are separate nodes, Mesh and MeshColor, so that the coloured part can be
  // treated apart from the grey body. The collider limits are given by hand and should enclose
  // both.
  auto add = [&](const char* name, KitMesh body, KitMesh color, const Vec3& lo, const Vec3& hi) {
    ModelNode r = Root(name);
    r.AddMesh("Mesh", std::string(name) + "Body", std::move(body));
    r.AddMesh("MeshColor", std::string(name) + "Color", std::move(color));
    AddBoxCollider(r, lo, hi);
    out.push_back({"Moveable", r});
  };
  {
    KitMesh stripe;
    // The stripe lies round the bullet plane, from 0.85 to 1.15, and is 0.01 thicker than the wall
    // on either side so that it shows on both faces.
    stripe.Box({-2, 0.85f, -0.21f}, {2, 1.15f, 0.21f}, kWhite, 0.02f);
    add("SlideWall4", WallMesh(4, 2, 0.4f, kMid), stripe, {-2, 0, -0.2f}, {2, 2, 0.2f});
  }
  {
    KitMesh body, trim;
    body.Box({-0.9f, 0, -0.12f}, {0.9f, 2.4f, 0.12f}, kMid, 0.04f);
    // Two posts and a lintel frame the panel on three sides, and the small box in the middle is a
    // handle. All are thicker than the panel, so they stand out in front and behind.
    trim.Box({-1, 0, -0.15f}, {-0.9f, 2.5f, 0.15f}, kWhite, 0.02f);
    trim.Box({0.9f, 0, -0.15f}, {1, 2.5f, 0.15f}, kWhite, 0.02f);
    trim.Box({-1, 2.4f, -0.15f}, {1, 2.5f, 0.15f}, kWhite, 0.02f);
    trim.Box({-0.1f, 1.0f, -0.16f}, {0.1f, 1.3f, 0.16f}, kWhite, 0.02f);
    add("SlideDoor2", body, trim, {-1, 0, -0.15f}, {1, 2.5f, 0.15f});
  }
  auto slab = [&](const char* name, float w, float d) {
    KitMesh body, trim;
    // The deck is drawn in by 0.12 and the four rim strips fill that border. Two strips run the
    // full width and the other two stop short of them, so none overlap at the corners. The rim
    // ends at 0.28, just below the deck at 0.3.
    body.BoxTopColor({-w / 2 + 0.12f, 0, -d / 2 + 0.12f}, {w / 2 - 0.12f, 0.3f, d / 2 - 0.12f}, kMid, kLight, 0.03f);
    trim.Box({-w / 2, 0, -d / 2}, {w / 2, 0.28f, -d / 2 + 0.12f}, kWhite, 0.03f);
    trim.Box({-w / 2, 0, d / 2 - 0.12f}, {w / 2, 0.28f, d / 2}, kWhite, 0.03f);
    trim.Box({-w / 2, 0, -d / 2 + 0.12f}, {-w / 2 + 0.12f, 0.28f, d / 2 - 0.12f}, kWhite, 0.03f);
    trim.Box({w / 2 - 0.12f, 0, -d / 2 + 0.12f}, {w / 2, 0.28f, d / 2 - 0.12f}, kWhite, 0.03f);
    add(name, body, trim, {-w / 2, 0, -d / 2}, {w / 2, 0.3f, d / 2});
  };
  slab("Platform3", 3, 3);
  slab("Elevator2", 2, 2);
  {
    KitMesh body, caps;
    // Centred on the origin in height as well, unlike the standing props, so that turning the node
    // spins the bar about its middle.
    body.Box({-2.8f, -0.22f, -0.22f}, {2.8f, 0.22f, 0.22f}, kMid, 0.04f);
    body.Cylinder({0, -0.25f, 0}, 0.3f, 0.5f, 10, kDark, 0.03f);
    caps.Box({-3, -0.25f, -0.25f}, {-2.8f, 0.25f, 0.25f}, kWhite, 0.04f);
    caps.Box({2.8f, -0.25f, -0.25f}, {3, 0.25f, 0.25f}, kWhite, 0.04f);
    add("SpinBar6", body, caps, {-3, -0.25f, -0.25f}, {3, 0.25f, 0.25f});
  }
  {
    KitMesh body, hinge;
    // The origin is at the hinge edge and the gate extends along +x, so a turn about y swings it
    // open instead of spinning it about its centre.
    body.Box({0.15f, 0.05f, -0.12f}, {2, 1.95f, 0.12f}, kMid, 0.03f);
    for (int i = 0; i < 4; ++i) body.Box({0.35f + i * 0.42f, 0.2f, -0.14f}, {0.45f + i * 0.42f, 1.8f, 0.14f}, kDark, 0.01f);
    hinge.Cylinder({0.08f, 0, 0}, 0.08f, 2, 8, kWhite);
    hinge.Box({0.1f, 1.7f, -0.15f}, {0.6f, 1.85f, 0.15f}, kWhite, 0.02f);
    hinge.Box({0.1f, 0.15f, -0.15f}, {0.6f, 0.3f, 0.15f}, kWhite, 0.02f);
    add("Gate2", body, hinge, {0, 0, -0.15f}, {2, 2, 0.15f});
  }
  {
    KitMesh body, stripes;
    body.BoxTopColor({-1, 0.2f, -1}, {1, 2, 1}, kMid, kLight, 0.08f);
    // Five slanted bars 0.4 apart under the body, laid once along z and once turned by 90 degrees,
    // put stripes on all four sides. They run from -1.01 to 1.01 and so stand 0.01 proud of the
    // body.
    for (int i = 0; i < 5; ++i) {
      KitMesh s;
      s.Prism({{-0.1f, 0}, {0.15f, 0}, {0.45f, 0.2f}, {0.2f, 0.2f}}, -1.01f, 1.01f, kWhite);
      stripes.Append(s, Place({-0.95f + i * 0.4f, 0, 0}));
      stripes.Append(s, Place({0, 0, -0.95f + i * 0.4f}, {0, 90, 0}));
    }
    add("Crusher2", body, stripes, {-1, 0, -1}, {1, 2, 1});
  }
  {
    // The body is built with the same values as Wall4; this thin strip, 0.005 proud of each side,
    // is the visible difference.
    KitMesh seam;
    seam.Box({-0.05f, 0.14f, -0.205f}, {0.05f, 1.9f, 0.205f}, kWhite);
    add("SecretWall4", WallMesh(4, 2, 0.4f), seam, {-2, 0, -0.2f}, {2, 2, 0.2f});
  }
}

void Dynamics(std::vector<PropModel>& out) {
  auto domino = [&](const char* name, float w, float h, float d) {
    ModelNode r = Root(name);
    KitMesh m;
    m.Box({-w / 2, 0, -d / 2}, {w / 2, h, d / 2}, kWhite, 0.06f * w);
    const float pip = w * 0.12f;
    m.Box({-w * 0.35f, h * 0.495f, -d / 2 - 0.01f}, {w * 0.35f, h * 0.505f + 0.01f, -d / 2 + 0.02f}, kInk);
    // Pip positions are fractions, of the width from the centre and of the height from the bottom,
    // so both sizes share them. Three lie below the dividing line and two above it, all on the -z
    // face.
    for (const Vec2& p : {Vec2(0, 0.25f), Vec2(-0.22f, 0.68f), Vec2(0.22f, 0.82f), Vec2(-0.22f, 0.18f), Vec2(0.22f, 0.32f)})
      m.Box({p.x * w - pip / 2, p.y * h - pip / 2, -d / 2 - 0.01f}, {p.x * w + pip / 2, p.y * h + pip / 2, -d / 2 + 0.02f}, kInk);
    r.AddMesh("Mesh", std::string(name) + "Body", m);
    AddBoxCollider(r, {-w / 2, 0, -d / 2}, {w / 2, h, d / 2});
    out.push_back({"Dynamic", r});
  };
  domino("Domino", 1, 2, 0.3f);
  domino("DominoSmall", 0.6f, 1.2f, 0.2f);
  auto crate = [&](const char* name, float s) {
    ModelNode r = Root(name);
    KitMesh m;
    // h is half the crate's side and t the thickness of its edge bars: 0.6 and 0.144 for the large
    // crate.
    const float h = s / 2, t = s * 0.12f;
    m.Box({-h + 0.01f, 0.01f, -h + 0.01f}, {h - 0.01f, s - 0.01f, h - 0.01f}, kWood);
    // Four bars along each axis make the twelve edges. A bar runs the full length along axis a,
    // while the signs pick which side it lies on in the other two.
    for (int a = 0; a < 3; ++a)
      for (float s1 : {-1.0f, 1.0f})
        for (float s2 : {-1.0f, 1.0f}) {
          Vec3 lo, hi;
          const int u = (a + 1) % 3, v = (a + 2) % 3;
          lo[a] = -h;
          hi[a] = h;
          lo[u] = s1 < 0 ? -h : h - t;
          hi[u] = s1 < 0 ? -h + t : h;
          lo[v] = s2 < 0 ? -h : h - t;
          hi[v] = s2 < 0 ? -h + t : h;
          // The bars are worked out round the crate's centre, so both heights are raised by h to
          // stand it on the ground.
          lo.y += h;
          hi.y += h;
          m.Box(lo, hi, kWoodDark, t * 0.25f);
        }
    KitMesh brace;
    brace.Box({-t / 2, -h * 1.2f, -0.02f}, {t / 2, h * 1.2f, 0.02f}, kWoodDark);
    // Diagonal boards on the -z and -x faces. Half a board is 1.2 h long, which at 45 degrees
    // reaches about 0.85 h each way, so its ends stay within the crate's outline.
    m.Append(brace, Place({0, h, -h - 0.005f}, {0, 0, 45}));
    m.Append(brace, Place({-h - 0.005f, h, 0}, {0, 90, 45}));
    r.AddMesh("Mesh", std::string(name) + "Body", m);
    AddBoxCollider(r, {-h, 0, -h}, {h, s, h});
    out.push_back({"Dynamic", r});
  };
  crate("Crate", 1.2f);
  crate("CrateSmall", 0.7f);
  {
    ModelNode r = Root("Barrel");
    KitMesh m;
    // Bands 1 and 5 are the two dark hoops and band 3 is the lighter belly between heights 0.4 and
    // 0.9; the remaining bands and the end discs are white.
    m.Lathe({{0.34f, 0}, {0.37f, 0.08f}, {0.37f, 0.14f}, {0.4f, 0.4f}, {0.4f, 0.9f}, {0.37f, 1.16f}, {0.37f, 1.22f},
             {0.34f, 1.3f}, {0.3f, 1.3f}},
            14, [](int band, int) { return band == 1 || band == 5 ? kDark : (band == 3 ? kLight : kWhite); });
    r.AddMesh("Mesh", "BarrelBody", m);
    KitMesh c;
    c.Cylinder(Vec3(0), 0.4f, 1.3f, 10, kWhite);
    AddMeshCollider(r, c);
    out.push_back({"Dynamic", r});
  }
  {
    ModelNode r = Root("Ball");
    KitMesh m;
    std::vector<Vec2> profile;
    // The same half circle as Sphere makes, raised by the radius so the ball rests on the ground.
    // It is built here because Sphere takes a single colour, and the ball needs a dark belt in
    // bands 3 and 4.
    for (int k = 0; k <= 8; ++k) {
      const float a = -kPi / 2 + kPi * float(k) / 8;
      profile.push_back({0.6f * std::cos(a), 0.6f + 0.6f * std::sin(a)});
    }
    profile.front().x = profile.back().x = 0;
    m.Lathe(profile, 14, [](int band, int seg) { return (band == 3 || band == 4) ? kMid : (seg / 2 % 2 ? kWhite : kLight); });
    r.AddMesh("Mesh", "BallBody", m);
    AddSphereCollider(r, {0, 0.6f, 0}, 0.6f);
    out.push_back({"Dynamic", r});
  }
  {
    ModelNode r = Root("Boulder");
    KitMesh s;
    s.Sphere({0, 0, 0}, 1, 9, 6, kWhite);
    for (size_t i = 0; i < s.positions.size(); ++i) {
      const Vec3 p = s.positions[i];
      // The noise scales the radius by 0.84 to 1.0, so the boulder stays inside its collider
      // sphere of radius 1. It is read from the position before the move, which also lifts the
      // shape onto the ground.
      s.positions[i] = p * (0.92f + 0.08f * Noise(p)) + Vec3(0, 1, 0);
    }
    // After the noise the four corners of a quad no longer lie in one plane, so each triangle
    // needs its own normal. The colours come after this step because they depend on those normals.
    KitMesh m = Facet(s);
    for (size_t i = 0; i < m.colors.size(); ++i) m.colors[i] = m.normals[i].y > 0.5f ? kLight : (m.normals[i].y < -0.3f ? kMid : kWhite);
    r.AddMesh("Mesh", "BoulderBody", m);
    AddSphereCollider(r, {0, 1, 0}, 1);
    out.push_back({"Dynamic", r});
  }
  {
    ModelNode r = Root("Plank3");
    KitMesh m;
    // Three boards 0.2 wide make up the plank's width of 0.6. The two cross strips on top rise
    // 0.015 above the collider.
    for (int i = 0; i < 3; ++i) m.Box({-1.5f, 0, -0.3f + i * 0.2f}, {1.5f, 0.2f, -0.1f + i * 0.2f}, i % 2 ? kWood : Shade(kWood, 0.93f), 0.03f);
    m.Box({-1.3f, 0.2f, -0.3f}, {-1.15f, 0.215f, 0.3f}, kWoodDark);
    m.Box({1.15f, 0.2f, -0.3f}, {1.3f, 0.215f, 0.3f}, kWoodDark);
    r.AddMesh("Mesh", "Plank3Body", m);
    AddBoxCollider(r, {-1.5f, 0, -0.3f}, {1.5f, 0.2f, 0.3f});
    out.push_back({"Dynamic", r});
  }
  {
    ModelNode r = Root("PillarTopple");
    KitMesh m;
    // Three blocks of height 1 stacked to the full 3, with a slightly wider base and cap that set
    // the collider's size.
    for (int i = 0; i < 3; ++i) m.Box({-0.28f, i * 1.0f, -0.28f}, {0.28f, i * 1.0f + 1.0f, 0.28f}, i % 2 ? kWhite : kLight, 0.05f);
    m.Box({-0.3f, 0, -0.3f}, {0.3f, 0.12f, 0.3f}, kMid, 0.02f);
    m.Box({-0.3f, 2.88f, -0.3f}, {0.3f, 3, 0.3f}, kMid, 0.02f);
    r.AddMesh("Mesh", "PillarToppleBody", m);
    AddBoxCollider(r, {-0.3f, 0, -0.3f}, {0.3f, 3, 0.3f});
    out.push_back({"Dynamic", r});
  }
  {
    // Hangs from a rope: the origin is at the top of the hook.
    ModelNode r = Root("Weight");
    KitMesh m;
    KitMesh body;
    // The trapezoid runs from -1 up to -0.25, wider at the bottom. The hook takes up the space
    // above it, and the collider covers both.
    body.Prism({{-0.5f, -1}, {0.5f, -1}, {0.32f, -0.25f}, {-0.32f, -0.25f}}, -0.5f, 0.5f, kDark, 0.04f);
    m.Append(body);
    m.Box({-0.25f, -0.62f, -0.51f}, {0.25f, -0.48f, -0.49f}, kWhite);
    m.Box({-0.06f, -0.25f, -0.06f}, {0.06f, -0.15f, 0.06f}, kMid);
    KitMesh ring;
    ring.Lathe({{0.12f, -0.04f}, {0.16f, 0}, {0.12f, 0.04f}, {0.08f, 0}, {0.12f, -0.04f}}, 10, [](int, int) { return kMid; });
    // Turned by 90 degrees the ring stands upright. Its outer radius is 0.16 and it hangs 0.16
    // down, so its top comes to about the origin.
    m.Append(ring, Place({0, -0.16f, 0}, {90, 0, 0}));
    r.AddMesh("Mesh", "WeightBody", m);
    AddBoxCollider(r, {-0.5f, -1, -0.5f}, {0.5f, 0, 0.5f});
    out.push_back({"Dynamic", r});
  }
}

void Bombs(std::vector<PropModel>& out) {
  {
    ModelNode r = Root("Bomb");
    KitMesh m;
    std::vector<Vec2> profile;
    for (int k = 0; k <= 8; ++k) {
      const float a = -kPi / 2 + kPi * float(k) / 8;
      profile.push_back({0.6f * std::cos(a), 0.6f + 0.6f * std::sin(a)});
    }
    profile.front().x = profile.back().x = 0;
    m.Lathe(profile, 14, [](int band, int) { return band == 4 ? kMid : (band > 5 ? kLight : kWhite); });
    m.Cylinder({0, 1.1f, 0}, 0.17f, 0.12f, 10, kInk, 0.02f);
    KitMesh fuse;
    fuse.Box({-0.03f, 0, -0.03f}, {0.03f, 0.22f, 0.03f}, kFuse);
    // The fuse is 0.22 long and leans by 25 degrees, so its tip ends near (0.09, 1.40). The spark
    // below is placed there by hand and must follow any change of length or angle.
    m.Append(fuse, Place({0, 1.2f, 0}, {0, 0, -25}));
    m.Sphere({0.1f, 1.41f, 0}, 0.06f, 6, 3, kSpark);
    r.AddMesh("Mesh", "BombBody", m);
    AddSphereCollider(r, {0, 0.6f, 0}, 0.6f);
    out.push_back({"Bombs", r});
  }
  {
    ModelNode r = Root("BarrelExplosive");
    KitMesh m;
    // Several points share the radius 0.45 because each pair of points makes a band, and a band
    // can have its own colours. Bands 2 and 5 alternate dark and light round the barrel.
    m.Lathe({{0.42f, 0}, {0.45f, 0.06f}, {0.45f, 0.3f}, {0.45f, 0.45f}, {0.45f, 0.85f}, {0.45f, 1.0f}, {0.45f, 1.24f},
             {0.42f, 1.3f}, {0.36f, 1.3f}},
            16, [](int band, int seg) {
              if (band == 2 || band == 5) return seg % 2 ? kInk : kLight;
              return band == 3 ? kWhite : Shade(kWhite, 0.9f);
            });
    m.Box({-0.16f, 0.58f, -0.47f}, {0.16f, 0.72f, -0.44f}, kLight);
    r.AddMesh("Mesh", "BarrelExplosiveBody", m);
    KitMesh c;
    c.Cylinder(Vec3(0), 0.45f, 1.3f, 10, kWhite);
    AddMeshCollider(r, c);
    out.push_back({"Bombs", r});
  }
  {
    ModelNode r = Root("TNT");
    KitMesh m;
    // Nine sticks of radius 0.155 at a pitch of 0.32 leave gaps of 0.01 and reach 0.475 from the
    // centre. Each has a short fuse on top that ends at 1.28, just inside the collider.
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        m.Cylinder({-0.32f + i * 0.32f, 0, -0.32f + k * 0.32f}, 0.155f, 1.18f, 8, kWhite, 0.02f);
        m.Cylinder({-0.32f + i * 0.32f, 1.18f, -0.32f + k * 0.32f}, 0.015f, 0.1f, 4, kFuse);
      }
    // The straps are solid slabs through the whole bundle; just their outer edge shows, 0.025
    // beyond the sticks.
    for (float y : {0.25f, 0.85f}) m.Box({-0.5f, y, -0.5f}, {0.5f, y + 0.1f, 0.5f}, kInk, 0.01f);
    m.Box({-0.22f, 0.42f, -0.52f}, {0.22f, 0.7f, -0.44f}, kInk, 0.02f);
    m.Box({-0.16f, 0.48f, -0.53f}, {0.16f, 0.64f, -0.52f}, kSpark);
    r.AddMesh("Mesh", "TNTBody", m);
    AddBoxCollider(r, {-0.5f, 0, -0.5f}, {0.5f, 1.3f, 0.5f});
    out.push_back({"Bombs", r});
  }
}

void Spinners(std::vector<PropModel>& out) {
  {
    // Four paddles 1.8 long and 1.2 wide round an axle along x through the origin.
    ModelNode r = Root("PaddleWheel");
    KitMesh m;
    KitMesh axle;
    // Cylinders are built upright, so the axle and hub are centred on y = 0 and then turned by 90
    // degrees about z to lie along x.
    axle.Cylinder({0, -0.8f, 0}, 0.1f, 1.6f, 8, kDark);
    m.Append(axle, Place(Vec3(0), {0, 0, 90}));
    KitMesh hub;
    hub.Cylinder({0, -0.65f, 0}, 0.25f, 1.3f, 8, kMid, 0.04f);
    m.Append(hub, Place(Vec3(0), {0, 0, 90}));
    // The paddles point up, down, forwards and backwards, each from 0.2 to 2.0 from the axle. Each
    // box is also a collider of its own, which keeps the quarters between the paddles open.
    const Vec3 lo[4] = {{-0.6f, 0.2f, -0.05f}, {-0.6f, -2.0f, -0.05f}, {-0.6f, -0.05f, 0.2f}, {-0.6f, -0.05f, -2.0f}};
    const Vec3 hi[4] = {{0.6f, 2.0f, 0.05f}, {0.6f, -0.2f, 0.05f}, {0.6f, 0.05f, 2.0f}, {0.6f, 0.05f, -0.2f}};
    for (int i = 0; i < 4; ++i) {
      m.Box(lo[i], hi[i], i % 2 ? kWhite : kLight, 0.03f);
      AddBoxCollider(r, lo[i], hi[i], i);
    }
    // The loop has already added the colliders, so the finished mesh is inserted in front of them
    // to stay the first child, as in the other props. Its mesh name is then set by hand.
    r.children.insert(r.children.begin(), ModelNode{"Mesh", Vec3(0), Quat(1, 0, 0, 0), std::make_shared<KitMesh>(m), {}});
    r.children.front().mesh->name = "PaddleWheelBody";
    out.push_back({"Spinners", r});
  }
  {
    // A plate hanging from a hinge along x at the origin.
    ModelNode r = Root("Flap");
    KitMesh m;
    // The plate lies wholly below the origin, so a turn about x swings it from the hinge like a
    // pendulum.
    m.Box({-1, -2.5f, -0.1f}, {1, -0.15f, 0.1f}, kWhite, 0.04f);
    m.Box({-0.9f, -2.35f, -0.11f}, {0.9f, -2.2f, 0.11f}, kMid);
    KitMesh hinge;
    hinge.Cylinder({0, -1.05f, 0}, 0.12f, 2.1f, 8, kDark, 0.02f);
    m.Append(hinge, Place(Vec3(0), {0, 0, 90}));
    r.AddMesh("Mesh", "FlapBody", m);
    AddBoxCollider(r, {-1, -2.5f, -0.1f}, {1, 0, 0.1f});
    out.push_back({"Spinners", r});
  }
}

// A destructible's pieces: a name and a mesh around its own centre, placed at `offset`.
struct Piece {
  KitMesh mesh;
  Vec3 offset;
};

// Moves a piece so that the middle of its bounding box is at the origin and returns that middle as
// the offset. The piece then turns about its own centre, and placing it at the offset puts it back
// where it was built.
Piece Centred(KitMesh m) {
  const Vec3 c = m.Center();
  m.Translate(-c);
  return {std::move(m), c};
}

// One destructible: the intact model is the union of its pieces, so the two swap seamlessly.
struct Breakable {
  std::string name;
  std::vector<std::vector<Piece>> groups;  // one group: plain pieces; several: grouped rows
  // Empty when the pieces hang directly under the debris root; otherwise it needs one name per
  // group, in the same order.
  std::vector<std::string> groupNames;
  Vec3 colliderLo, colliderHi;
  // Set for round shapes: the collider is then a cylinder instead of the box.
  bool meshCollider = false;
};

void AddBreakable(std::vector<PropModel>& out, const Breakable& b) {
  ModelNode intact = Root(b.name);
  // Placing each centred piece back at its offset rebuilds the object as first laid out, so the
  // whole model and its debris cannot drift apart.
  KitMesh whole;
  for (const auto& group : b.groups)
    for (const Piece& p : group) whole.Append(p.mesh, Place(p.offset));
  intact.AddMesh("Mesh", b.name + "Body", whole);
  if (b.meshCollider) {
    KitMesh hull;
    // The radius is taken from the upper x limit alone, so the limits must be centred on the axis
    // and equally wide in x and z.
    hull.Cylinder({0, b.colliderLo.y, 0}, b.colliderHi.x, b.colliderHi.y - b.colliderLo.y, 8, kWhite);
    AddMeshCollider(intact, hull);
  } else {
    AddBoxCollider(intact, b.colliderLo, b.colliderHi);
  }
  out.push_back({"Destructibles", intact});

  ModelNode debris = Root(b.name + "Debris");
  // The count runs on across groups, so the second row of three bricks starts at Brick04 and no
  // two pieces share a name.
  int number = 1;
  for (size_t g = 0; g < b.groups.size(); ++g) {
    const bool grouped = !b.groupNames.empty();
    Vec3 groupAt(0);
    if (grouped) {
      Vec3 sum(0);
      for (const Piece& p : b.groups[g]) sum += p.offset;
      // The group sits on the axis at the average height of its pieces: a row of bricks from 0.5
      // to 1 gets y = 0.75.
      groupAt = Vec3(0, sum.y / float(b.groups[g].size()), 0);
    }
    ModelNode* parent = &debris;
    // The pointer leads into the children of the debris root, and adding the next group may move
    // them. It is therefore taken anew for each group and not kept.
    if (grouped) parent = &debris.AddChild(b.groupNames[g], groupAt);
    for (const Piece& p : b.groups[g]) {
      // Taking off the group's position keeps the piece in place, since the two placements add up
      // again. The mesh below uses the number just given out and says Piece even for bricks, as in
      // "WallBrickPiece04".
      ModelNode& piece = parent->AddChild(Numbered(grouped ? "Brick" : "Piece", number++), p.offset - groupAt);
      piece.AddMesh("Mesh", b.name + Numbered("Piece", number - 1), p.mesh);
    }
  }
  out.push_back({"Debris", debris});
}

void Destructibles(std::vector<PropModel>& out) {
  {
    // Ten shards fanning from an off-centre crack point.
    Breakable b{"GlassPane", {{}}, {}, {-1, 0, -0.05f}, {1, 2, 0.05f}};
    const Vec2 crack(0.18f, 1.12f);
    std::vector<Vec2> border;
    const float xs[] = {-1, -0.3f, 0.45f, 1};
    const float ys[] = {0, 0.7f, 1.45f, 2};
    // Ten points round the pane's edge (corners included), counter-clockwise from the bottom left.
    border = {{xs[0], ys[0]}, {xs[1], ys[0]}, {xs[2], ys[0]}, {xs[3], ys[0]}, {xs[3], ys[1]},
              {xs[3], ys[3]}, {xs[2], ys[3]}, {xs[1], ys[3]}, {xs[0], ys[3]}, {xs[0], ys[2]}};
    for (size_t i = 0; i < border.size(); ++i) {
      KitMesh shard;
      const Color tint = i % 2 ? kGlass : Shade(kGlass, 0.94f);
      // Each shard is the triangle from the crack point to two neighbouring border points, and the
      // last one wraps round to the first point. The pane is convex and the crack lies inside it,
      // so the shards fill it without overlap.
      std::vector<Vec2> outline = {crack, border[i], border[(i + 1) % border.size()]};
      // A corner between two border points keeps the shard inside the pane.
      shard.Prism(outline, -0.05f, 0.05f, tint);
      b.groups[0].push_back(Centred(shard));
    }
    AddBreakable(out, b);
  }
  {
    // The {{}} supplies one empty group for the loop to fill, and the empty list after it means no
    // group names, so the pieces go straight under the root.
    Breakable b{"CrateWood", {{}}, {}, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}};
    // Two layers of four boards, each 0.25 by 0.5 by 1, fill the unit cube with eight pieces.
    for (int layer = 0; layer < 2; ++layer)
      for (int i = 0; i < 4; ++i) {
        KitMesh board;
        const float x0 = -0.5f + i * 0.25f;
        board.Box({x0, layer * 0.5f, -0.5f}, {x0 + 0.25f, layer * 0.5f + 0.5f, 0.5f}, (i + layer) % 2 ? kWood : Shade(kWood, 0.9f), 0.025f);
        board.Box({x0 + 0.02f, layer * 0.5f + 0.2f, -0.505f}, {x0 + 0.23f, layer * 0.5f + 0.3f, -0.495f}, kWoodDark);
        b.groups[0].push_back(Centred(board));
      }
    AddBreakable(out, b);
  }
  {
    // Four rows of three bricks, offset row to row; rows are groups of pieces.
    Breakable b{"WallBrick", {}, {"RowA", "RowB", "RowC", "RowD"}, {-1, 0, -0.25f}, {1, 2, 0.25f}};
    for (int row = 0; row < 4; ++row) {
      std::vector<Piece> pieces;
      // Even rows are cut at a third either side of the middle and odd rows at a half, so the
      // upright joints of neighbouring rows do not line up.
      const std::vector<float> cuts = row % 2 ? std::vector<float>{-1, -0.5f, 0.5f, 1} : std::vector<float>{-1, -0.333f, 0.333f, 1};
      for (int i = 0; i < 3; ++i) {
        KitMesh brick;
        brick.Box({cuts[size_t(i)], row * 0.5f, -0.25f}, {cuts[size_t(i) + 1], row * 0.5f + 0.5f, 0.25f},
                  (row + i) % 2 ? kWhite : Shade(kWhite, 0.9f), 0.04f);
        pieces.push_back(Centred(brick));
      }
      b.groups.push_back(pieces);
    }
    AddBreakable(out, b);
  }
  {
    Breakable b{"Vase", {{}}, {}, {-0.3f, 0, -0.3f}, {0.3f, 1.3f, 0.3f}, true};
    const std::vector<Vec2> profile = {{0.16f, 0}, {0.26f, 0.25f}, {0.3f, 0.6f}, {0.22f, 0.95f}, {0.13f, 1.12f}, {0.18f, 1.3f}};
    // The vase is cut into six shards of 60 degrees. With 12 segments each shard covers two of
    // them, so the cuts fall on segment edges; a different segment count should stay a multiple of
    // six.
    for (int s = 0; s < 6; ++s) {
      KitMesh full;
      full.Lathe(profile, 12, [](int band, int) { return band == 2 ? kLight : (band == 3 ? kMid : kWhite); });
      // Keep the faces whose centre lies in this sixth of the circle, closed by two cut walls.
      KitMesh shard;
      const float a0 = float(s) * kPi / 3, a1 = float(s + 1) * kPi / 3;
      for (size_t t = 0; t + 2 < full.indices.size(); t += 3) {
        const Vec3 c = (full.positions[full.indices[t]] + full.positions[full.indices[t + 1]] + full.positions[full.indices[t + 2]]) / 3.0f;
        // atan2 gives angles from -pi to pi; adding a full turn to the negative ones brings them
        // into the range of a0 and a1. The test then includes a0 and leaves out a1, so a triangle
        // on a limit goes to one shard.
        float a = std::atan2(c.z, c.x);
        if (a < 0) a += 2 * kPi;
        if (a >= a0 && a < a1)
          for (int k = 0; k < 3; ++k) {
            // Vertices are copied without sharing, normals and colours included, so the shard
            // keeps the shading of the whole vase and its indices simply count up.
            shard.positions.push_back(full.positions[full.indices[t + size_t(k)]]);
            shard.normals.push_back(full.normals[full.indices[t + size_t(k)]]);
            shard.colors.push_back(full.colors[full.indices[t + size_t(k)]]);
            shard.indices.push_back(uint32_t(shard.positions.size() - 1));
          }
      }
      for (float a : {a0, a1}) {
        std::vector<Vec3> wall;
        for (const Vec2& p : profile) wall.push_back({p.x * std::cos(a), p.y, p.x * std::sin(a)});
        wall.push_back({0, profile.back().y, 0});
        wall.push_back({0, 0, 0});
        // Each cut wall must face out of the shard: towards smaller angles at a0 and towards
        // larger ones at a1. At a0 = 0 that is -z, while the shard lies on the +z side. The
        // comparison is exact because `a` is a copy of a0 or a1.
        const Vec3 away = a == a0 ? Vec3(std::sin(a), 0, -std::cos(a)) : Vec3(-std::sin(a), 0, std::cos(a));
        // The profile is not convex: close the wall as strips from the axis.
        for (size_t j = 0; j + 1 < profile.size(); ++j)
          shard.Face({{0, profile[j].y, 0}, wall[j], wall[j + 1], {0, profile[j + 1].y, 0}}, kMid, away);
      }
      b.groups[0].push_back(Centred(shard));
    }
    AddBreakable(out, b);
  }
  {
    Breakable b{"FenceWood", {{}}, {}, {-1.5f, 0, -0.1f}, {1.5f, 1.5f, 0.1f}};
    // Five pickets, 0.56 wide at a pitch of 0.6, rise to a point at 1.5. The two rails are made as
    // a short strip on each picket, so a picket breaks off together with its own bit of rail.
    for (int i = 0; i < 5; ++i) {
      KitMesh board;
      const float x0 = -1.5f + i * 0.6f, x1 = x0 + 0.6f, xm = (x0 + x1) / 2;
      board.Prism({{x0 + 0.02f, 0}, {x1 - 0.02f, 0}, {x1 - 0.02f, 1.32f}, {xm, 1.5f}, {x0 + 0.02f, 1.32f}}, -0.1f, 0.1f,
                  i % 2 ? kWood : Shade(kWood, 0.92f), 0.02f);
      board.Box({x0 + 0.04f, 0.3f, -0.11f}, {x1 - 0.04f, 0.42f, -0.1f}, kWoodDark);
      board.Box({x0 + 0.04f, 1.0f, -0.11f}, {x1 - 0.04f, 1.12f, -0.1f}, kWoodDark);
      b.groups[0].push_back(Centred(board));
    }
    AddBreakable(out, b);
  }
  {
    // Eight chunks split at an off-centre point, so they read as broken rather than sliced.
    Breakable b{"IceBlock", {{}}, {}, {-0.75f, 0, -0.75f}, {0.75f, 1.5f, 0.75f}};
    const Vec3 split(0.12f, 0.82f, -0.1f);
    // The bits of i choose the side of the split: bit 0 for x, bit 1 for y, bit 2 for z. For i = 5
    // the chunk runs from 0.12 to 0.75 in x, 0 to 0.82 in y and -0.1 to 0.75 in z.
    for (int i = 0; i < 8; ++i) {
      const Vec3 lo(i & 1 ? split.x : -0.75f, i & 2 ? split.y : 0.0f, i & 4 ? split.z : -0.75f);
      const Vec3 hi(i & 1 ? 0.75f : split.x, i & 2 ? 1.5f : split.y, i & 4 ? 0.75f : split.z);
      KitMesh chunk;
      chunk.BoxTopColor(lo, hi, i % 3 ? kIce : Shade(kIce, 0.93f), kLight, 0.05f);
      b.groups[0].push_back(Centred(chunk));
    }
    AddBreakable(out, b);
  }
}

void Shields(std::vector<PropModel>& out) {
  auto wall = [&](const char* name, float w) {
    ModelNode r = Root(name);
    KitMesh m;
    m.Box({-w / 2 + 0.1f, 0.1f, -0.05f}, {w / 2 - 0.1f, 2.4f, 0.05f}, kWhite);
    // Lines at heights 0.5, 1.0, 1.5 and 2.0, standing 0.01 out of the pane on both sides.
    for (float y = 0.5f; y < 2.4f; y += 0.5f) m.Box({-w / 2 + 0.1f, y - 0.015f, -0.06f}, {w / 2 - 0.1f, y + 0.015f, 0.06f}, kLight);
    // Two posts and two rails frame the pane. The frame is thicker than the pane and sets the size
    // of the collider.
    m.Box({-w / 2, 0, -0.075f}, {-w / 2 + 0.1f, 2.5f, 0.075f}, kMid, 0.02f);
    m.Box({w / 2 - 0.1f, 0, -0.075f}, {w / 2, 2.5f, 0.075f}, kMid, 0.02f);
    m.Box({-w / 2, 0, -0.075f}, {w / 2, 0.1f, 0.075f}, kMid, 0.02f);
    m.Box({-w / 2, 2.4f, -0.075f}, {w / 2, 2.5f, 0.075f}, kMid, 0.02f);
    r.AddMesh("Mesh", std::string(name) + "Body", m);
    AddBoxCollider(r, {-w / 2, 0, -0.075f}, {w / 2, 2.5f, 0.075f});
    out.push_back({"Shields", r});
  };
  wall("ShieldWall2", 2);
  wall("ShieldWall4", 4);
  // Rings of flat panels round the origin: each panel is convex, so nothing inside is filled.
  auto ring = [&](const char* name, float radius, int panels, float fromDegrees, float spanDegrees) {
    ModelNode r = Root(name);
    KitMesh all;
    std::vector<KitMesh> hulls;
    for (int i = 0; i < panels; ++i) {
      // Angles are measured from +x towards +z and given in degrees. The end of one panel is
      // worked out like the start of the next, so the panels join.
      const float a0 = (fromDegrees + spanDegrees * float(i) / float(panels)) * kPi / 180;
      const float a1 = (fromDegrees + spanDegrees * float(i + 1) / float(panels)) * kPi / 180;
      const float ri = radius - 0.075f, ro = radius + 0.075f;
      std::vector<Vec2> outline = {{ri * std::cos(a0), ri * std::sin(a0)}, {ro * std::cos(a0), ro * std::sin(a0)},
                                   {ro * std::cos(a1), ro * std::sin(a1)}, {ri * std::cos(a1), ri * std::sin(a1)}};
      KitMesh panel = UprightPrism(outline, 0, 2.5f, i % 2 ? kWhite : kLight);
      // A thin post at the start of each panel, 0.05 radians wide, reaches slightly past both
      // faces and hides the joint. In a full ring the last panel ends at the first post.
      KitMesh post = UprightPrism({{ri * 0.99f * std::cos(a0), ri * 0.99f * std::sin(a0)},
                                   {ro * 1.01f * std::cos(a0), ro * 1.01f * std::sin(a0)},
                                   {ro * 1.01f * std::cos(a0 + 0.05f), ro * 1.01f * std::sin(a0 + 0.05f)},
                                   {ri * 0.99f * std::cos(a0 + 0.05f), ri * 0.99f * std::sin(a0 + 0.05f)}},
                                  0, 2.5f, kMid);
      all.Append(panel);
      all.Append(post);
      // The collider repeats the panel without its post, so the posts are for looks only.
      hulls.push_back(UprightPrism(outline, 0, 2.5f, kWhite));
    }
    r.AddMesh("Mesh", std::string(name) + "Body", all);
    for (size_t i = 0; i < hulls.size(); ++i) AddMeshCollider(r, hulls[i], int(i));
    out.push_back({"Shields", r});
  };
  // Four panels of 22.5 degrees from 45 to 135, an arc centred on +z.
  ring("ShieldArc", 2, 4, 45, 90);
  // Eight panels of 45 degrees close the circle. Starting at 22.5 puts the middle of a panel, not
  // a joint, on each axis.
  ring("ShieldRing", 1.5f, 8, 22.5f, 360);
}

// An attractor: a stand, a device on it and its tinted part; the broken model reuses the stand.
void Attractors(std::vector<PropModel>& out) {
  struct Parts {
    // The stand goes into both models. `device` and `color` belong to the working one, and
    // `broken` holds the wrecked device without its stand.
    KitMesh stand, device, color, broken;
    Vec3 lo, hi;
  };
  // Makes the working model and the broken one from the same stand and the same collider limits,
  // so swapping them changes neither the footprint nor what blocks a shot. The broken model has no
  // MeshColor node.
  auto emit = [&](const std::string& name, Parts p) {
    ModelNode r = Root(name);
    KitMesh body = p.stand;
    body.Append(p.device);
    r.AddMesh("Mesh", name + "Body", body);
    r.AddMesh("MeshColor", name + "Color", p.color);
    AddBoxCollider(r, p.lo, p.hi);
    out.push_back({"Attractors", r});
    ModelNode broken = Root(name + "Broken");
    KitMesh wreck = p.stand;
    wreck.Append(p.broken);
    broken.AddMesh("Mesh", name + "BrokenBody", wreck);
    AddBoxCollider(broken, p.lo, p.hi);
    out.push_back({"Attractors", broken});
  };
  auto table = [](float w, float d, float h) {
    KitMesh t;
    t.BoxTopColor({-w / 2, h - 0.08f, -d / 2}, {w / 2, h, d / 2}, kWoodDark, kWood, 0.02f);
    // The signs place a leg 0.07 thick near each corner, its centre 0.06 in from the edges,
    // reaching up to the underside of the top.
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f})
        t.Box({sx * (w / 2 - 0.06f) - 0.035f, 0, sz * (d / 2 - 0.06f) - 0.035f}, {sx * (w / 2 - 0.06f) + 0.035f, h - 0.08f, sz * (d / 2 - 0.06f) + 0.035f},
              kWoodDark);
    return t;
  };
  auto speaker = [](KitMesh& m, const Vec3& at, float r, const Color& c) {
    KitMesh s;
    s.Cylinder(Vec3(0), r, 0.03f, 10, c);
    // The turn by -90 degrees points the disc's height towards -z, so it stands 0.03 out of the
    // front at `at`.
    m.Append(s, Place(at, {-90, 0, 0}));
  };
  {
    Parts p;
    p.stand = table(0.8f, 0.5f, 0.8f);
    p.device.Box({-0.35f, 0.8f, -0.17f}, {0.35f, 1.22f, 0.17f}, kWhite, 0.05f);
    speaker(p.device, {-0.14f, 1.0f, -0.17f}, 0.13f, kInk);
    p.device.Box({0.07f, 1.05f, -0.19f}, {0.3f, 1.15f, -0.16f}, kDark);
    p.device.Box({-0.25f, 1.22f, -0.03f}, {0.25f, 1.26f, 0.03f}, kDark);
    p.color.Box({0.1f, 0.87f, -0.2f}, {0.27f, 0.97f, -0.16f}, kGlow);
    KitMesh antenna;
    antenna.Box({-0.012f, 0, -0.012f}, {0.012f, 0.5f, 0.012f}, kWhite);
    p.color.Append(antenna, Place({0.28f, 1.22f, 0.1f}, {0, 0, -20}));
    // The turn is about the prop's origin on the floor, not the radio's middle, so at 0.8 up a
    // tilt of 9 degrees also shifts it sideways by about 0.13. Keep such angles small or the
    // device leaves its table.
    p.broken.Append(p.device, Place({0.05f, -0.06f, 0}, {4, 12, -9}));
    // Paint recolours what `broken` holds so far, so it follows the append; the stand is added
    // later and keeps its colours.
    p.broken.Paint(kDark);
    p.lo = {-0.4f, 0, -0.25f};
    p.hi = {0.4f, 1.3f, 0.25f};
    emit("Radio", p);
  }
  {
    Parts p;
    p.stand.Box({-0.5f, 0, -0.25f}, {0.5f, 0.8f, 0.25f}, kWood, 0.03f);
    p.stand.Box({-0.5f, 0.35f, -0.255f}, {0.5f, 0.45f, 0.255f}, kWoodDark);
    p.device.Box({-0.48f, 0.8f, -0.2f}, {0.48f, 1.3f, 0.2f}, kWhite, 0.05f);
    p.device.Box({-0.3f, 1.3f, -0.04f}, {0.3f, 1.4f, 0.04f}, kDark, 0.02f);
    speaker(p.device, {-0.27f, 1.04f, -0.2f}, 0.17f, kInk);
    speaker(p.device, {0.27f, 1.04f, -0.2f}, 0.17f, kInk);
    p.device.Box({-0.08f, 1.12f, -0.22f}, {0.08f, 1.22f, -0.19f}, kDark);
    // The glowing discs start at -0.23, exactly where the dark ones end, so they sit on top of
    // them.
    speaker(p.color, {-0.27f, 1.04f, -0.23f}, 0.08f, kGlow);
    speaker(p.color, {0.27f, 1.04f, -0.23f}, 0.08f, kGlow);
    p.broken.Append(p.device, Place({0, -0.08f, 0.02f}, {-6, -10, 7}));
    p.broken.Paint(kDark);
    p.lo = {-0.5f, 0, -0.25f};
    p.hi = {0.5f, 1.4f, 0.25f};
    emit("Boombox", p);
  }
  {
    Parts p;
    p.stand.Box({-0.4f, 0.62f, -0.2f}, {0.4f, 0.7f, 0.2f}, kDark, 0.02f);
    for (float sx : {-1.0f, 1.0f}) {
      KitMesh leg;
      leg.Box({-0.025f, 0, -0.025f}, {0.025f, 0.66f, 0.025f}, kDark);
      // The feet are 0.3 from the middle and the legs lean inwards by 8 degrees, so their tops
      // come to about 0.21, under the stand's board.
      p.stand.Append(leg, Place({sx * 0.3f, 0, 0}, {0, 0, sx * 8}));
    }
    p.device.Box({-0.45f, 0.7f, -0.22f}, {0.45f, 1.36f, 0.25f}, kWhite, 0.06f);
    p.device.Box({-0.38f, 0.78f, -0.235f}, {0.38f, 1.28f, -0.2f}, kInk);
    // Two rods from the same point, leaning 30 degrees to either side, make a V-shaped aerial.
    for (float s : {-1.0f, 1.0f}) {
      KitMesh rod;
      rod.Box({-0.012f, 0, -0.012f}, {0.012f, 0.2f, 0.012f}, kDark);
      p.device.Append(rod, Place({0, 1.36f, 0}, {0, 0, s * 30}));
    }
    // The lit screen begins at -0.235, where the dark surround ends, and is a little smaller, so a
    // dark border stays visible.
    p.color.Box({-0.35f, 0.81f, -0.245f}, {0.35f, 1.25f, -0.235f}, kGlow);
    KitMesh cracked = p.device;
    p.broken.Append(cracked, Place({0, -0.05f, 0}, {-10, 6, 3}));
    p.broken.Paint(kDark);
    p.lo = {-0.45f, 0, -0.25f};
    p.hi = {0.45f, 1.5f, 0.25f};
    emit("TV", p);
  }
}

void Arrows(std::vector<PropModel>& out) {
  // Arrows get no collider, just the visible mesh.
  auto add = [&](const char* name, KitMesh m) {
    ModelNode r = Root(name);
    r.AddMesh("Mesh", std::string(name) + "Body", std::move(m));
    out.push_back({"Arrows", r});
  };
  add("ArrowOneWay", ArrowMesh(1, false, kWhite));
  add("ArrowTwoWay", ArrowMesh(1, true, kWhite));
  {
    // A curved arrow round the origin whose head points along -x at the top of the arc.
    KitMesh m;
    const float r0 = 0.32f, r1 = 0.44f;
    const int steps = 8;
    // Eight flat pieces of 15 degrees each cover the arc from 20 to 140 degrees; a single bent
    // outline would not be convex, which Prism needs.
    for (int i = 0; i < steps; ++i) {
      const float a0 = (20.0f + 120.0f * float(i) / steps) * kPi / 180, a1 = (20.0f + 120.0f * float(i + 1) / steps) * kPi / 180;
      std::vector<Vec2> outline = {{r0 * std::cos(a0), r0 * std::sin(a0)}, {r1 * std::cos(a0), r1 * std::sin(a0)},
                                   {r1 * std::cos(a1), r1 * std::sin(a1)}, {r0 * std::cos(a1), r0 * std::sin(a1)}};
      m.Append(UprightPrism(outline, 0, 0.05f, kWhite));
    }
    const float a = 140.0f * kPi / 180;
    const Vec2 c((r0 + r1) / 2 * std::cos(a), (r0 + r1) / 2 * std::sin(a));
    // The direction of growing angle at the end of the arc, about (-0.64, -0.77) in x and z. The
    // head is a triangle 0.32 wide across the arc, with its tip 0.24 further along this direction.
    const Vec2 tangent(-std::sin(a), std::cos(a));
    const Vec2 side(std::cos(a), std::sin(a));
    m.Append(UprightPrism({c + side * 0.16f, c - side * 0.16f, c + tangent * 0.24f}, 0, 0.05f, kWhite));
    add("ArrowRotation", m);
  }
}

}  // namespace

KitMesh BoxMesh(const Vec3& lo, const Vec3& hi, const Color& color, float bevel) {
  KitMesh m;
  m.Box(lo, hi, color, bevel);
  return m;
}

// The arrow lies flat and points along -x, with a second head at +x when `twoWay` is set. The
// outline scales with `length`, but the thickness stays 0.05.
KitMesh ArrowMesh(float length, bool twoWay, const Color& color) {
  const float head = 0.36f * length, half = length / 2, shaft = 0.09f * length;
  // The shaft stops where a head begins: for length 1 it runs from -0.14 to 0.5 with one head and
  // from -0.14 to 0.14 with two.
  const float shaftStart = twoWay ? -half + head : -half + head, shaftEnd = twoWay ? half - head : half;
  KitMesh m = UprightPrism({{shaftStart, -shaft}, {shaftEnd, -shaft}, {shaftEnd, shaft}, {shaftStart, shaft}}, 0, 0.05f, color);
  m.Append(UprightPrism({{-half, 0}, {-half + head, -0.22f * length}, {-half + head, 0.22f * length}}, 0, 0.05f, color));
  if (twoWay) m.Append(UprightPrism({{half, 0}, {half - head, 0.22f * length}, {half - head, -0.22f * length}}, 0, 0.05f, color));
  return m;
}

// The calls depend on each other for nothing but the order of the result, and nothing here is
// random, so each run gives the same list.
std::vector<PropModel> BuildPropKit() {
  std::vector<PropModel> out;
  Static(out);
  Floors(out);
  Moveables(out);
  Dynamics(out);
  Bombs(out);
  Spinners(out);
  Destructibles(out);
  Shields(out);
  Attractors(out);
  Arrows(out);
  (void)Uniform;
  return out;
}

// Groups the props by object kind, which is not the same as the folder names: "Bomb" here, "Bombs"
// there. Names must match those given to Root exactly. The debris, broken attractors and arrows
// are not listed, as they are not kinds of their own.
std::vector<KindNames> PropKindNames() {
  return {
      {"StaticObject", {"Wall2", "Wall4", "Wall8", "WallTall4", "WallLow2", "Pillar", "PillarRound", "Corner", "Deflector",
                        "Absorber", "Block1", "Block2", "Ledge", "Plant", "Lamp", "Wall6", "CoverLow2", "BlockWide4"}},
      {"MoveableObject", {"SlideWall4", "SlideDoor2", "Platform3", "Elevator2", "SpinBar6", "Gate2", "Crusher2", "SecretWall4"}},
      {"DynamicObject", {"Domino", "DominoSmall", "Crate", "CrateSmall", "Barrel", "Ball", "Boulder", "Plank3", "PillarTopple", "Weight"}},
      {"Bomb", {"Bomb", "BarrelExplosive", "TNT"}},
      {"SpinningObject", {"PaddleWheel", "Flap"}},
      {"Destructible", {"GlassPane", "CrateWood", "WallBrick", "Vase", "FenceWood", "IceBlock"}},
      {"Shield", {"ShieldWall2", "ShieldWall4", "ShieldArc", "ShieldRing"}},
      {"Attractor", {"Radio", "Boombox", "TV"}},
      {"Floor", {"Floor12x26", "Floor16x32", "FloorTile2", "FloorStrip2x10", "FloorRaised4x4", "FloorStage4x6",
                 "FloorBalcony4x4", "FloorStepsLow2", "FloorStepsHigh2", "FloorRamp2"}},
  };
}

// These must match the folder strings the builders put in their entries. The debris models use a
// folder that is not in this list.
std::vector<std::string> PropFolders() {
  return {"Static", "Floor", "Moveable", "Dynamic", "Bombs", "Spinners", "Destructibles", "Shields", "Attractors", "Arrows"};
}

}  // namespace trickshot::models
