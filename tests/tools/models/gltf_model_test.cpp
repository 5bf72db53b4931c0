// The glTF model loader: trees, names, placement and handedness on written files; binary and text
// files of one model load the same; clear reports and null results for malformed ones.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/asset_store.h"
#include "engine/render/gltf_model.h"
#include "engine/render/renderer.h"
#include "tools/models/gltf_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace trickshot;
using engine::Vec3;

namespace {

// Each test writes its files into a temporary folder of its own process and loads them through a
// store rooted there. Load paths leave out the extension: "FBX/Crate" finds FBX/Crate.gltf.
class GltfModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterRenderComponents();
    dir_ = std::filesystem::temp_directory_path() / ("gltf_model_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    // WriteText doesn't create folders: without this one its stream would fail to open, and the
    // text would be lost without an error.
    std::filesystem::create_directories(dir_ / "FBX");
    store_.AddRoot(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void WriteText(const std::string& path, const std::string& text) { std::ofstream(dir_ / path) << text; }
  // The path must match exactly, while the reason need only contain the given words, so the
  // wording around them may change.
  bool Reported(const std::string& path, const std::string& reason) {
    for (const auto& issue : store_.report().issues())
      if (issue.file == path && issue.reason.find(reason) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir_;
  engine::AssetStore store_;
};

// The model shared by the tests below: a drawn mesh, a collider and a turned child with a mesh of
// its own, all made from one box. The tests read the children by position, so the order in which
// they are added matters.
models::ModelNode Model() {
  models::ModelNode root{"Crate", Vec3(0), engine::Quat(1, 0, 0, 0), nullptr, {}};
  models::KitMesh box;
  // A box off to the right (+x) and up, so the mirror is visible.
  box.Box({0.5f, 0, -0.5f}, {1.5f, 1, 0.5f}, engine::Color(1, 0, 0, 1));
  root.AddMesh("Mesh", "CrateBody", box, {0, 0.25f, 0});
  root.AddMesh("Collider", "Collider", box);
  models::ModelNode& child = root.AddChild("Lid", {2, 0, 0});
  // A quarter turn looks different when mirrored: a loader that got the handedness wrong would
  // give -90 degrees instead of 90. A half turn or none would hide that.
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
    // Triangle t owns the three indices from t * 3 on.
    const Vec3 a = m.vertices()[idx[size_t(t) * 3]], b = m.vertices()[idx[size_t(t) * 3 + 1]], c = m.vertices()[idx[size_t(t) * 3 + 2]];
    // Mirroring one axis also reverses the winding of each triangle. Had the positions been
    // mirrored back but not the order of the corners, the cross product would point into the box
    // and the dot product would be negative.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m.normals()[idx[size_t(t) * 3]]), 0) << t;
  }
  engine::SceneObject& collider = root->transform().GetChild(1)->sceneObject();
  EXPECT_NE(collider.GetComponent<engine::MeshFilter>(), nullptr);
  // The collider keeps its mesh for its shape but gets no renderer, so it isn't drawn.
  EXPECT_EQ(collider.GetComponent<engine::MeshRenderer>(), nullptr);
  engine::SceneObject& lid = root->transform().GetChild(2)->sceneObject();
  EXPECT_NEAR(lid.transform().localPosition().x, 2.0f, 1e-5f);
  EXPECT_NEAR(engine::math::Angle(lid.transform().localRotation(), engine::math::Euler(0, 90, 0)), 0, 0.01f);
  // The same file as one mesh: the visible nodes combined, colliders left out.
  auto combined = store_.Load<engine::Mesh>("FBX/Crate");
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined->name, "Crate");
  // The body and the lid are the same box, so the combined mesh has twice the vertices of one.
  // Three times would mean that the collider had been taken in.
  EXPECT_EQ(combined->vertexCount(), 2 * m.vertexCount());
}

// Compares exactly, without a tolerance: both sides are expected to hold the very same numbers,
// not merely close ones.
void ExpectSameMesh(const engine::Mesh& a, const engine::Mesh& b, const std::string& where) {
  EXPECT_EQ(a.name, b.name) << where;
  EXPECT_EQ(a.vertices(), b.vertices()) << where;
  EXPECT_EQ(a.normals(), b.normals()) << where;
  EXPECT_EQ(a.uvs(), b.uvs()) << where;
  EXPECT_EQ(a.colors(), b.colors()) << where;
  EXPECT_EQ(a.triangles(), b.triangles()) << where;
}

// Names, placement, meshes and renderers of two loaded trees are equal, node for node.
void ExpectSameTree(engine::SceneObject& a, engine::SceneObject& b, const std::string& where) {
  // The path from the model down to this node, so that a failure deep in the tree says where it
  // happened.
  const std::string here = where + "/" + a.name();
  // ASSERT leaves this call only. The caller goes on with the next child, so one run can report
  // differences in several branches.
  ASSERT_EQ(a.name(), b.name()) << where;
  EXPECT_EQ(a.transform().localPosition(), b.transform().localPosition()) << here;
  EXPECT_EQ(a.transform().localRotation(), b.transform().localRotation()) << here;
  EXPECT_EQ(a.transform().localScale(), b.transform().localScale()) << here;
  auto* filterA = a.GetComponent<engine::MeshFilter>();
  auto* filterB = b.GetComponent<engine::MeshFilter>();
  // Both nodes must have a mesh filter or both lack one, since the next line reads the two after
  // testing just the first.
  ASSERT_EQ(filterA == nullptr, filterB == nullptr) << here;
  if (filterA) ExpectSameMesh(*filterA->sharedMesh(), *filterB->sharedMesh(), here);
  EXPECT_EQ(a.GetComponent<engine::MeshRenderer>() == nullptr, b.GetComponent<engine::MeshRenderer>() == nullptr) << here;
  // The loop takes its length from a, so the counts must agree before b is indexed with it.
  ASSERT_EQ(a.transform().childCount(), b.transform().childCount()) << here;
  for (int i = 0; i < a.transform().childCount(); ++i)
    ExpectSameTree(a.transform().GetChild(i)->sceneObject(), b.transform().GetChild(i)->sceneObject(), here);
}

// Loads the model at `path` from both stores, as a template and as one mesh, and compares them.
void ExpectSameModel(engine::AssetStore& a, engine::AssetStore& b, const std::string& path) {
  auto prefabA = a.Load<engine::Prefab>(path);
  auto prefabB = b.Load<engine::Prefab>(path);
  ASSERT_NE(prefabA, nullptr) << path;
  ASSERT_NE(prefabB, nullptr) << path;
  ExpectSameTree(*prefabA->root(), *prefabB->root(), path);
  auto meshA = a.Load<engine::Mesh>(path);
  auto meshB = b.Load<engine::Mesh>(path);
  // A model may give no single mesh, as long as both stores agree on that.
  ASSERT_EQ(meshA == nullptr, meshB == nullptr) << path;
  if (meshA) ExpectSameMesh(*meshA, *meshB, path);
}

TEST_F(GltfModelTest, WritingIsDeterministic) {
  // Each call builds a new tree, so the equality holds between separate builds and not just for
  // one object written twice.
  EXPECT_EQ(models::GltfText(Model()), models::GltfText(Model()));
  EXPECT_EQ(models::GlbBytes(Model()), models::GlbBytes(Model()));
}

TEST_F(GltfModelTest, ABinaryFileLoadsTheSameModelAsTheTextFile) {
  const std::filesystem::path binaryDir = dir_ / "binary";
  std::string error;
  ASSERT_TRUE(models::WriteGltf(dir_ / "FBX/Crate.gltf", Model(), error)) << error;
  // The binary copy goes under a root of its own, because both files answer to the path
  // "FBX/Crate" and one store couldn't tell which was meant. Its folders don't exist yet, so
  // WriteGltf has to create them. Base64 spends four characters on three bytes, which makes the
  // text file the larger one.
  ASSERT_TRUE(models::WriteGltf(binaryDir / "FBX/Crate.glb", Model(), error)) << error;
  // A binary file carries the buffer as bytes, not base64 text.
  EXPECT_LT(std::filesystem::file_size(binaryDir / "FBX/Crate.glb"), std::filesystem::file_size(dir_ / "FBX/Crate.gltf"));
  engine::AssetStore binary;
  binary.AddRoot(binaryDir);
  ExpectSameModel(store_, binary, "FBX/Crate");
  // Equal trees don't rule out that both loads complained, so the reports are checked as well.
  EXPECT_TRUE(store_.report().issues().empty());
  EXPECT_TRUE(binary.report().issues().empty());
}

// The game ships the generator's models as binary files; written as text by the same generator
// (its readable output), every one of them loads the same.
TEST_F(GltfModelTest, EveryGeneratedModelLoadsTheSameAsItsTextForm) {
  const char* build = std::getenv("TRICKSHOT_BUILD_DIR");
  // Building a path from a null pointer is undefined, so the test must stop here when the variable
  // is missing.
  ASSERT_NE(build, nullptr);
  const std::filesystem::path shipped = std::filesystem::path(build) / "assets";
  const std::filesystem::path text = dir_ / "text";
  // The quotes keep a path with spaces in one piece when the shell splits the command.
  const std::string command = "'" + (std::filesystem::path(build) / "tools/models/trickshot_models").string() + "' --out '" +
                              text.string() + "' --readable > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  engine::AssetStore shippedStore, textStore;
  shippedStore.AddRoot(shipped);
  textStore.AddRoot(text);
  int models = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(text)) {
    // The generator's output may hold other files too; the text models decide which paths are
    // compared.
    if (entry.path().extension() != ".gltf") continue;
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), text);
    // replace_extension changes the path it is called on, so it works on a copy and leaves
    // relative intact for the checks that follow.
    EXPECT_TRUE(std::filesystem::exists(shipped / std::filesystem::path(relative).replace_extension(".glb"))) << relative;
    EXPECT_FALSE(std::filesystem::exists(shipped / relative)) << relative << ": a stale text model beside the binary one";
    // Without its extension the path fits both stores: FBX/Crate.gltf becomes FBX/Crate, which
    // finds the .glb in one and the .gltf in the other.
    ExpectSameModel(shippedStore, textStore, std::filesystem::path(relative).replace_extension().generic_string());
    ++models;
  }
  // With an empty output folder the loop would compare nothing and pass; the count rules that out.
  EXPECT_GT(models, 50);  // props, debris and character parts
  EXPECT_TRUE(shippedStore.report().issues().empty());
  EXPECT_TRUE(textStore.report().issues().empty());
}

TEST_F(GltfModelTest, MalformedFilesAreReportedWithTheirPathAndGiveNull) {
  // One way to fail for each case: text that isn't JSON, a scene without nodes, a node that uses
  // mesh 3 where no meshes exist, two nodes that are each other's child, and an accessor larger
  // than its data. The last asks for 30 positions of three 4-byte floats, 360 bytes, from a buffer
  // of 12.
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
    // Counts the warnings that begin with this path and contain the text. A count lets the checks
    // below demand exactly one line, so a reason logged twice fails just like a missing one.
    int n = 0;
    for (const auto& line : log.Lines())
      n += line.level == engine::LogLevel::Warning && line.text.starts_with("Data: " + path + ": ") &&
           line.text.find(text) != std::string::npos;
    return n;
  };
  for (const auto& c : cases) {
    WriteText(std::string("FBX/") + c.name + ".gltf", c.text);
    const std::string path = std::string("FBX/") + c.name;
    // A new capture for each case keeps lines from the earlier ones out of the counts.
    engine::LogCapture log;
    EXPECT_EQ(store_.Load<engine::Prefab>(path), nullptr) << c.name;
    EXPECT_TRUE(Reported(path, c.reason)) << c.name;
    EXPECT_EQ(logged(log, path, c.reason), 1) << c.name;
    EXPECT_EQ(logged(log, path, ".gltf could not be loaded"), 1) << c.name;
  }
  engine::LogCapture log;
  // This file has already failed to load as a template. Asking for it as a mesh must give null
  // again and log the reason anew, not fail silently because of the earlier attempt.
  EXPECT_EQ(store_.Load<engine::Mesh>("FBX/NoNodes"), nullptr);
  EXPECT_EQ(logged(log, "FBX/NoNodes", "no nodes"), 1);
}

}  // namespace
