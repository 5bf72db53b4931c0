// The prop kit: every source model the mesh library loads ("FBX/<folder>/<name>"), the debris
// models ("FBX/Debris/<name>Debris") and the broken attractors, built from parameters in code.
//
// Naming rules the models follow: the root is the mesh name props use; visible mesh nodes are
// named "Mesh..." ("MeshColor" for the tinted part, whose mesh name contains "Color"); collider
// nodes are named "Collider..." and their mesh names choose the shape ("Collider" box,
// "MeshCollider..." convex mesh, "sphereCollider" sphere). Every mesh and collider node is a
// direct child of the root at the origin, with placement baked into the vertices. Debris pieces
// are root children ending in a digit ("Piece01", placed at the piece's centre) with a "Mesh" child
// at their origin; groups (names without a trailing digit) hold pieces of their own.
#pragma once

#include "tools/models/gltf_writer.h"

#include <string>
#include <vector>

namespace trickshot::models {

struct PropModel {
  std::string folder;  // under "FBX/"
  ModelNode root;
};

// Every prop, debris and broken model, in a fixed order.
std::vector<PropModel> BuildPropKit();

// The mesh names offered per prop kind, in the order the kinds are listed in the mesh library.
struct KindNames {
  std::string kind;  // the prop kind's name
  std::vector<std::string> names;
};
std::vector<KindNames> PropKindNames();
// The folders under "FBX/" the mesh library loads (debris excluded).
std::vector<std::string> PropFolders();

// Shared shapes other generators use.
KitMesh BoxMesh(const Vec3& lo, const Vec3& hi, const Color& color, float bevel = 0);
// A flat arrow in the x-z plane, pointing along -x, `length` long.
KitMesh ArrowMesh(float length, bool twoWay, const Color& color);

}  // namespace trickshot::models
