// UI geometry as the UI toolkit hands it to a render backend once per frame, after the scene:
// vertices in canvas pixels, grouped into batches that share a texture, a transform to clip space,
// a viewport and a clip rectangle. Untextured vertices (flat colour, procedural shapes) join any
// batch, which is why a whole screen usually draws in a handful of calls.
#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <vector>

namespace engine {

class Texture;

// How the fragment stage colours a vertex's triangles.
enum class UiVertexMode : int {
  Flat = 0,           // colour only
  Textured = 1,       // colour x texture
  Text = 2,           // colour, alpha from the signed distance field in the texture's red channel
  ShapeFlat = 3,      // colour, alpha from the rounded rectangle (shapeLocal, shapeHalfSize, cornerRadius)
  ShapeTextured = 4,  // colour x texture, alpha from the rounded rectangle too
};

// 44 bytes. Positions are canvas pixels (origin bottom left, y up) before the batch transform.
struct UiVertex {
  Vec2 position{0};
  Vec2 uv{0};
  uint32_t color = 0xFFFFFFFFu;  // RGBA8, straight alpha (PackColor)
  Vec2 shapeLocal{0};            // the point relative to the shape's centre, in the shape's units
  Vec2 shapeHalfSize{0};         // half the shape's size, same units
  float cornerRadius = 0;        // same units; half the smaller side makes a circle or pill
  float mode = 0;                // a UiVertexMode
};

struct UiBatch {
  const Texture* texture = nullptr;  // null when no vertex of the batch samples a texture
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  Mat4 transform{1};                 // canvas pixels to GL clip space
  int viewport[4] = {0, 0, 0, 0};    // x, y, width, height in target pixels, origin bottom left
  bool depthTest = false;            // canvases drawn through a camera test against the scene
  bool clip = false;                 // scissor to clipRect
  int clipRect[4] = {0, 0, 0, 0};    // x, y, width, height in target pixels
};

struct UiDrawList {
  int width = 0;  // the target, pixels
  int height = 0;
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;
  // Empties the lists (keeping their memory) for the next frame.
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
};

}  // namespace engine
