/*
 * Registers the component types and asset loaders that content files need, so that documents and
 * images can be turned into engine objects. A JSON asset passes through DocumentOf, which checks
 * its type name, and then through a reader driven by Reflect. The types given to RegisterReflected
 * are filled in directly, while a material is read into MaterialDocument first and then applied to
 * an engine material. A loader returns null when its source cannot be used, but an unknown shader
 * is reported and replaced.
 */
#include "src/meshes/content_loaders.h"

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/data/asset_store.h"
#include "engine/data/json_io.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "src/foundation/object_pool.h"
#include "src/meshes/mesh_assets.h"
#include "src/meshes/mesh_object.h"

#include <fmt/format.h>

namespace trickshot {

namespace {

// The document of `source` when it is an object whose "type" is `typeName`; null after a report.
std::optional<engine::Json> DocumentOf(const engine::AssetSource& source, std::string_view typeName) {
  std::optional<std::string> text = source.ReadText();
  if (!text) return std::nullopt;
  std::optional<engine::Json> doc = engine::ParseJson(*text, source.path, source.report);
  if (!doc) return std::nullopt;
  // The order of the tests matters: the key is looked up only in an object, and the get further
  // down is reached only when the value is a string.
  if (!doc->is_object() || !doc->contains("type") || !(*doc)["type"].is_string()) {
    source.report.Add(source.path, "type", fmt::format("missing: a {} document names its type", typeName));
    return std::nullopt;
  }
  if ((*doc)["type"].get<std::string>() != typeName) {
    source.report.Add(source.path, "", fmt::format("it is a {}, not a {}", (*doc)["type"].get<std::string>(), typeName));
    return std::nullopt;
  }
  return doc;
}

template <class T>
void RegisterReflected(const char* typeName) {
  // The loader keeps typeName as a bare pointer, so the text must outlive the registration; the
  // calls below pass string literals.
  engine::RegisterAssetLoader<T>(std::string("content-") + typeName, "json",
                                 [typeName](const engine::AssetSource& source) -> std::shared_ptr<engine::Asset> {
                                   std::optional<engine::Json> doc = DocumentOf(source, typeName);
                                   if (!doc) return nullptr;
                                   auto asset = std::make_shared<T>();
                                   engine::JsonReadOptions options;
                                   options.file = source.path;
                                   options.assets = &source.store;
                                   options.reportUnknownFields = true;
                                   engine::JsonReader reader(*doc, source.report, options);
                                   asset->Reflect(reader);
                                   // The type field is exempt because DocumentOf has already used
                                   // it. The call comes after Reflect, since the fields visited
                                   // there are the known ones.
                                   reader.ReportUnknownFields({"type"});
                                   return asset;
                                 });
}

// The reflected form of a material document.
struct MaterialDocument {
  // The values here stand for fields that a document leaves out, so a file with only its type
  // gives a white Lit material without emission.
  std::string shader = "Lit";
  engine::Color color = engine::Color::White();
  engine::Color emissionColor = engine::Color::Black();
  bool emission = false;
  std::shared_ptr<engine::Texture> mainTexture;
  int renderQueue = -1;
  std::vector<std::string> keywords;
  void Reflect(engine::FieldVisitor& v) {
    v.Field("shader", shader);
    v.Field("color", color);
    v.Field("emissionColor", emissionColor);
    v.Field("emission", emission);
    v.Field("mainTexture", mainTexture);
    v.Field("renderQueue", renderQueue);
    v.Field("keywords", keywords);
  }
};

std::shared_ptr<engine::Asset> LoadMaterial(const engine::AssetSource& source) {
  std::optional<engine::Json> doc = DocumentOf(source, "Material");
  if (!doc) return nullptr;
  MaterialDocument d;
  engine::JsonReadOptions options;
  options.file = source.path;
  options.assets = &source.store;
  options.reportUnknownFields = true;
  engine::JsonReader reader(*doc, source.report, options);
  d.Reflect(reader);
  reader.ReportUnknownFields({"type"});
  if (!engine::FindShader(d.shader)) source.report.Add(source.path, "shader", fmt::format("unknown shader \"{}\"; Lit used", d.shader));
  auto m = std::make_shared<engine::Material>(engine::FindShader(d.shader) ? d.shader : "Lit");
  // The name keeps the extension: props/crate.json becomes crate.json. For a path without a slash,
  // rfind gives npos, and npos + 1 wraps to 0, so the whole path is used.
  m->name = source.path.substr(source.path.rfind('/') + 1);
  m->SetColor("_Color", d.color);
  m->SetColor("_EmissionColor", d.emissionColor);
  // The emission colour is set either way; the flag decides whether this line turns the keyword
  // on, and the keywords list can still name it.
  if (d.emission) m->EnableKeyword("_EMISSION");
  for (const std::string& k : d.keywords) m->EnableKeyword(k);
  if (d.mainTexture) m->SetTexture("_MainTex", d.mainTexture);
  m->SetRenderQueue(d.renderQueue);
  return m;
}

}  // namespace

void RegisterContentLoaders() {
  // The static's initializer runs on the first call alone, so later calls do not repeat the
  // registrations.
  static const bool once = [] {
    engine::RegisterRenderComponents();
    engine::RegisterPhysicsTypes();
    engine::RegisterPhysics2DTypes();
    engine::RegisterComponentType<engine::Animator>();
    RegisterMeshComponents();
    RegisterMeshAssets();
    RegisterPoolComponents();
    RegisterReflected<engine::AnimationClip>("AnimationClip");
    RegisterReflected<engine::AnimatorController>("AnimatorController");
    RegisterReflected<engine::PhysicsMaterial>("PhysicsMaterial");
    engine::RegisterAssetLoader<engine::Material>("content-Material", "json", LoadMaterial);
    engine::RegisterAssetLoader<engine::Texture>("content-Texture", "png",
                                                 [](const engine::AssetSource& source) -> std::shared_ptr<engine::Asset> {
                                                   // An image carries no type field, so it skips
                                                   // DocumentOf; a failed load is reported and returned
                                                   // as null.
                                                   engine::TexturePtr t = engine::LoadTexture(source.file);
                                                   if (!t) source.report.Add(source.path, "", "not a readable image");
                                                   return t;
                                                 });
    return true;
  }();
  (void)once;
}

}  // namespace trickshot
