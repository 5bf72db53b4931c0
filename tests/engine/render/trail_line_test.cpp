// Trails and lines on the null backend: point bookkeeping, ageing, clearing, ribbons.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/trail_renderer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 50.0f;

// The bullet moves along X while the camera looks straight down from y = 60, so the ribbon is seen
// from above and stays in view. The object and trail are made by member initialisers that use
// engine, so their order matters.
struct TrailFixture : ::testing::Test {
  Engine engine;
  RenderSystem& render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
  SceneObject* object = engine.scene().CreateObject("Bullet");
  TrailRenderer* trail = object->AddComponent<TrailRenderer>();
  void SetUp() override {
    // Ages step by 0.02 s: 0, 0.02, 0.04, 0.06 and 0.08 are kept and 0.10 is not. A limit between
    // two steps keeps rounding from deciding the count.
    trail->time = 0.09f;  // points live five frames
    trail->minVertexDistance = 0.1f;
    trail->SetSharedMaterial(Material::Create("Lines"));
    SceneObject* cam = engine.scene().CreateObject("Camera");
    cam->transform().SetPosition({0, 60, 0});
    cam->transform().SetEulerAngles({90, 0, 0});
    cam->AddComponent<Camera>();
  }
  // Moves the object along +X by `step` per frame for `frames` frames.
  void Move(int frames, float step) {
    for (int i = 0; i < frames; ++i) {
      // The move comes before the frame, so the frame records the new position: after n steps of 1
      // the head is at x = n.
      object->transform().Translate({step, 0, 0}, Space::World);
      engine.RunFrame(kFrame);
    }
  }
};

TEST_F(TrailFixture, PointsAgeOutAfterTheTrailTime) {
  Move(3, 1);
  EXPECT_EQ(trail->positionCount(), 3);
  Move(10, 1);
  // Only points younger than 0.09 s remain: the last five frames' positions.
  EXPECT_EQ(trail->positionCount(), 5);
  // Points run from oldest to newest. After 13 moves the head is at 13 and the oldest of the five
  // at 9.
  EXPECT_FLOAT_EQ(trail->GetPosition(trail->positionCount() - 1).x, 13);
  EXPECT_FLOAT_EQ(trail->GetPosition(0).x, 9);
}

TEST_F(TrailFixture, ShortMovesDoNotAddPoints) {
  trail->time = 1;
  Move(1, 1);
  // The five moves add up to 0.05, below the 0.1 minimum, so no point is stored. The head still
  // follows the object to 1.05.
  Move(5, 0.01f);
  EXPECT_EQ(trail->positionCount(), 2) << "the stored point plus the live head";
  EXPECT_NEAR(trail->GetPosition(1).x, 1.05f, 1e-4f);
}

TEST_F(TrailFixture, ClearAndEmittingControlThePoints) {
  Move(4, 1);
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
  trail->emitting = false;
  Move(3, 1);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->emitting = true;
  // Three moves give three points: the trail starts afresh and is not joined to where it was
  // before emission was off.
  Move(3, 1);
  EXPECT_EQ(trail->positionCount(), 3);
  EXPECT_GT(render.stats().dynamicVertices, 0);
  trail->time = 0;  // a katana trail shrunk to nothing
  // With a trail time of 0 not even the live head is kept.
  Move(1, 1);
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(TrailFixture, RibbonWidthAndColourFollowAgeFromHeadToTail) {
  trail->time = 1;
  trail->startWidth = 1;
  trail->endWidth = 0;
  trail->colorGradient = Gradient::TwoColor(Color(1, 0, 0, 1), Color(0, 0, 1, 0));
  Move(6, 1);
  const FramePlan& plan = render.lastPlan();
  ASSERT_GE(plan.dynamicVertices.size(), 4u);
  // The first two vertices are the head's: full width, start colour.
  const GpuVertex& a = plan.dynamicVertices[0];
  const GpuVertex& b = plan.dynamicVertices[1];
  EXPECT_NEAR(glm::length(a.position - b.position), 1, 1e-3f);
  // Red sits in the lowest byte and alpha in the highest. The tail colour has 0 in both, so these
  // checks would fail if the gradient ran the wrong way.
  EXPECT_EQ(a.color & 0xFF, 255u);          // red
  EXPECT_EQ((a.color >> 24) & 0xFF, 255u);  // opaque
}

// Uses the same view from above as the trail tests. The line starts without points, and each test
// sets its own.
struct LineFixture : ::testing::Test {
  Engine engine;
  RenderSystem& render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
  LineRenderer* line = engine.scene().CreateObject("Aim")->AddComponent<LineRenderer>();
  void SetUp() override {
    line->SetSharedMaterial(Material::Create("Lines"));
    SceneObject* cam = engine.scene().CreateObject("Camera");
    cam->transform().SetPosition({0, 60, 0});
    cam->transform().SetEulerAngles({90, 0, 0});
    cam->AddComponent<Camera>();
  }
};

TEST_F(LineFixture, PointCountDecidesWhetherItDraws) {
  engine.RunFrame(kFrame);
  EXPECT_EQ(render.stats().drawItems, 0);
  // Two points make one segment with two vertices per point, hence the 4 below. Without points
  // there is no draw item at all.
  line->SetPositionCount(2);
  line->SetPosition(1, {2, 0, 0});
  engine.RunFrame(kFrame);
  EXPECT_EQ(render.stats().drawItems, 1);
  EXPECT_EQ(render.stats().dynamicVertices, 4);
  line->SetPositionCount(0);
  engine.RunFrame(kFrame);
  EXPECT_EQ(render.stats().drawItems, 0);
}

TEST_F(LineFixture, OutOfRangePointsAreRefused) {
  LogCapture log;
  line->SetPositionCount(2);
  // A write outside the count is refused with a warning and does not grow the line.
  line->SetPosition(5, {1, 1, 1});
  EXPECT_EQ(log.Count(LogLevel::Warning, "LineRenderer 'Aim': position index 5 is out of range (count 2)"), 1);
  line->SetPositionCount(-3);
  EXPECT_EQ(log.Count(LogLevel::Warning, "LineRenderer 'Aim': position count -3 is negative; using 0"), 1);
  EXPECT_EQ(line->positionCount(), 0);
  // Reading past the end gives a zero vector instead of failing, here with the count at 0.
  EXPECT_EQ(line->GetPosition(7), Vec3(0));
}

TEST_F(LineFixture, LocalSpacePointsFollowTheTransform) {
  line->useWorldSpace = false;
  line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}});
  line->transform().SetPosition({5, 0, 0});
  // Points are stored as given and the transform is applied when the bounds are asked for: the
  // local centre 0.5 plus 5 is 5.5. Switching the flag back gives 0.5 from the same points.
  EXPECT_NEAR(line->worldBounds().center.x, 5.5f, 1e-4f);
  line->useWorldSpace = true;
  EXPECT_NEAR(line->worldBounds().center.x, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace engine
