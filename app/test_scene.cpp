/*
 * Fills a scene from code with a camera, a sun, solid props, a line, particles, a trail and a
 * decal, so that many kinds of drawing appear together. Two small behaviours move things
 * afterwards: one turns the figure towards the held pointer, the other carries a ball round a
 * circle. The figure's facing is read back by looking the object up by name, so the name used in
 * building and in the lookup must stay the same.
 */
#include "app/test_scene.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"

#include <cmath>

namespace trickshot::test_scene {

using namespace engine;

namespace {

// Turns its object to face the point on the ground under the held pointer.
class FacePointer : public Behaviour {
  TRICKSHOT_TYPE(FacePointer)
 public:
  void Update() override {
    // On release the last facing stays, so CharacterYaw still reports it afterwards.
    if (!Input::GetMouseButton(0)) return;
    Camera* camera = Camera::main();
    if (!camera) return;
    const Vec2 p = Input::mousePosition();
    const Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
    if (ray.direction.y > -1e-4f) return;  // not looking at the ground
    // The ground is the plane y = 0, so t solves origin.y + t * direction.y = 0: from height 30
    // with direction.y -0.5, t is 60. The check above keeps the divisor away from zero and t
    // positive for a camera above the ground.
    const float t = -ray.origin.y / ray.direction.y;
    const Vec3 ground = ray.GetPoint(t);
    Vec3 flat = ground - transform().position();
    flat.y = 0;
    // With the height dropped the figure turns about the vertical and never tilts. A pointer right
    // at its feet leaves no direction to look along, so the old rotation is kept.
    if (glm::length(flat) > 1e-3f) transform().SetRotation(math::LookRotation(flat));
  }
};

// Circles its object about a centre, for the trail.
class Orbit : public Behaviour {
  TRICKSHOT_TYPE(Orbit)
 public:
  Vec3 centre{0};
  float radius = 1;
  float degreesPerSecond = 180;
  void Update() override {
    // The angle comes from the absolute time rather than a sum of steps, so the frame rate cannot
    // make the path drift. At 180 degrees per second a round takes 2 s, starting on the +Z side
    // and reaching +X after 0.5 s.
    const float a = glm::radians(float(Time::time()) * degreesPerSecond);
    transform().SetPosition(centre + Vec3(std::sin(a), 0, std::cos(a)) * radius);
  }
};

SceneObject* Prop(Scene& scene, const char* name, MeshPtr mesh, MaterialPtr material, const Vec3& position,
                  const Vec3& euler = Vec3(0)) {
  SceneObject* o = scene.CreateObject(name);
  o->transform().SetPosition(position);
  o->transform().SetEulerAngles(euler);
  o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
  return o;
}

// A capsule figure in three flat bands (vertex colours under one white character material):
// each triangle takes the colour of the band its centre lies in.
MeshPtr CharacterMesh() {
  MeshPtr body = meshes::Capsule(0.4f, 1.8f, 10, 3);
  const auto& v = body->vertices();
  const auto& t = body->triangles();
  std::vector<Color> colors(v.size());
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const float y = (v[t[i]].y + v[t[i + 1]].y + v[t[i + 2]].y) / 3.0f;
    const Color c = y > 0.5f ? Color(0.98f, 0.84f, 0.72f) : y > -0.5f ? Color(0.26f, 0.63f, 0.28f) : Color(0.22f, 0.25f, 0.35f);
    // Colours are stored per vertex, so all three corners get the same one to keep the triangle
    // flat. Where triangles share a vertex, the later triangle's colour stays.
    colors[t[i]] = colors[t[i + 1]] = colors[t[i + 2]] = c;
  }
  body->SetColors(std::move(colors));
  return body;
}

}  // namespace

// Adds to whatever the scene already holds; nothing is cleared first, so a second call would
// create every object again.
void Build(Scene& scene) {
  const MaterialPtr floor = Material::Create("Lit", kFloor);
  const MaterialPtr objects = Material::Create("Lit", Color(0.957f, 0.945f, 0.918f));
  const MaterialPtr character = Material::Create("Lit", Color::White());

  // Camera: the game's default framing, 37 units from the focus point, looking down 54.7 degrees.
  SceneObject* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  // From height 30.2 the view meets the floor 30.2 / tan(54.711) = 21.4 further along +Z, near z
  // 5.2, at a distance of 30.2 / sin(54.711) = 37.
  cam->transform().SetPosition({0, 30.2f, -16.2f});
  cam->transform().SetEulerAngles({54.711f, 0, 0});
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 30;
  camera->nearClipPlane = 1;
  camera->farClipPlane = 200;
  camera->backgroundColor = Color(0.55f, 0.72f, 0.82f);

  SceneObject* sun = scene.CreateObject("Sun");
  sun->transform().SetEulerAngles(kSunEuler);
  auto* light = sun->AddComponent<Light>();
  light->color = Color(1.0f, 0.96f, 0.88f);
  light->intensity = 0.55f;
  light->shadowStrength = 0.75f;

  SceneObject* ground = Prop(scene, "Floor", meshes::Plane({16, 34}), floor, {0, 0, 7});
  // The floor is the lowest surface here, so a shadow cast by it would have nothing to fall on.
  ground->GetComponent<MeshRenderer>()->shadowCasting = ShadowCasting::Off;

  // Half the 0.5 depth before z 17.5 puts the front face at z 17.25, where the bullet hole is
  // placed below; move the wall and the decal must follow.
  Prop(scene, "Back Wall", meshes::Box({7, 2, 0.5f}), objects, {0.5f, 1, 17.5f});
  Prop(scene, "Side Wall", meshes::Box({0.5f, 2, 6}), objects, {-4.2f, 1, 9}, {0, 0, 0});
  // The colour belongs to the material, so differently coloured props need materials of their own,
  // while the two walls share one.
  Prop(scene, "Bomb Crate", meshes::Box(Vec3(kRedBoxSize)), Material::Create("Lit", kRed), kRedBoxCenter);
  Prop(scene, "Mover", meshes::Box({2, 2, 2}), Material::Create("Lit", kBlue), kBlueBoxCenter, {0, 30, 0});
  Prop(scene, "Barrel", meshes::Cylinder(0.8f, 2, 12), Material::Create("Lit", kOrange), kOrangeCylinderCenter);
  Prop(scene, "Spinner", meshes::Cylinder(0.6f, 1.2f, 8), Material::Create("Lit", Color(0.557f, 0.267f, 0.678f)),
       {3.2f, 0.6f, 14.5f});
  Prop(scene, "Ball", meshes::Sphere(0.6f, 10, 6), Material::Create("Lit", Color(0.149f, 0.776f, 0.855f)),
       {-2.6f, 0.6f, 8.0f});

  // The 0.9 is half the capsule's height of 1.8: it lifts the middle of the mesh so that the
  // figure stands on its feet point.
  SceneObject* hero = Prop(scene, "Character", CharacterMesh(), character, kCharacterFeet + Vec3(0, 0.9f, 0));
  hero->AddComponent<FacePointer>();

  // Aim line from the character towards the crate: white fading out.
  SceneObject* aim = scene.CreateObject("Aim Line");
  auto* line = aim->AddComponent<LineRenderer>();
  line->SetPositions(std::vector<Vec3>{kLineStart, kLineEnd});
  line->SetColors(Color(1, 1, 1, 1), Color(1, 1, 1, 0.35f));
  line->startWidth = line->endWidth = 0.16f;
  line->SetSharedMaterial(Material::Create("Lines"));

  // Sparks: a looping burst of warm sprites falling under gravity.
  SceneObject* sparks = scene.CreateObject("Sparks");
  sparks->transform().SetPosition(kSparksCenter);
  sparks->transform().SetEulerAngles({-90, 0, 0});  // cone opens upwards
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->main.duration = 1.0f;
  ps->main.looping = true;
  ps->main.startLifetime = {0.8f, 1.4f};
  ps->main.startSpeed = {2.5f, 5.0f};
  ps->main.startSize = {0.18f, 0.35f};
  ps->main.startColor = Color(1.0f, 0.55f, 0.1f);
  ps->main.startColorAlt = Color(1.0f, 0.85f, 0.2f);
  ps->main.randomColor = true;
  ps->main.gravityModifier = 0.6f;
  ps->main.simulationSpace = SimulationSpace::World;
  // With lifetimes up to 1.4 s the steady rate alone keeps at most about 30 * 1.4 = 42 sprites
  // alive; the burst comes on top.
  ps->emission.rateOverTime = 30;
  ps->emission.bursts = {{0.0f, 40, 1, 0.01f}};
  ps->shape.shape = EmitShape::Cone;
  ps->shape.angle = 35;
  ps->shape.radius = 0.2f;
  // Alpha runs down to 0, so a sprite has faded out by the end of its life instead of vanishing at
  // once.
  ps->colorOverLifetime = Gradient::TwoColor(Color(1, 1, 1, 1), Color(0.9f, 0.3f, 0.1f, 0));
  ps->SetSharedMaterial(Material::Create("Particles/Alpha"));

  // A ball circling with a trail.
  SceneObject* runner = Prop(scene, "Runner", meshes::Sphere(0.25f, 8, 4), Material::Create("Lit", Color(1.0f, 0.757f, 0.027f)),
                             {0, 0.5f, 6});
  auto* orbit = runner->AddComponent<Orbit>();
  // Orbit sets the position outright on every update, so this centre, not the place given to Prop,
  // decides where the ball runs.
  orbit->centre = {0, 0.5f, 6};
  orbit->radius = 1.6f;
  auto* trail = runner->AddComponent<TrailRenderer>();
  // At Orbit's default 180 degrees per second, 0.6 s of trail covers 108 degrees of the circle, so
  // the tail ends well before the ball comes round again.
  trail->time = 0.6f;
  trail->startWidth = 0.35f;
  trail->endWidth = 0.0f;
  trail->colorGradient = Gradient::TwoColor(Color(1.0f, 0.886f, 0.478f, 0.9f), Color(1.0f, 0.886f, 0.478f, 0));
  trail->SetSharedMaterial(Material::Create("Lines"));

  // A bullet hole on the back wall's front face.
  CreateDecal(scene, {-1.0f, 1.1f, 17.25f}, {0, 0, -1}, 0.5f, Material::Create("Decal", Color(0.15f, 0.13f, 0.12f, 0.9f)));
}

float CharacterYaw(const Scene& scene) {
  // Without a figure the answer is 0, which is also the yaw of one facing +Z, so a caller cannot
  // tell the two apart.
  if (SceneObject* hero = scene.Find("Character")) return hero->transform().eulerAngles().y;
  return 0;
}

}  // namespace trickshot::test_scene
