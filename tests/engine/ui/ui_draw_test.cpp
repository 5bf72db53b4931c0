// Drawing on the null backend: batches (untextured geometry joins any batch; textures and clip
// rectangles split them), draw order, group alpha, fill geometry, 9-slicing and camera canvases.
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/core/log.h"
#include "tests/engine/ui/ui_test_util.h"

namespace engine::testing_ui {
namespace {

// Checks the geometry and batches that the UI makes, without a GPU. Most tests add elements to the
// fixture's canvas, run Frame() and then read the UI system's draw list or the null backend's
// counts; those lists describe the latest frame, so each change needs another Frame() before it is
// checked. The fill and slicing tests skip the scene and call BuildMesh on a free-standing Image.
// Positions given to the helpers are canvas units from the parent's centre, while the results in
// the draw list are in pixels.
struct DrawTest : UiFixture {
  Canvas* canvas = MakeCanvas();
  // The cast is unchecked, so it holds only while the fixture's render system runs on a
  // NullRenderBackend.
  NullRenderBackend& backend = static_cast<NullRenderBackend&>(render.backend());
  Image* MakeImage(const char* name, Vec2 position, Transform* parent = nullptr, Vec2 size = {100, 100}) {
    RectTransform* rt = Child(name, parent ? parent : &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    return rt->sceneObject().AddComponent<Image>();
  }
  Text* MakeText(const char* text, Vec2 position) {
    RectTransform* rt = Child("Text", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, position, {400, 100});
    auto* t = rt->sceneObject().AddComponent<Text>();
    t->text = text;
    return t;
  }
  // All 64 bytes are 255, so the texture is plain white. The tests need only its 4x4 size and the
  // fact that it is not the font's texture.
  static TexturePtr Checker() {
    auto t = std::make_shared<Texture>();
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    t->SetPixels(4, 4, px);
    return t;
  }
};

TEST_F(DrawTest, ShapesAndTextShareOneBatchUntilATextureOrClipChanges) {
  // Shapes and texts alternate, so a batch split at each change of kind would give 20 batches
  // instead of 1.
  for (int i = 0; i < 10; ++i) {
    Image* img = MakeImage("Shape", {float(i * 10), 0});
    img->shape = i % 2 ? ImageShape::Circle : ImageShape::RoundedRect;
    MakeText("关卡3完成", {0, float(i * 20)});
  }
  Frame();
  EXPECT_EQ(backend.counts().uiFrames, 1);
  EXPECT_EQ(backend.counts().lastUiBatches, 1) << "flat shapes join the text's batch";
  ASSERT_EQ(ui.drawList().batches.size(), 1u);
  EXPECT_EQ(ui.drawList().batches[0].texture, Font::Default()->texture().get());

  // Drawn after the earlier texts, the sprite ends the font batch, and the text after it cannot
  // join the first batch without being drawn too early.
  Image* sprite = MakeImage("Sprite", {0, 0});
  sprite->sprite = Sprite::Create(Checker());
  MakeText("暂停", {0, 0});
  Frame();
  EXPECT_EQ(backend.counts().lastUiBatches, 3) << "font, sprite, font again";

  RectTransform* clip = Child("Clip", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
  clip->sceneObject().AddComponent<RectMask>();
  // This image has no texture and could join the font batch before it; only the mask's clip
  // rectangle forces the fourth batch.
  MakeImage("Clipped", {0, 0}, &clip->transform());
  Frame();
  ASSERT_EQ(backend.counts().lastUiBatches, 4);
  const UiBatch& clipped = ui.drawList().batches.back();
  EXPECT_TRUE(clipped.clip);
  const float s = canvas->scaleFactor();
  // The mask is centred at x = 270 in a window 540 wide and its edges are rounded outwards to
  // whole pixels. At a scale of 0.5 they are 220 and 320, a width of 100.
  EXPECT_EQ(clipped.clipRect[2], int(std::ceil(270 - 100 * s + 200 * s)) - int(std::floor(270 - 100 * s)));
}

TEST_F(DrawTest, LaterSiblingsDrawLaterAndGroupsFade) {
  Image* first = MakeImage("First", {0, 0});
  first->color = Color::Red();
  Image* second = MakeImage("Second", {0, 0});
  second->color = Color::Blue();
  auto* group = second->sceneObject().AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  Frame();
  const auto& v = ui.drawList().vertices;
  // Two plain images make one quad of 4 vertices each, so index 0 belongs to the first drawn and
  // index 4 to the second.
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].color, PackColor(Color::Red()));
  EXPECT_EQ(v[4].color, PackColor(Color(0, 0, 1, 0.5f)));
  // Moving the blue image to the front of its siblings makes it draw first, so its faded colour is
  // now at index 0.
  second->transform().SetAsFirstSibling();
  Frame();
  EXPECT_EQ(ui.drawList().vertices[0].color, PackColor(Color(0, 0, 1, 0.5f)));
  group->alpha = 0;
  Frame();
  EXPECT_EQ(ui.drawList().vertices.size(), 4u) << "a fully faded graphic makes no geometry";
}

// Twice the signed area of the triangles of a mesh.
float MeshArea(const UiMesh& m) {
  // Sums the plain area of the triangles. The absolute value makes winding irrelevant, and
  // overlapping triangles would count twice. For (0,0), (2,0), (0,2) it gives |2*2 - 0*0| * 0.5 =
  // 2.
  float area = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec2 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

TEST_F(DrawTest, FillsCoverTheirAmountOfTheRectangle) {
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, true, 0.3f}, {FillMethod::Horizontal, 1, true, 0.8f},
      {FillMethod::Vertical, 0, true, 0.5f},   {FillMethod::Radial360, 2, true, 0.6f},
      {FillMethod::Radial360, 0, false, 0.125f}, {FillMethod::Radial360, 3, true, 1.0f},
      {FillMethod::Radial180, 0, true, 0.5f},  {FillMethod::Radial90, 0, false, 0.5f},
  };
  // Centred on the origin, so the signs of x and y tell the quadrants apart in the quarter check
  // below. Its area is 20000.
  const engine::Rect rect{-100, -50, 200, 100};
  for (const Case& c : cases) {
    Image image;
    image.type = ImageType::Filled;
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.fillClockwise = c.clockwise;
    image.fillAmount = c.amount;
    UiMesh mesh;
    image.BuildMesh(mesh, rect, Color::White());
    // -1 marks a case without an exact share, here only the radial 0.6. The eighth of a turn is
    // expected to cover exactly 0.125 although the rectangle is twice as wide as high; a true 45
    // degree ray from the bottom midpoint would cover 0.0625. So the sweep is measured as if the
    // rectangle were stretched from a square.
    const float expected = c.method == FillMethod::Horizontal || c.method == FillMethod::Vertical || c.amount == 0.5f ||
                                   c.amount == 1.0f || c.amount == 0.125f
                               ? c.amount
                               : -1;
    if (expected >= 0) {
      // Sweeps that end on a corner or an edge midpoint cover exactly their share of a rectangle.
      EXPECT_NEAR(MeshArea(mesh) / (rect.width * rect.height), expected, 1e-3f) << int(c.method) << " " << c.amount;
    } else {
      // A sweep of 0.6 has passed the half but not the three quarters, so its area must lie
      // between 10000 and 15000.
      EXPECT_GT(MeshArea(mesh), 0.5f * rect.width * rect.height);
      EXPECT_LT(MeshArea(mesh), 0.75f * rect.width * rect.height);
    }
  }
  // A radial 360 from the top, clockwise, a quarter: the upper-right quadrant.
  Image quarter;
  // Fill method and direction are not set, so this check also depends on Image's defaults being a
  // clockwise full-circle fill.
  quarter.type = ImageType::Filled;
  quarter.fillOrigin = 2;
  quarter.fillAmount = 0.25f;
  UiMesh mesh;
  quarter.BuildMesh(mesh, rect, Color::White());
  for (const UiVertex& v : mesh.vertices) {
    EXPECT_GE(v.position.x, -1e-3f);
    EXPECT_GE(v.position.y, -1e-3f);
  }
  EXPECT_NEAR(MeshArea(mesh), rect.width * rect.height / 4, 1e-2f);
}

TEST_F(DrawTest, SlicedSpritesKeepTheirBorders) {
  Image image;
  image.sprite = Sprite::Create(Checker(), {}, {1, 1, 1, 1});
  ASSERT_TRUE(image.sprite);
  image.type = ImageType::Sliced;
  UiMesh mesh;
  // The borders are one texel wide and become one unit wide in the mesh, while the middle
  // stretches to fill 300x60. The nine quads share no vertices: 9 * 4 = 36.
  image.BuildMesh(mesh, {0, 0, 300, 60}, Color::White());
  ASSERT_EQ(mesh.vertices.size(), 36u);  // nine quads
  // The lower-left corner quad is one border wide and samples the texture's first texel.
  EXPECT_EQ(mesh.vertices[2].position, Vec2(1, 1));
  // One texel of a texture 4 wide is 1 / 4 = 0.25.
  EXPECT_NEAR(mesh.vertices[2].uv.x, 0.25f, 1e-6f);
  LogCapture log;
  EXPECT_FALSE(Sprite::Create(Checker(), {0, 0, 8, 8})) << "a rect outside the texture is refused";
  EXPECT_EQ(log.Count(LogLevel::Warning, "Sprite rect (0, 0, 8, 8) lies outside its 4x4 texture"), 1);
  // Left and right borders of 3 need 6 texels, but the empty rect stands for the whole texture,
  // which has 4.
  EXPECT_FALSE(Sprite::Create(Checker(), {}, {3, 0, 3, 0})) << "borders wider than the rect are refused";
  EXPECT_EQ(log.Count(LogLevel::Warning, "Sprite border (3, 0, 3, 0) does not fit its 4x4 rect"), 1);
}

TEST_F(DrawTest, CameraCanvasDrawsThroughItsCamera) {
  SceneObject* cam = CreateObject("Camera");
  cam->transform().SetPosition({0, 1, -5});
  auto* camera = cam->AddComponent<Camera>();
  camera->rect = {0, 0.5f, 1, 0.5f};  // the upper half
  canvas->SetCamera(camera);
  canvas->planeDistance = 1;
  MakeImage("Dot", {0, 0});
  Frame();
  ASSERT_EQ(ui.drawList().batches.size(), 1u);
  const UiBatch& b = ui.drawList().batches[0];
  EXPECT_TRUE(b.depthTest);
  // The upper half of a 1170 pixel high window starts at 585 and is 585 high.
  EXPECT_EQ(b.viewport[1], 1170 / 2);
  EXPECT_EQ(b.viewport[3], 1170 / 2);
  // The canvas covers the camera's rectangle: its corners map to the viewport's clip corners.
  const Vec4 lowerLeft = b.transform * Vec4(0, 585, 0, 1);
  // Vertices stay in window pixels, so the batch's matrix has to take (0, 585) to (-1, -1) and
  // (540, 1170) to (1, 1) after the division by w.
  const Vec4 upperRight = b.transform * Vec4(540, 1170, 0, 1);
  EXPECT_NEAR(lowerLeft.x / lowerLeft.w, -1, 1e-3f);
  EXPECT_NEAR(lowerLeft.y / lowerLeft.w, -1, 1e-3f);
  EXPECT_NEAR(upperRight.x / upperRight.w, 1, 1e-3f);
  EXPECT_NEAR(upperRight.y / upperRight.w, 1, 1e-3f);
  EXPECT_NEAR(canvas->size().x, 1080, 1e-3f);
  // Without a camera the canvas goes back to drawing over the scene, with no depth test.
  canvas->SetCamera(nullptr);
  Frame();
  EXPECT_FALSE(ui.drawList().batches[0].depthTest);
}

}  // namespace
}  // namespace engine::testing_ui
