// trickshot_content_sheet: a turntable of every generated prop, character and effect, rendered in
// a window; with --screenshot FILE it renders a fixed number of frames and writes a PNG.
//
//   xvfb-run -a -s "-screen 0 1700x1100x24" build/debug/tools/models/trickshot_content_sheet --screenshot sheet.png
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/asset_store.h"
#include "engine/data/instantiate.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/light.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "src/meshes/content_loaders.h"
#include "src/meshes/mesh_assets.h"

#include <cstdio>
#include <string>

using namespace engine;
using trickshot::MeshAssets;
using trickshot::ObjectType;

namespace {

// Turns its object slowly about +y.
class Turntable : public Behaviour {
  TRICKSHOT_TYPE(Turntable)
 public:
  float yaw = 0;
  void Update() override {
    // 20 degrees per second, a full turn in 18 seconds. yaw may be set beforehand to choose the
    // starting angle.
    yaw += 20.0f * Time::deltaTime();
    // Sets the whole local rotation each time, so another rotation given to this object would be
    // lost. Objects that need a fixed facing must not carry this component.
    transform().SetLocalEulerAngles({0, yaw, 0});
  }
};

// A sample theme colour per prop kind (the game tints props with its theme's palette).
Color KindColor(ObjectType type) {
  // Kinds without a case, such as Button, fall through to white.
  switch (type) {
    case ObjectType::StaticObject: return {0.93f, 0.9f, 0.84f};
    case ObjectType::MoveableObject: return {0.36f, 0.55f, 0.98f};
    case ObjectType::DynamicObject: return {0.98f, 0.66f, 0.25f};
    case ObjectType::Bomb: return {0.9f, 0.24f, 0.21f};
    case ObjectType::SpinningObject: return {0.62f, 0.42f, 0.9f};
    case ObjectType::Destructible: return {0.55f, 0.82f, 0.58f};
    case ObjectType::Shield: return {0.35f, 0.85f, 1.0f};
    case ObjectType::Attractor: return {1.0f, 0.55f, 0.7f};
    case ObjectType::Floor: return {0.85f, 0.78f, 0.64f};
    default: return Color::White();
  }
}

// Merges the world bounds of the renderers under root, in world space, so position and scale must
// be set before the call.
Bounds TreeBounds(SceneObject& root) {
  Bounds b;
  bool first = true;
  for (auto* r : root.GetComponentsInChildren<Renderer>(false)) {
    // A renderer that reports no geometry is passed over unless it is a MeshRenderer; the
    // zero-extents test below then drops those that turn out to be empty.
    if (!r->HasGeometry() && !dynamic_cast<MeshRenderer*>(r)) continue;
    const Bounds w = r->worldBounds();
    if (w.extents == Vec3(0)) continue;
    // The first box is copied, not merged, so the default-constructed Bounds never counts towards
    // the result.
    if (first) b = w;
    else b.Encapsulate(w);
    first = false;
  }
  // With nothing measurable, a small box at the root's position still gives the object some room
  // on the shelf.
  if (first) b = {root.transform().position(), Vec3(0.3f)};
  return b;
}

// Shared by the row wrapping and by the camera distance in main, so changing it moves both.
constexpr float kShelfWidth = 44;

// Lays items out in rows from the back (+z) to the front, left to right.
class Shelf {
 public:
  explicit Shelf(float width) : width_(width) {}
  // Places a copy of `original` (scaled, standing on the ground) in the current row.
  SceneObject* Place(const SceneObject& original, float scale = 1, bool turn = true, float extraGap = 0) {
    // The copy is measured at this spot, and the offset is subtracted again to make centre and
    // lowest relative to the copy's own origin.
    const Vec3 away(0, -100, 0);
    SceneObject* copy = Instantiate(original, away, Quat(1, 0, 0, 0));
    copy->transform().SetLocalScale(Vec3(scale));
    const Bounds b = TreeBounds(*copy);
    const Vec3 centre = b.center - away, lowest = b.min() - away;
    SceneObject* pivot = CreateObject(original.name() + " turntable");
    if (turn) pivot->AddComponent<Turntable>()->yaw = 30;
    copy->transform().SetParent(&pivot->transform(), false);
    // Puts the copy's centre over the pivot's axis and its underside at the pivot's height. If the
    // lowest point is 0.5 below the copy's origin, lowest.y is -0.5 and the copy is raised by 0.5.
    copy->transform().SetLocalPosition({-centre.x, -lowest.y, -centre.z});
    const Vec3 size = b.size();
    // A turning item sweeps round, so its longer horizontal side counts both ways: a 4 by 1 item
    // takes 4.2 in width and 4 in depth. A still one takes its real x and z sizes.
    const float w = turn ? std::max(size.x, size.z) * 1.05f : size.x;
    Add(*pivot, w, turn ? std::max(size.x, size.z) : size.z, extraGap);
    // Returns the copy, not the pivot that positions it; callers reach the pivot as the copy's
    // parent.
    return copy;
  }
  // Puts `pivot` in the current row, `width` wide and `depth` deep.
  void Add(SceneObject& pivot, float width, float depth, float extraGap = 0) {
    // The empty-row test lets an item wider than the shelf have a row of its own, without first
    // closing a row that holds nothing.
    if (cursor_ + width > width_ && !row_.empty()) NewRow();
    // Position is provisional: x counts from the row's left end at 0, and z stays 0 until NewRow.
    // The last row therefore needs a closing NewRow call.
    pivot.transform().SetPosition({cursor_ + width / 2, pivot.transform().position().y, 0});
    row_.push_back({&pivot, width});
    depth_ = std::max(depth_, depth);
    cursor_ += width + gap_ + extraGap;
  }
  // Widths 2 and 3 stand at x = 1 and 4.4 with the cursor at 6.8. Taking off the last gap leaves
  // 5.9 used, so they move to -1.95 and 1.45, and the row spans -2.95 to 2.95.
  void NewRow() {
    // Centre the finished row and move to the next one, nearer the camera.
    const float used = cursor_ - gap_;
    for (auto& [pivot, w] : row_) {
      Vec3 p = pivot->transform().position();
      pivot->transform().SetPosition({p.x - used / 2, p.y, z_});
    }
    // The step uses the deepest item of the row just finished: depth 4 moves the next row by 5.2.
    // On an empty row the depth is 0 and z still moves by 1.2.
    z_ -= depth_ + 1.2f;
    row_.clear();
    cursor_ = 0;
    depth_ = 0;
  }
  // After NewRow this is where the next row would stand, one step past the last one placed.
  float z() const { return z_; }

 private:
  float width_;
  float cursor_ = 0, depth_ = 0, z_ = 0, gap_ = 0.9f;
  std::vector<std::pair<SceneObject*, float>> row_;
};

// One material is created and shared by the whole tree, replacing the materials the mesh renderers
// had.
void Tint(SceneObject& root, const Color& color) {
  auto material = Material::Create("Lit", color);
  for (auto* r : root.GetComponentsInChildren<MeshRenderer>(true)) r->SetSharedMaterial(material);
}

// Fills the shelf from back to front and reports the z range it covers. Without a mesh library it
// returns early and leaves farZ and nearZ as the caller set them.
void Build(AssetStore& store, float& farZ, float& nearZ) {
  MeshAssets* library = MeshAssets::Instance();
  if (!library) return;
  Shelf shelf(kShelfWidth);
  const ObjectType order[] = {ObjectType::StaticObject, ObjectType::MoveableObject, ObjectType::DynamicObject,
                              ObjectType::Bomb,         ObjectType::SpinningObject, ObjectType::Destructible,
                              ObjectType::Shield,       ObjectType::Attractor,      ObjectType::Floor};
  for (ObjectType type : order) {
    std::vector<std::string> names = MeshAssets::GetCharacterNames(type);
    // Adds a second name with the suffix Broken for each attractor. The loop walks a copy because
    // push_back may reallocate names and invalidate its iterators; names without a mesh are
    // skipped below.
    if (type == ObjectType::Attractor)
      for (const std::string& n : std::vector<std::string>(names)) names.push_back(n + "Broken");
    for (const std::string& name : names) {
      if (name == "Floor12x26" || name == "Floor16x32") continue;  // the ground itself
      SceneObject* model = library->GetMeshObject(name);
      if (!model) continue;
      SceneObject* copy = shelf.Place(*model, name == "FloorStrip2x10" ? 0.5f : 1.0f);
      Tint(*copy, KindColor(type));
    }
    // Forces a break after these two kinds. The other kinds run on in the same row until it is
    // full, and the arrows follow the floors.
    if (type == ObjectType::Destructible || type == ObjectType::Attractor) shelf.NewRow();
  }
  for (const char* arrow : {"ArrowOneWay", "ArrowTwoWay", "ArrowRotation"})
    if (SceneObject* model = library->GetMeshObject(arrow)) Tint(*shelf.Place(*model, 1.3f), Color(1, 0.85f, 0.2f));
  shelf.NewRow();
  // Debris, laid out piece by piece apart so the cuts show.
  for (const auto& debris : library->debrisObjects) {
    if (!debris || !debris->root()) continue;
    SceneObject* copy = shelf.Place(*debris->root(), 1, false);
    // Both levels are scaled so the spread is even. With unrotated parents, a child at 2 holding a
    // piece at 1 goes to 2.5 + 1.25 = 3.75, which is 1.25 times the original 3. The shelf width
    // was measured before this spread.
    for (Transform* child : copy->transform().children()) {
      child->SetLocalPosition(child->localPosition() * 1.25f);
      for (Transform* piece : child->children()) piece->SetLocalPosition(piece->localPosition() * 1.25f);
    }
    Tint(*copy, KindColor(ObjectType::Destructible));
  }
  shelf.NewRow();
  for (const char* path : {"Characters/Enemy", "Characters/Hostage", "Characters/Player", "Characters/EnemyBoss"}) {
    auto prefab = store.Load<Prefab>(path);
    if (!prefab) continue;
    SceneObject* copy = shelf.Place(*prefab->root(), std::string(path).find("Boss") != std::string::npos ? 2.6f : 1.8f, false, 0.3f);
    if (Transform* p = copy->transform().Find("RagDoll/Hips/Chest/UpperArm.R/LowerArm.R/WeaponHand/Pistol"))
      p->sceneObject().SetActive(true);
    // Turns the pivot, which is the copy's parent, by half a turn. This holds because the copy was
    // placed with turn off, so no Turntable overwrites it, and the copy stays centred because it
    // sits on the pivot's axis.
    copy->transform().parent()->SetLocalEulerAngles({0, 180, 0});
    // Hostages show their hands-up idle, the others their first.
    if (Transform* body = copy->transform().Find("Body"))
      if (auto* animator = body->sceneObject().GetComponent<Animator>())
        animator->SetFloat("IdleVariant", std::string(path).find("Hostage") != std::string::npos ? 1.0f : 0.0f);
  }
  for (const char* path : {"Templates/Bullet", "Templates/Grenade", "Templates/Rocket", "Templates/Button", "Templates/HealthBar"}) {
    auto prefab = store.Load<Prefab>(path);
    if (!prefab) continue;
    SceneObject* copy = shelf.Place(*prefab->root(), std::string(path).find("Rocket") != std::string::npos ? 1.5f : 2.0f);
    copy->SetActive(true);
  }
  shelf.NewRow();
  // Effects, frozen part-way through.
  const struct {
    const char* path;
    float at;
    float scale;
  } effects[] = {{"Effects/BombFx", 0.22f, 1.2f},          {"Effects/BulletDebrisFx", 0.1f, 2.5f},
                 {"Effects/BloodSplatterFx", 0.12f, 2.5f}, {"Effects/BloodBossFx", 0.15f, 2.5f},
                 {"Effects/AttractorNotesFx", 2.0f, 2.0f}, {"Effects/AttractorSmokeFx", 1.2f, 1.0f},
                 {"Effects/RocketFX", 0.8f, 1.5f},         {"Effects/GunFx", 0.05f, 4.0f},
                 {"Effects/ShotgunFx", 0.05f, 3.0f},       {"Effects/Confetti", 0.5f, 1.0f}};
  std::vector<std::pair<SceneObject*, float>> frozen;
  // Effects get a fixed 2.2 by 2.2 space instead of a measured one, so they go through Add with a
  // pivot made here and not through Place.
  for (const auto& e : effects) {
    auto prefab = store.Load<Prefab>(e.path);
    if (!prefab) continue;
    SceneObject* fx = Instantiate(*prefab->root());
    fx->transform().SetLocalScale(Vec3(e.scale));
    const std::string path = e.path;
    if (path.find("Smoke") != std::string::npos) fx->transform().SetLocalEulerAngles({-90, 0, 0});
    // The search is case-sensitive: "Gun" matches GunFx but not ShotgunFx, which has a small g, so
    // both words are tested.
    if (path.find("Gun") != std::string::npos || path.find("Shotgun") != std::string::npos || path.find("Debris") != std::string::npos)
      fx->transform().SetLocalEulerAngles({-60, 0, 0});
    SceneObject* pivot = CreateObject(std::string(e.path) + " stand");
    fx->transform().SetParent(&pivot->transform(), false);
    fx->transform().SetLocalPosition({0, 1.2f, 0});
    shelf.Add(*pivot, 2.2f, 2.2f);
    frozen.push_back({fx, e.at});
  }
  shelf.NewRow();
  // World-space particles stay where they were made: run them ahead once the layout is final.
  for (const auto& [fx, at] : frozen)
    if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Simulate(at);
  // The first row stands at z = 0 and later rows go towards negative z, so nearZ is the smaller
  // number.
  farZ = 0;
  nearZ = shelf.z();
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  int frames = 20;
  // An option given last, without its value, fails its test and falls through to the usage message
  // and exit code 2. The frame count has an effect only together with --screenshot.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screenshot" && i + 1 < argc) screenshot = argv[++i];
    else if (arg == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: trickshot_content_sheet [--screenshot FILE] [--frames N]\n");
      return 2;
    }
  }
  // Registration comes before the scene is built, since Build loads assets and adds Turntable
  // components.
  trickshot::RegisterContentLoaders();
  RegisterComponentType<Turntable>();
  WindowOptions wo;
  wo.title = "Trickshot content";
  wo.width = 1600;
  wo.height = 1000;
  wo.highDpi = false;
  // A screenshot run does not wait for the display's refresh; an interactive one does.
  wo.vsync = screenshot.empty();
  std::unique_ptr<Window> window = Window::Create(wo);
  if (!window) return 1;
  // Declared after the window, so it is destroyed first, and the render backend it owns goes while
  // the window still exists.
  Engine engine;
  std::unique_ptr<RenderBackend> backend = GlRenderBackend::Create(window->gles());
  if (!backend) return 1;
  auto& render = engine.AddSystem<RenderSystem>(std::move(backend));
  engine.AddSystem<AnimationSystem>();
  render.SetTargetSize(wo.width, wo.height);
  render.particleGravity = Vec3(0, -49.05f, 0);
  AssetStore store;
  store.AddDefaultRoots();
  float farZ = 0, nearZ = 0;
  engine.RegisterScene("ContentSheet", [&](Scene& scene) {
    // Has to run first: the ground and the camera below are placed from the farZ and nearZ it
    // fills in.
    Build(store, farZ, nearZ);
    SceneObject* ground = scene.CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->SetSharedMesh(meshes::Plane({80, 80}));
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Create("Lit", Color(0.9f, 0.86f, 0.78f)));
    // Slightly below zero, so the undersides of items standing at y = 0 do not share a plane with
    // the ground and flicker.
    ground->transform().SetPosition({0, -0.01f, (farZ + nearZ) / 2});
    SceneObject* cam = scene.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 30;
    camera->nearClipPlane = 1;
    camera->farClipPlane = 300;
    camera->backgroundColor = Color(0.55f, 0.72f, 0.82f);
    // Far enough to frame the whole shelf: its depth, or its width on the wide picture.
    const float span = std::max(farZ - nearZ, kShelfWidth * 0.5f);
    const Vec3 focus(0, 0, (farZ + nearZ) / 2 - 0.5f);
    // Height and distance grow with span, which keeps the viewing angle the same. The smallest
    // span, 22, puts the camera 31.9 up and 20.9 towards -z; a span of 40 gives 58 and 38.
    cam->transform().SetPosition(focus + Vec3(0, span * 1.45f, -span * 0.95f));
    cam->transform().LookAt(focus);
    SceneObject* sun = scene.CreateObject("Sun");
    sun->transform().SetEulerAngles({52, 35, 0});
    auto* light = sun->AddComponent<Light>();
    light->color = Color(1.0f, 0.96f, 0.88f);
    light->intensity = 0.6f;
    light->shadowStrength = 0.6f;
  });
  if (!engine.LoadSceneNow("ContentSheet")) return 1;
  // Asset problems are logged as warnings and do not stop the run or change the exit code.
  for (const auto& issue : store.report().issues()) Log::Warning("{}: {}: {}", issue.file, issue.path, issue.reason);
  int exitCode = 0;
  // Runs until quit is requested, or for the given number of frames when a screenshot is wanted.
  // The step is fixed, so 20 frames cover a third of a second however long they take to draw.
  for (int frame = 1; screenshot.empty() || frame <= frames; ++frame) {
    engine.RunFrame(1.0f / 60);
    if (!screenshot.empty() && frame == frames) {
      int w = 0, h = 0;
      std::vector<uint8_t> pixels;
      // Read before SwapBuffers, because the back buffer's contents are not guaranteed after a
      // swap. Failing to read or to write gives exit code 1.
      if (!render.backend().ReadPixels(w, h, pixels) || !WritePng(screenshot, w, h, pixels)) exitCode = 1;
      else Log::Info("Content sheet written to {} ({}x{})", screenshot, w, h);
    }
    window->SwapBuffers();
    if (engine.quitRequested()) break;
  }
  // The library holds templates of the store: let them go while the store is alive.
  MeshAssets::Release();
  return exitCode;
}
