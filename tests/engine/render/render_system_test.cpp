// The render system's frame plan on the null backend: registration, culling, layers, sorting,
// shadows and the run-time shadow switch.
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/light.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Runs the real render system over a backend that counts instead of drawing, so tests read the
// frame plan and the counts. The cast holds because the line before it passes in a
// NullRenderBackend; another backend type there would break it. Each reference depends on the
// member above it, so keep the order.
struct RenderFixture : ::testing::Test {
  Engine engine;
  RenderSystem& render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
  NullRenderBackend& backend = static_cast<NullRenderBackend&>(render.backend());
  Camera* camera = nullptr;
  MaterialPtr lit = Material::Create("Lit", Color::Red());

  void SetUp() override {
    SceneObject* cam = engine.scene().CreateObject("Camera");
    // From here, looking along +Z, a box at z has depth z + 10: z = 0 is 10 away and z = -20 is
    // behind.
    cam->transform().SetPosition({0, 0, -10});
    camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60;
    SceneObject* sun = engine.scene().CreateObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();
  }
  MeshRenderer* Box(const Vec3& at, MaterialPtr material = nullptr) {
    SceneObject* o = engine.scene().CreateObject("Box");
    o->transform().SetPosition(at);
    o->AddComponent<MeshFilter>()->SetSharedMesh(meshes::Box(Vec3(1)));
    auto* r = o->AddComponent<MeshRenderer>();
    // Boxes made without a material share the one lit material, so changing it through the shared
    // pointer would affect them all.
    r->SetSharedMaterial(material ? material : lit);
    return r;
  }
  void Frame() { engine.RunFrame(1.0f / 60.0f); }
};

TEST_F(RenderFixture, OnlyVisibleEnabledRenderersOnCulledLayersAreDrawn) {
  MeshRenderer* inView = Box({0, 0, 0});
  Box({0, 0, -20});  // behind the camera
  Box({100, 0, 0});  // far to the side
  MeshRenderer* disabled = Box({1, 0, 0});
  disabled->SetEnabled(false);
  MeshRenderer* hiddenLayer = Box({-1, 0, 0});
  hiddenLayer->sceneObject().SetLayer(5);
  camera->cullingMask = ~(1u << 5);
  Frame();
  EXPECT_EQ(render.stats().drawItems, 1);
  // Counts the two boxes that fail the view test. The disabled one and the one on the masked layer
  // are left out earlier and do not count as culled.
  EXPECT_EQ(render.stats().culled, 2);
  EXPECT_EQ(backend.counts().lastTriangles, 12);
  // A camera pass refers to its draw items by a start index into the plan's shared list. Column 3
  // of the model matrix holds the translation.
  EXPECT_EQ(render.lastPlan().items[render.lastPlan().cameras[0].firstItem].model[3].x, inView->transform().position().x);
  camera->cullingMask = ~0u;
  disabled->SetEnabled(true);
  Frame();
  EXPECT_EQ(render.stats().drawItems, 3);
}

TEST_F(RenderFixture, DestroyedAndDeactivatedRenderersLeaveTheRegistry) {
  MeshRenderer* a = Box({0, 0, 0});
  Box({1, 0, 0});
  ASSERT_EQ(render.renderers().size(), 2u);
  // Deactivating removes the renderer from the registry at once, with no frame in between.
  // Destroying waits for a frame.
  a->sceneObject().SetActive(false);
  EXPECT_EQ(render.renderers().size(), 1u);
  a->sceneObject().SetActive(true);
  EXPECT_EQ(render.renderers().size(), 2u);
  engine.scene().Destroy(&a->sceneObject());
  Frame();  // destruction happens at the end of the frame
  EXPECT_EQ(render.renderers().size(), 1u);
  // The object is destroyed after the previous frame's work, so a second frame is needed for the
  // stats to show the scene without it.
  Frame();
  EXPECT_EQ(render.stats().drawItems, 1);
}

TEST_F(RenderFixture, OpaqueBeforeTransparentAndTransparentFarToNear) {
  MaterialPtr glass = Material::Create("Lit/Transparent", Color(1, 1, 1, 0.5f));
  // The depths are 15, 8 and 18. The opaque box is created last but must be drawn first, so
  // creation order alone would not pass.
  Box({0, 0, 5}, glass);   // far
  Box({0, 0, -2}, glass);  // near
  Box({0, 0, 8});          // opaque, farthest
  Frame();
  const FramePlan& plan = render.lastPlan();
  ASSERT_EQ(plan.cameras[0].itemCount, 3u);
  const DrawItem* items = &plan.items[plan.cameras[0].firstItem];
  EXPECT_EQ(items[0].material, lit.get());
  EXPECT_FLOAT_EQ(items[1].model[3].z, 5);
  EXPECT_FLOAT_EQ(items[2].model[3].z, -2);
}

TEST_F(RenderFixture, RenderQueueOrdersMaterialCopies) {
  MeshRenderer* late = Box({0, 0, 0});
  Box({0, 0, 1});
  // material() gives this renderer its own copy, so the higher queue does not reach the other box.
  // This box is both created first and nearer, and the queue must still move it to second place.
  late->material()->SetRenderQueue(render_queue::kGeometry + 10);
  Frame();
  const FramePlan& plan = render.lastPlan();
  EXPECT_EQ(plan.items[plan.cameras[0].firstItem + 1].material, late->sharedMaterial().get());
}

TEST_F(RenderFixture, ShadowQualitySwitchesTheShadowPassAtRunTime) {
  MeshRenderer* caster = Box({0, 0, 0});
  MeshRenderer* shield = Box({2, 0, 0});
  // Still drawn, but kept out of the shadow pass, so one caster remains of two boxes.
  shield->shadowCasting = ShadowCasting::Off;
  Frame();
  EXPECT_TRUE(render.lastPlan().shadow.enabled);
  EXPECT_EQ(render.stats().shadowCasters, 1);
  EXPECT_EQ(backend.counts().lastShadowCasters, 1);
  // The caster's centre lands inside the shadow map.
  const Vec4 clip = render.lastPlan().shadow.viewProjection * Vec4(caster->transform().position(), 1);
  // Dividing by w takes the point from clip space to the -1..1 cube. Lying inside on each axis
  // means the shadow map covers the caster.
  EXPECT_LT(std::abs(clip.x / clip.w), 1);
  EXPECT_LT(std::abs(clip.y / clip.w), 1);
  EXPECT_LT(std::abs(clip.z / clip.w), 1);
  // The quality is a global setting, not held by the fixture. The test ends with shadows switched
  // on again, so later tests do not inherit Off.
  SetShadowQuality(ShadowQuality::Off);
  EXPECT_EQ(GetShadowQuality(), ShadowQuality::Off);
  Frame();
  EXPECT_FALSE(render.lastPlan().shadow.enabled);
  EXPECT_EQ(backend.counts().lastShadowCasters, 0);
  SetShadowQuality(ShadowQuality::Hard);
  Frame();
  EXPECT_TRUE(render.lastPlan().shadow.enabled);
}

TEST_F(RenderFixture, CamerasDrawInDepthOrderAndDisabledOnesNot) {
  SceneObject* ui = engine.scene().CreateObject("UI Camera");
  ui->transform().SetPosition({0, 0, -10});
  Camera* front = ui->AddComponent<Camera>();
  front->depth = 5;
  // The second camera must keep the colours the first one drew, so it clears depth alone. The
  // clearColor flags below also show the order: the camera with depth 1 comes first, the one with
  // depth 5 second.
  front->clearFlags = CameraClear::DepthOnly;
  camera->depth = 1;
  Box({0, 0, 0});
  Frame();
  ASSERT_EQ(render.lastPlan().cameras.size(), 2u);
  EXPECT_TRUE(render.lastPlan().cameras[0].clearColor);
  EXPECT_FALSE(render.lastPlan().cameras[1].clearColor);
  front->SetEnabled(false);
  Frame();
  EXPECT_EQ(render.lastPlan().cameras.size(), 1u);
}

TEST_F(RenderFixture, DecalsFaceOutOfTheirSurface) {
  // The normal points at the camera, so the decal can be seen, and its forward axis points the
  // other way, into the surface.
  SceneObject* d = CreateDecal(engine.scene(), {0, 0, 3}, {0, 0, -1}, 0.5f, Material::Create("Decal"));
  EXPECT_NEAR(glm::dot(d->transform().forward(), Vec3(0, 0, 1)), 1, 1e-4f) << "forward along -normal";
  Frame();
  EXPECT_EQ(render.stats().drawItems, 1);
  EXPECT_EQ(d->GetComponent<MeshRenderer>()->shadowCasting, ShadowCasting::Off);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(RenderFixture, CamerasMarkedOverTheUIDrawInASecondPassAfterTheMainOne) {
  Box({0, 0, 0});
  MeshRenderer* confetti = Box({0.5f, 0, 0});
  confetti->sceneObject().SetLayer(5);
  camera->cullingMask = ~(1u << 5);
  SceneObject* top = engine.scene().CreateObject("OverUICamera");
  top->transform().SetPosition({0, 0, -10});
  Camera* over = top->AddComponent<Camera>();
  // Bit 5 is the exact complement of the main camera's mask, so each box belongs to one camera and
  // each plan should hold one item.
  over->cullingMask = 1u << 5;
  over->clearFlags = CameraClear::DepthOnly;
  over->drawOverUI = true;
  over->depth = -5;  // a lower depth still draws after the main pass
  // The backend's count keeps growing and goes up once per plan it is given, not once per engine
  // frame, so the test compares the difference.
  const int64_t before = backend.counts().frames;
  Frame();
  EXPECT_EQ(backend.counts().frames - before, 2);  // the main plan, then the over-UI plan
  ASSERT_EQ(render.lastPlan().cameras.size(), 1u);
  EXPECT_EQ(render.lastPlan().cameras[0].itemCount, 1u);
  ASSERT_EQ(render.lastOverUIPlan().cameras.size(), 1u);
  const CameraPass& pass = render.lastOverUIPlan().cameras[0];
  ASSERT_EQ(pass.itemCount, 1u);
  EXPECT_EQ(render.lastOverUIPlan().items[pass.firstItem].model[3].x, 0.5f);
  EXPECT_FALSE(render.lastOverUIPlan().cameras[0].clearColor);
  over->SetEnabled(false);
  Frame();
  // Without an over-UI camera the plan is emptied; it does not keep the previous frame's pass.
  EXPECT_TRUE(render.lastOverUIPlan().cameras.empty());
}

}  // namespace
}  // namespace engine
