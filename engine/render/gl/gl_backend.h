// The OpenGL backend: GL 3.3 core on desktop, OpenGL ES 3.0 on phones, one shader source.
// It needs a current context (the platform window makes one) and owns every GL object it makes.
#pragma once

#include "engine/render/backend.h"

#include <memory>

namespace engine {

class GlRenderBackend final : public RenderBackend {
 public:
  // A backend on the current context; null (and an error naming the reason) when the context is
  // too old or the shaders do not build. `gles` picks the "#version 300 es" dialect.
  static std::unique_ptr<GlRenderBackend> Create(bool gles);
  ~GlRenderBackend() override;

  const char* name() const override { return "gl"; }
  void Execute(const FramePlan& plan) override;
  void DrawUi(const UiDrawList& list) override;
  bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgbaTopDown) override;
  const char* shaderVersion() const override;

  struct Impl;

 private:
  explicit GlRenderBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
