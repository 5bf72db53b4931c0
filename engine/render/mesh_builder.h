// Low-poly primitive meshes with flat faces (vertices are not shared between faces, so lighting
// shows every facet). Sizes are in world units; every primitive is centred on its origin except
// where noted. Triangles wind clockwise seen from outside (the engine's front-face rule).
#pragma once

#include "engine/render/mesh.h"

namespace engine::meshes {

// A box of the given full size, centred.
MeshPtr Box(const Vec3& size, const Color& color = Color::White());
// A flat plane in XZ facing +Y, centred, with `size` along X and Z.
MeshPtr Plane(const Vec2& size, const Color& color = Color::White());
// A unit quad in XY facing -Z (towards a viewer in front of it), centred, for decals and sprites.
MeshPtr Quad(const Color& color = Color::White());
// An upright cylinder (axis Y), centred, with `segments` sides (at least 3).
MeshPtr Cylinder(float radius, float height, int segments = 12, const Color& color = Color::White());
// An upright capsule (axis Y) of total `height`, centred; `segments` around, `rings` per cap.
MeshPtr Capsule(float radius, float height, int segments = 12, int rings = 3, const Color& color = Color::White());
// A low-poly sphere (latitude-longitude), centred.
MeshPtr Sphere(float radius, int segments = 12, int rings = 6, const Color& color = Color::White());

}  // namespace engine::meshes
