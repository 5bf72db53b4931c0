// The glTF model loader: trees, names, placement and handedness on written files; clear reports
// and null results for malformed ones.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/render/gltf_model.h"
#include "engine/render/renderer.h"
#include "tools/models/gltf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace trickshot;
using engine::Vec3;

namespace {

class GltfModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterRenderComponents();
    dir_ = std::filesystem::temp_directory_path() / ("gltf_model_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "FBX");
    store_.AddRoot(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void WriteText(const std::string& path, const std::string& text) { std::ofstream(dir_ / path) << text; }
  bool Reported(const std::string& path, const std::string& reason) {
    for (const auto& issue : store_.report().issues())
      if (issue.file == path && issue.reason.find(reason) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir_;
  engine::AssetStore store_;
};

models::ModelNode Model() {
  models::ModelNode root{"Crate", Vec3(0), engine::Quat(1, 0, 0, 0), nullptr, {}};
  models::KitMesh box;
  // A box off to the right (+x) and up, so the mirror is visible.
  box.Box({0.5f, 0, -0.5f}, {1.5f, 1, 0.5f}, engine::Color(1, 0, 0, 1));
  root.AddMesh("Mesh", "CrateBody", box, {0, 0.25f, 0});
  root.AddMesh("Collider", "Collider", box);
  models::ModelNode& child = root.AddChild("Lid", {2, 0, 0});
  child.rotation = engine::math::Euler(0, 90, 0);
  child.AddMesh("MeshLid", "Lid", box);
  return root;
}

TEST_F(GltfModelTest, ATemplateKeepsNamesPlacementAndTheEnginesHandedness) {
  std::string error;
  ASSERT_TRUE(models::WriteGltf(dir_ / "FBX/Crate.gltf", Model(), error)) << error;
  auto prefab = store_.Load<engine::Prefab>("FBX/Crate");
  ASSERT_NE(prefab, nullptr);
  engine::SceneObject* root = prefab->root();
  ASSERT_EQ(root->name(), "Crate");
  ASSERT_EQ(root->transform().childCount(), 3);
  engine::SceneObject& mesh = root->transform().GetChild(0)->sceneObject();
  EXPECT_EQ(mesh.name(), "Mesh");
  EXPECT_NEAR(mesh.transform().localPosition().y, 0.25f, 1e-5f);
  ASSERT_NE(mesh.GetComponent<engine::MeshFilter>(), nullptr);
  ASSERT_NE(mesh.GetComponent<engine::MeshRenderer>(), nullptr);
  const engine::Mesh& m = *mesh.GetComponent<engine::MeshFilter>()->sharedMesh();
  EXPECT_EQ(m.name, "CrateBody");
  // Written and read back, the box stays on +x: the mirror on the way out is undone on the way in.
  EXPECT_NEAR(m.bounds().center.x, 1.0f, 1e-4f);
  EXPECT_EQ(m.colors().front(), engine::Color(1, 0, 0, 1));
  // Every triangle still faces out: its normal agrees with the stored vertex normal.
  for (int t = 0; t < m.triangleCount(); ++t) {
    const auto& idx = m.triangles();
    const Vec3 a = m.vertices()[idx[size_t(t) * 3]], b = m.vertices()[idx[size_t(t) * 3 + 1]], c = m.vertices()[idx[size_t(t) * 3 + 2]];
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m.normals()[idx[size_t(t) * 3]]), 0) << t;
  }
  engine::SceneObject& collider = root->transform().GetChild(1)->sceneObject();
  EXPECT_NE(collider.GetComponent<engine::MeshFilter>(), nullptr);
  EXPECT_EQ(collider.GetComponent<engine::MeshRenderer>(), nullptr);
  engine::SceneObject& lid = root->transform().GetChild(2)->sceneObject();
  EXPECT_NEAR(lid.transform().localPosition().x, 2.0f, 1e-5f);
  EXPECT_NEAR(engine::math::Angle(lid.transform().localRotation(), engine::math::Euler(0, 90, 0)), 0, 0.01f);
  // The same file as one mesh: the visible nodes combined, colliders left out.
  auto combined = store_.Load<engine::Mesh>("FBX/Crate");
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined->name, "Crate");
  EXPECT_EQ(combined->vertexCount(), 2 * m.vertexCount());
}

TEST_F(GltfModelTest, WritingIsDeterministic) {
  EXPECT_EQ(models::GltfText(Model()), models::GltfText(Model()));
}

TEST_F(GltfModelTest, MalformedFilesAreReportedWithTheirPathAndGiveNull) {
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"Broken", "{ not json", "malformed glTF"},
      {"NoNodes", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": []}], "scene": 0})", "no nodes"},
      {"BadMesh", R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "A", "mesh": 3}]})",
       "malformed glTF"},
      {"Cycle", R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "A", "children": [1]}, {"name": "B", "children": [0]}]})",
       "malformed glTF"},
      {"ShortBuffer",
       R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "A", "mesh": 0}],
          "meshes": [{"name": "M", "primitives": [{"attributes": {"POSITION": 0}}]}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 30, "type": "VEC3"}],
          "bufferViews": [{"buffer": 0, "byteLength": 12}],
          "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}]})",
       "malformed glTF"},
  };
  // The log says it too: the reason, then that the file could not be loaded, both with the path.
  auto logged = [](const engine::LogCapture& log, const std::string& path, const std::string& text) {
    int n = 0;
    for (const auto& line : log.Lines())
      n += line.level == engine::LogLevel::Warning && line.text.starts_with("Data: " + path + ": ") &&
           line.text.find(text) != std::string::npos;
    return n;
  };
  for (const auto& c : cases) {
    WriteText(std::string("FBX/") + c.name + ".gltf", c.text);
    const std::string path = std::string("FBX/") + c.name;
    engine::LogCapture log;
    EXPECT_EQ(store_.Load<engine::Prefab>(path), nullptr) << c.name;
    EXPECT_TRUE(Reported(path, c.reason)) << c.name;
    EXPECT_EQ(logged(log, path, c.reason), 1) << c.name;
    EXPECT_EQ(logged(log, path, ".gltf could not be loaded"), 1) << c.name;
  }
  engine::LogCapture log;
  EXPECT_EQ(store_.Load<engine::Mesh>("FBX/NoNodes"), nullptr);
  EXPECT_EQ(logged(log, "FBX/NoNodes", "no nodes"), 1);
}

}  // namespace
