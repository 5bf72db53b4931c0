// The render backend interface and the frame plan it executes. The render system does all the
// bookkeeping (cameras, culling, sorting, particles, ribbons) and hands each frame over as a plan;
// a backend only turns plans into pixels. The null backend draws nothing.
#pragma once

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/ui_batch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// One vertex as backends store it: 36 bytes, colour packed RGBA8.
struct GpuVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  uint32_t color;
};

// A colour packed as RGBA8 (little-endian: R in the lowest byte), channels clamped to 0..1.
uint32_t PackColor(const Color& c);

// One draw: a mesh, or a range of the frame's dynamic geometry (mesh null; world space).
struct DrawItem {
  const Mesh* mesh = nullptr;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  const Material* material = nullptr;
  Mat4 model{1};
  bool receiveShadows = true;
  uint64_t sortKey = 0;
};

// One camera's view of the frame.
struct CameraPass {
  Mat4 view{1};        // world to GL eye space (right-handed, looking down -Z)
  Mat4 projection{1};  // GL clip space
  Vec3 position{0};
  int viewport[4] = {0, 0, 0, 0};  // x, y, width, height in pixels, origin bottom left
  bool clearColor = true;
  bool clearDepth = true;
  Color background;
  uint32_t firstItem = 0;  // into FramePlan::items, already sorted
  uint32_t itemCount = 0;
};

// The one directional light and the ambient light.
struct LightInfo {
  bool present = false;
  Vec3 direction{0, -1, 0};  // the way the light travels, world space, unit length
  Color color = Color::White();
  float intensity = 1;
  Color ambientSky{0.5f, 0.5f, 0.5f, 1};
  Color ambientGround{0.3f, 0.3f, 0.3f, 1};
};

// The shadow map pass: depth of the casters from the light.
struct ShadowInfo {
  bool enabled = false;
  int size = 2048;
  Mat4 viewProjection{1};  // world to the light's GL clip space
  float strength = 1;      // 0: no darkening, 1: full
  float bias = 0.002f;     // depth bias in the map's 0..1 depth units
  uint32_t firstItem = 0;  // casters, into FramePlan::items
  uint32_t itemCount = 0;
};

struct FramePlan {
  int width = 0;
  int height = 0;
  std::vector<DrawItem> items;
  std::vector<GpuVertex> dynamicVertices;
  std::vector<uint32_t> dynamicIndices;
  std::vector<CameraPass> cameras;
  LightInfo light;
  ShadowInfo shadow;
  // Empties the lists (keeping their memory) for the next frame.
  void Clear();
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual const char* name() const = 0;
  // Draws the frame into the current target.
  virtual void Execute(const FramePlan& plan) = 0;
  // Draws the UI over what Execute drew this frame (called after it, once per frame).
  virtual void DrawUi(const UiDrawList& /*list*/) {}
  // The last frame as top-down RGBA8 rows; false when the backend has no pixels.
  virtual bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgbaTopDown) = 0;
  // "#version ..." line the shaders are compiled with (empty for the null backend).
  virtual const char* shaderVersion() const { return ""; }
};

// Draws nothing; counts what it was given, for tests and headless runs.
class NullRenderBackend final : public RenderBackend {
 public:
  struct Counts {
    int64_t frames = 0;
    int64_t lastItems = 0;       // camera draw items in the last frame
    int64_t lastTriangles = 0;   // triangles those items would draw
    int64_t lastShadowCasters = 0;
    int64_t lastCameraPasses = 0;
    int64_t uiFrames = 0;
    int64_t lastUiBatches = 0;    // UI draw calls the last UI list would make
    int64_t lastUiTriangles = 0;
  };
  const char* name() const override { return "null"; }
  void Execute(const FramePlan& plan) override;
  void DrawUi(const UiDrawList& list) override;
  bool ReadPixels(int&, int&, std::vector<uint8_t>&) override { return false; }
  const Counts& counts() const { return counts_; }

 private:
  Counts counts_;
};

}  // namespace engine
