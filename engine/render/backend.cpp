/*
 * Holds the backend-independent parts of rendering: packing vertex colours, emptying a frame plan
 * for reuse, and a backend that tallies a plan without drawing it. The tallies named "last"
 * restart with each call, while the frame counters keep growing.
 */
#include "engine/render/backend.h"

#include <algorithm>

namespace engine {

uint32_t PackColor(const Color& c) {
  // Adding 0.5 before truncating rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

// Width and height stay as they were; light and shadow return to their defaults.
void FramePlan::Clear() {
  items.clear();
  dynamicVertices.clear();
  dynamicIndices.clear();
  cameras.clear();
  light = {};
  shadow = {};
}

void NullRenderBackend::Execute(const FramePlan& plan) {
  ++counts_.frames;
  counts_.lastItems = 0;
  counts_.lastTriangles = 0;
  for (const CameraPass& pass : plan.cameras) {
    for (uint32_t i = pass.firstItem; i < pass.firstItem + pass.itemCount; ++i) {
      const DrawItem& item = plan.items[i];
      ++counts_.lastItems;
      // A mesh item counts the mesh's whole index list and ignores its own indexCount.
      counts_.lastTriangles += (item.mesh ? item.mesh->triangles().size() : item.indexCount) / 3;
    }
  }
  counts_.lastShadowCasters = plan.shadow.enabled ? plan.shadow.itemCount : 0;
  counts_.lastCameraPasses = int64_t(plan.cameras.size());
}

void NullRenderBackend::DrawUi(const UiDrawList& list) {
  ++counts_.uiFrames;
  counts_.lastUiBatches = int64_t(list.batches.size());
  counts_.lastUiTriangles = 0;
  for (const UiBatch& b : list.batches) counts_.lastUiTriangles += b.indexCount / 3;
}

}  // namespace engine
