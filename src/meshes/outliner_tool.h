// OutlinerTool: turns an ordered list of flat points into a mesh strip of a given full width that
// follows them: a continuous band with mitred corners, a band that bevels sharp corners, or a
// chain of separate segment strips whose texture repeats along each segment. Meshes lie in the
// plane z = 0 (the point (x, y) is the vertex (x, y, 0)) and face -z, the viewer's side of a flat
// shape, whichever way the points run.
#pragma once

#include "engine/core/math.h"
#include "engine/render/mesh.h"

#include <cstdint>
#include <span>
#include <vector>

namespace trickshot {

class OutlinerTool {
 public:
  // i wrapped into 0 .. count - 1 by adding or subtracting count (unchanged when count <= 0).
  static int LoopIdx(int i, int count);

  // The mitred band: one vertex pair per point (the pair sits on the corner's bisector, each
  // vertex thickness / 2 from the edges), plus a copy of the first pair that closes the band.
  // `closeEnd` joins the last point to the first; an open band ends square to its end edges.
  // `addUvs` gives texture coordinates: u the distance along the outline scaled to whole texture
  // repeats over the perimeter, v 1 on the right-hand side of the walk and 0 on the left. A new
  // mesh is made when `mesh` is null; the mesh is cleared first.
  static engine::MeshPtr GetOutlineMesh(std::span<const engine::Vec2> shape, float thickness, engine::MeshPtr mesh,
                                        bool addUvs, bool closeEnd);
  static void GetOutlineMesh(std::span<const engine::Vec2> shape, float thickness, engine::Mesh& mesh, bool addUvs,
                             bool closeEnd);
  // The coloured form: the band always closed, `closeEnd` choosing the texture coordinates and
  // `addUvs` unused (so a caller passing false, true gets a closed band with texture
  // coordinates), then `color` on every vertex.
  static engine::MeshPtr GetOutlineMesh(std::span<const engine::Vec2> shape, float thickness, engine::MeshPtr mesh,
                                        const engine::Color& color, bool addUvs, bool closeEnd);
  static void GetOutlineMesh(std::span<const engine::Vec2> shape, float thickness, engine::Mesh& mesh,
                             const engine::Color& color, bool addUvs, bool closeEnd);

  // The closed band that bevels sharp corners: where the edges meet at less than 60 degrees (the
  // mitre would reach past the full width) the corner gets three pairs, square to the incoming
  // edge, a tip at the full width and square to the outgoing edge; other corners one mitred pair.
  // No texture coordinates.
  static void NewOulineMeshAlgo(std::span<const engine::Vec2> shape, float thickness, engine::Mesh& mesh,
                                const engine::Color& color);

  // Appends the pair p1, p2 (indices k, k + 1) and the two triangles joining it to the next pair,
  // or with `isLast` to the first pair (indices 0 and 1).
  static void AddQuad(const engine::Vec2& p1, const engine::Vec2& p2, std::vector<engine::Vec3>& verts,
                      std::vector<uint32_t>& tris, bool isLast);

  // One separate strip per segment (the last point joins the first); neighbours overlap at the
  // corners. Along a segment u runs from 0 to the number of whole `unitsPrLoop` it spans (at least
  // 1), so a texture repeats once per unit of length.
  static void GetSplitOutlineMesh(std::span<const engine::Vec2> shape, float thickness, engine::Mesh& mesh,
                                  const engine::Color& color, float unitsPrLoop);
};

}  // namespace trickshot
