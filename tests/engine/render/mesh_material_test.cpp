// Meshes (building, bounds, combining) and materials (properties, keywords, own copies).
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Mesh, BuildFromArraysAndRefuseBadTriangles) {
  LogCapture log;
  Mesh m;
  m.name = "tri";
  // Vertices go in before triangles because indices are checked against the vertex count: with
  // three vertices, index 3 is already out of range.
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  // The first list is not a multiple of three and the second points past the last vertex. Each
  // refusal logs one warning and leaves the mesh without triangles.
  EXPECT_FALSE(m.SetTriangles({0, 1}));
  EXPECT_FALSE(m.SetTriangles({0, 1, 3}));
  EXPECT_EQ(log.Count(LogLevel::Warning, "Mesh 'tri'"), 2);
  EXPECT_EQ(m.triangleCount(), 0);
  EXPECT_TRUE(m.SetTriangles({0, 1, 2}));
  // The normal follows the winding: (0,1,0) x (1,0,0) = (0,0,-1).
  m.RecalculateNormals();
  // Clockwise seen from -Z (in front), so the face looks towards -Z.
  EXPECT_NEAR(m.normals()[0].z, -1, 1e-5f);
  EXPECT_EQ(m.bounds().center, Vec3(0.5f, 0.5f, 0));
  m.SetAllColors(Color::Red());
  EXPECT_EQ(m.colors().size(), 3u);
}

TEST(Mesh, PrimitivesFaceOutwards) {
  const MeshPtr shapes[] = {meshes::Box({1, 2, 3}), meshes::Cylinder(0.5f, 2, 7), meshes::Capsule(0.4f, 1.8f),
                            meshes::Sphere(1)};
  for (const MeshPtr& m : shapes) {
    SCOPED_TRACE(m->name);
    ASSERT_GT(m->triangleCount(), 0);
    const auto& v = m->vertices();
    const auto& t = m->triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
      const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
      // The shapes are convex and centred on the origin, so a triangle's centroid also serves as
      // its outward direction. A shape built around another point would need its centre subtracted
      // first. The second check ties the stored normal to the same winding.
      const Vec3 n = glm::cross(b - a, c - a);
      EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0) << "triangle " << i / 3 << " faces inwards";
      EXPECT_GT(glm::dot(n, m->normals()[t[i]]), 0) << "normal disagrees with winding";
    }
  }
  EXPECT_EQ(meshes::Box({1, 2, 3})->bounds().size(), Vec3(1, 2, 3));
  // The height passed to Capsule includes both round caps: 1.8 is the full size in y, not the
  // length of the straight part.
  EXPECT_NEAR(meshes::Capsule(0.4f, 1.8f)->bounds().size().y, 1.8f, 1e-5f);
}

TEST(Mesh, CombineTransformsEveryPart) {
  const MeshPtr box = meshes::Box(Vec3(1));
  Mat4 right = glm::translate(Mat4(1), Vec3(5, 0, 0));
  Mat4 mirrored = glm::scale(Mat4(1), Vec3(-1, 1, 1));
  // The null part is skipped with a warning that gives its index, leaving three boxes of 12
  // triangles, 36 in all. The shifted box reaches x = 5 + 0.5, while the mirrored one covers the
  // same space as the first, so the minimum stays at -0.5.
  const CombineInstance parts[] = {{box.get(), Mat4(1)}, {box.get(), right}, {nullptr, Mat4(1)}, {box.get(), mirrored}};
  LogCapture log;
  MeshPtr all = CombineMeshes(parts);
  EXPECT_EQ(log.Count(LogLevel::Warning, "part 2 has no mesh"), 1);
  EXPECT_EQ(all->triangleCount(), 36);
  EXPECT_NEAR(all->bounds().max().x, 5.5f, 1e-5f);
  EXPECT_NEAR(all->bounds().min().x, -0.5f, 1e-5f);
  // The mirrored copy keeps its faces outward.
  const auto& v = all->vertices();
  const auto& t = all->triangles();
  // Two boxes of 12 triangles come first, so index 24 * 3 = 72 starts the mirrored one. Mirroring
  // flips the winding, and the combiner has to turn it back. This box is centred on the origin,
  // which the outward check needs; the one at x = 5 would not suit it.
  for (size_t i = 24 * 3; i < t.size(); i += 3) {
    const Vec3 n = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    EXPECT_GT(glm::dot(n, (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f), 0);
  }
}

TEST(Material, PropertiesByNameWithDefaults) {
  LogCapture log;
  MaterialPtr m = Material::Create("Lit", Color::Red());
  EXPECT_EQ(m->GetColor("_Color"), Color::Red());
  EXPECT_FALSE(m->HasProperty("_EmissionColor"));
  m->SetColor("_EmissionColor", Color(20, 20, 20));
  EXPECT_TRUE(m->HasProperty("_EmissionColor"));
  // Reading a float as an int rounds to nearest: 2.6 gives 3, where truncation would give 2. Going
  // the other way, an int can be read back as a float, even under a name like "_Custom".
  m->SetFloat("_Stencil", 2.6f);
  EXPECT_EQ(m->GetInt("_Stencil"), 3);
  m->SetInt("_Stencil", 4);
  EXPECT_FLOAT_EQ(m->GetFloat("_Stencil"), 4);
  EXPECT_EQ(m->stencilReference(), 4);
  m->SetInt("_Custom", 7);
  EXPECT_FLOAT_EQ(m->GetFloat("_Custom"), 7);
  // A colour that was never set reads as white.
  EXPECT_EQ(m->GetColor("_Missing"), Color::White());
  m->SetColor("_DissolveTime", Color::Red());
  EXPECT_EQ(log.Count(LogLevel::Warning, "is not a colour"), 1);
  m->EnableKeyword("_EMISSION");
  EXPECT_TRUE(m->emissionEnabled());
  m->DisableKeyword("_EMISSION");
  EXPECT_FALSE(m->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m->renderQueue(), render_queue::kGeometry);
  // An unknown shader name falls back to "Lit" with a warning, so the material still has a usable
  // shader.
  Material unknown("NoSuchShader");
  EXPECT_EQ(unknown.shader().name, "Lit");
  EXPECT_EQ(log.Count(LogLevel::Warning, "unknown shader 'NoSuchShader'"), 1);
}

TEST(Material, RendererCopiesLeaveTheSharedMaterialAlone) {
  Engine engine;
  MaterialPtr theme = Material::Create("Lit", Color::White());
  auto* a = engine.scene().CreateObject("A")->AddComponent<MeshRenderer>();
  auto* b = engine.scene().CreateObject("B")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(theme);
  b->SetSharedMaterial(theme);
  // The first material() call gives the renderer its own copy and the next returns that same copy,
  // which is why sharedMaterial() later shows queue 3100. Renderer b never asks, so it keeps the
  // theme itself.
  a->material()->SetColor("_Color", Color::Red());
  a->material()->SetRenderQueue(3100);
  EXPECT_EQ(theme->GetColor("_Color"), Color::White());
  EXPECT_EQ(b->sharedMaterial(), theme);
  EXPECT_NE(a->sharedMaterial(), theme);
  EXPECT_EQ(a->sharedMaterial()->renderQueue(), 3100);
  EXPECT_TRUE(a->ownsMaterial(0));
  // A second slot (an outline) is copied only when asked for.
  a->SetSharedMaterials({a->sharedMaterial(), theme});
  // Assigning shared materials drops ownership of every slot, even when slot 0 gets back the very
  // copy the renderer made. The materials() call below copies again.
  EXPECT_FALSE(a->ownsMaterial(0));
  const auto& own = a->materials();
  EXPECT_NE(own[1], theme);
  EXPECT_TRUE(a->ownsMaterial(1));
}

}  // namespace
}  // namespace engine
