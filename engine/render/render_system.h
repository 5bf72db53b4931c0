// RenderSystem: the engine system that draws the scene once per frame (the Render phase, after
// physics poses have been interpolated into transforms). It keeps the registries of cameras,
// lights and renderers (components register themselves while active and enabled), advances
// trails and particles, culls and sorts, fits the shadow map and hands the frame to a backend.
// With the null backend all of this still happens (only the drawing is skipped) unless planning
// is turned off.
//
// Lifetimes: the registry lists change whenever a camera, light or renderer is enabled, disabled
// or destroyed, so do not hold a reference to them across such calls. Component pointers stay
// valid until the end of the frame (destruction is deferred). stats() and the plans are replaced
// by the next Render(); copy what you keep.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/backend.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"

#include <memory>
#include <vector>

namespace engine {

enum class ShadowQuality { Off, Hard };

class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
  ~RenderSystem() override;

  int order() const override { return 1000; }
  FramePhase phase() const override { return FramePhase::RenderPlanning; }
  void Render() override;
  // Draws the cameras marked drawOverUI, after every system's Render (so after the UI).
  void EndFrame() override;

  // The render system of the scene's engine (or of the current engine); null when there is none.
  static RenderSystem* For(const Scene& scene);

  RenderBackend& backend() { return *backend_; }

  // --- target ---
  // The drawable size in pixels; cameras use it for their aspect and pixel conversions.
  void SetTargetSize(int width, int height);
  Vec2 targetSize() const { return {float(width_), float(height_)}; }

  // --- settings (read every frame) ---
  ShadowQuality shadowQuality = ShadowQuality::Hard;  // switched at run time by the frame-rate monitor
  int shadowMapSize = 2048;                           // texels per side, > 0 (a power of two suits GL)
  float shadowBias = 0.04f;                           // world units (m) >= 0: more hides acne, detaches shadows
  Color ambientSky{0.56f, 0.58f, 0.64f, 1};           // ambient from above
  Color ambientGround{0.38f, 0.35f, 0.32f, 1};        // ambient from below
  Vec3 particleGravity{0, -9.81f, 0};                 // what gravityModifier 1 means
  // Off when nothing is drawn (headless runs): each frame then only advances trails and
  // particles, with no culling, sorting, shadow fitting or plan for the backend.
  bool planning = true;

  // --- registries ---
  void Register(Renderer& r);
  void Unregister(Renderer& r);
  void Register(Camera& c);
  void Unregister(Camera& c);
  void Register(Light& l);
  void Unregister(Light& l);
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  const std::vector<Camera*>& cameras() const { return cameras_; }
  // The first enabled camera tagged "MainCamera", else null.
  Camera* mainCamera() const;
  // The light in use: the first enabled, active one.
  Light* activeLight() const;

  // --- what the last frame did ---
  struct Stats {
    int cameras = 0;
    int drawItems = 0;      // over all cameras
    int culled = 0;         // renderers outside a camera's view (per camera)
    int shadowCasters = 0;
    int dynamicVertices = 0;
  };
  const Stats& stats() const { return stats_; }
  const FramePlan& lastPlan() const { return plan_; }
  // The plan of the cameras drawn over the UI in the last frame (empty without such cameras).
  const FramePlan& lastOverUIPlan() const { return overUIPlan_; }

 private:
  void AdvanceRenderers();
  void BuildShadow(const Light& light);
  void BuildCamera(Camera& camera);

  std::unique_ptr<RenderBackend> backend_;
  int width_ = 540;
  int height_ = 1170;
  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  FramePlan plan_;
  FramePlan overUIPlan_;
  Stats stats_;
  // Scratch kept between frames so the frame loop does not allocate.
  std::vector<Handle<Renderer>> advanceScratch_;
  std::vector<Camera*> cameraScratch_;
  std::vector<Camera*> overUIScratch_;
};

// The global shadow switch, on the current engine's render system (no-op without one).
void SetShadowQuality(ShadowQuality quality);
ShadowQuality GetShadowQuality();

}  // namespace engine
