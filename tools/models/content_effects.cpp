// Effect templates (the seven pooled effects, muzzle effects, confetti) and the pool's template.
// World gravity is five times normal, and particles use it: gravity modifiers here are small.
#include "tools/models/content.h"
#include "tools/models/kit_mesh.h"

#include "engine/data/data_report.h"
#include "engine/data/object_tree.h"
#include "engine/render/particle_system.h"

namespace trickshot::models {

namespace {

using engine::FloatRange;
using engine::ParticleSystem;
using engine::SceneObject;

// Builds a set of particle effect templates and writes them through the Output, then writes the
// template of a pool that refers to seven of them by path. Each effect starts as a list of Emitter
// records, which are plain settings with defaults. Effect turns the list into an object tree,
// calling Build once per record to fill a ParticleSystem, and SaveEffect serialises the tree to
// JSON. The first record in a list becomes the root object, so list order matters. The emitter
// tables share one scene and some are copied from each other.
struct Emitter {
  // Name and material must stay the first two fields, in this order: the tables below fill them by
  // position, and since both are C strings a swap would still compile.
  const char* name;
  const char* material = "Materials/Particles/Alpha";
  float duration = 0.1f;
  bool looping = false;
  FloatRange lifetime{1};
  FloatRange speed{1};
  FloatRange size{0.2f};
  FloatRange spin{0};
  Color color = Color::White();
  // Build copies this in every case, but only the emitters that set randomColor give it a colour
  // of its own.
  Color colorAlt = Color::White();
  bool randomColor = false;
  float gravity = 0;
  bool world = false;
  int burst = 0;
  float rate = 0;
  engine::EmitShape shape = engine::EmitShape::Sphere;
  float radius = 0.1f;
  float angle = 25;
  float sizeFrom = 1, sizeTo = 1;     // size over life
  float speedFrom = 1, speedTo = 1;   // speed over life
  Color endColor = Color::Clear();   // colour over life: start colour -> this
  float fadeIn = 0;                   // alpha ramps up over this part of the life
  bool unscaled = false;
  Vec3 euler{0};
};

// Copies one record onto a new ParticleSystem on the given object. Curves and bursts are set only
// when the record asks for them, so an untouched record keeps the component's own defaults there.
ParticleSystem& Build(SceneObject& o, const Emitter& e, uint32_t seed) {
  auto* ps = o.AddComponent<ParticleSystem>();
  ps->main.duration = e.duration;
  ps->main.looping = e.looping;
  ps->main.startLifetime = e.lifetime;
  ps->main.startSpeed = e.speed;
  ps->main.startSize = e.size;
  ps->main.startRotationSpeed = e.spin;
  ps->main.startColor = e.color;
  ps->main.startColorAlt = e.colorAlt;
  ps->main.randomColor = e.randomColor;
  ps->main.gravityModifier = e.gravity;
  ps->main.simulationSpace = e.world ? engine::SimulationSpace::World : engine::SimulationSpace::Local;
  ps->main.useUnscaledTime = e.unscaled;
  // A cap for each emitter, not for the effect. The densest stream here, the rocket smoke, has
  // about 60 x 0.8 = 48 particles alive, and the largest burst is 40.
  ps->main.maxParticles = 200;
  ps->emission.rateOverTime = e.rate;
  if (e.burst > 0) ps->emission.bursts.push_back({0, e.burst, 1, 0.01f});
  ps->shape.shape = e.shape;
  ps->shape.radius = e.radius;
  ps->shape.angle = e.angle;
  if (e.sizeFrom != 1 || e.sizeTo != 1) ps->sizeOverLifetime = engine::AnimationCurve::Linear(0, e.sizeFrom, 1, e.sizeTo);
  if (e.speedFrom != 1 || e.speedTo != 1) ps->speedOverLifetime = engine::AnimationCurve::Linear(0, e.speedFrom, 1, e.speedTo);
  // Keys are alpha first, then time from 0 to 1. With fadeIn 0.15 and a clear endColor they are
  // (0, 0), (1, 0.15), (0, 1); without fadeIn, just (1, 0) and (0, 1). Keep fadeIn below 1, or its
  // key would meet or pass the last one.
  std::vector<engine::GradientAlphaKey> alpha = {{e.fadeIn > 0 ? 0.0f : 1.0f, 0}};
  if (e.fadeIn > 0) alpha.push_back({1, e.fadeIn});
  alpha.push_back({e.endColor.a, 1});
  // The colour part starts at white, so a white endColor leaves the start colour unchanged for the
  // whole life.
  ps->colorOverLifetime = engine::Gradient({{Color::White(), 0}, {Color(e.endColor.r, e.endColor.g, e.endColor.b), 1}}, alpha);
  ps->randomSeed = seed;
  auto material = std::make_shared<engine::Material>();
  material->SetPath(e.material);
  ps->SetSharedMaterial(material);
  // The rotation is local and goes on the object itself, so a turn on the first emitter also turns
  // all the child emitters.
  o.transform().SetLocalEulerAngles(e.euler);
  return *ps;
}

// An effect: the first emitter on the root (it must outlive the others: the pool watches it).
SceneObject* Effect(engine::Scene& scene, const char* name, const std::vector<Emitter>& emitters) {
  SceneObject* root = scene.CreateObject(name);
  uint32_t seed = 1;
  // The seed comes from the name alone, with unsigned wraparound, so each run gives the same one.
  // The name "A" would give 1 x 31 + 65 = 96. Renaming an effect changes its seeds.
  for (const char* c = name; *c; ++c) seed = seed * 31 + uint32_t(*c);
  for (size_t i = 0; i < emitters.size(); ++i) {
    // The root takes the effect's name, so the name in the first record never reaches the tree.
    // Later records keep theirs as child names. An empty list would leave a root with no particle
    // system.
    SceneObject* o = i == 0 ? root : scene.CreateObject(emitters[i].name, &root->transform());
    Build(*o, emitters[i], seed + uint32_t(i));
  }
  return root;
}

// Problems found while saving are added to out.errors with the effect's path in front, but they
// don't stop the write: the JSON file is still produced.
void SaveEffect(Output& out, const std::string& path, SceneObject& root, bool pooled) {
  engine::DataReport report;
  engine::Json doc = engine::SaveObjectTree(root, report, path);
  for (const auto& issue : report.issues()) out.errors.push_back(path + ": " + issue.path + ": " + issue.reason);
  // The pooled effect returns itself when its particles finish (a game component).
  if (pooled) doc["objects"][0]["components"].push_back({{"type", "ParticleFXBasic"}, {"id", "fx"}});
  // Must come after the extra component is added, since that exists only in the JSON and not on
  // the scene object.
  out.JsonFile(path, doc);
}

const char* kAdd = "Materials/Particles/Additive";
const Color kSmoke = Hex("#5C5C60");
const Color kDust = Hex("#B8AE9C");
const Color kBlood = Hex("#C8102E");
const Color kFire = Hex("#FF8A1F");
const Color kSpark = Hex("#FFE07A");

}  // namespace

void WriteEffects(Output& out) {
  engine::Scene scene;
  scene.SetDormant(true);
  using engine::EmitShape;
  // One output file: where it goes, whether it gets the component that returns it to the pool, and
  // its emitters with the root's first. The emitters are copied in, so a later change to a local
  // one doesn't reach an effect already listed.
  struct Fx {
    const char* path;
    bool pooled;
    std::vector<Emitter> emitters;
  };
  std::vector<Fx> effects;

  // Designed at radius 1 (the bomb scales it by its blast radius); reads from above.
  Emitter smoke{"Smoke"};
  smoke.lifetime = {1.1f, 1.8f}; smoke.speed = {1, 2.5f}; smoke.size = {0.8f, 1.3f}; smoke.color = kSmoke;
  // Negative gravity makes the smoke drift up. With world gravity at about 5 x 9.8 = 49, -0.03
  // gives roughly 1.5 units per second squared upwards.
  smoke.endColor = Color(0.55f, 0.55f, 0.58f, 0); smoke.burst = 14; smoke.radius = 0.5f; smoke.gravity = -0.03f;
  smoke.sizeFrom = 0.6f; smoke.sizeTo = 1.5f; smoke.speedFrom = 1; smoke.speedTo = 0.2f; smoke.spin = {-40, 40};
  Emitter flash{"Flash", kAdd};
  flash.lifetime = 0.14f; flash.speed = 0; flash.size = 3.2f; flash.color = Hex("#FFF8E8"); flash.burst = 1;
  flash.shape = EmitShape::Point; flash.sizeFrom = 0.6f; flash.sizeTo = 1.1f;
  Emitter fire{"Fireball", kAdd};
  fire.lifetime = {0.35f, 0.6f}; fire.speed = {2, 5}; fire.size = {0.6f, 1.1f}; fire.color = kFire;
  fire.endColor = Color(0.8f, 0.15f, 0.05f, 0); fire.burst = 18; fire.radius = 0.3f; fire.speedFrom = 1; fire.speedTo = 0.1f;
  Emitter ring{"ShockRing"};
  ring.lifetime = 0.35f; ring.speed = 7; ring.size = {0.35f, 0.5f}; ring.color = Hex("#F2EEE6"); ring.endColor = Color(1, 1, 1, 0);
  // The quarter turn about x stands the cone's z axis upright, and the very wide angle then opens
  // it almost flat, so the burst spreads as a ring over the ground.
  ring.burst = 28; ring.shape = EmitShape::Cone; ring.angle = 88; ring.radius = 0.2f; ring.euler = {-90, 0, 0};
  // Speed falls evenly from 7 to 2.1, an average of 4.55, so over 0.35 seconds the ring travels
  // about 1.6 units before the bomb's scaling.
  ring.speedFrom = 1; ring.speedTo = 0.3f;
  Emitter sparks{"Sparks", kAdd};
  sparks.lifetime = {0.4f, 0.8f}; sparks.speed = {6, 12}; sparks.size = {0.08f, 0.14f}; sparks.color = kSpark;
  sparks.endColor = Color(1, 0.5f, 0.1f, 0); sparks.burst = 20; sparks.gravity = 0.3f;
  Emitter chunks{"Chunks"};
  chunks.lifetime = {0.6f, 1.0f}; chunks.speed = {5, 9}; chunks.size = {0.12f, 0.2f}; chunks.color = Hex("#3B3630");
  // An end alpha of 1 keeps the chunks solid until they disappear, unlike the smoke and fire,
  // which fade out.
  chunks.endColor = Color(0.2f, 0.2f, 0.2f, 1); chunks.burst = 8; chunks.gravity = 1; chunks.shape = EmitShape::Hemisphere;
  chunks.euler = {-90, 0, 0};
  // Smoke comes first because it lives longest, up to 1.8 seconds against 1.0 for the chunks. If a
  // shorter emitter led, the pool could take the effect back while smoke was still showing.
  effects.push_back({"Effects/BombFx", true, {smoke, flash, fire, ring, sparks, chunks}});

  // Forward (+z) is the surface normal.
  Emitter dust{"Dust"};
  dust.lifetime = {0.35f, 0.5f}; dust.speed = {1, 2.5f}; dust.size = {0.15f, 0.3f}; dust.color = kDust; dust.burst = 6;
  dust.shape = EmitShape::Cone; dust.angle = 35; dust.radius = 0.02f; dust.sizeFrom = 0.6f; dust.sizeTo = 1.4f; dust.speedTo = 0.2f;
  Emitter hitSparks{"Sparks", kAdd};
  hitSparks.lifetime = {0.15f, 0.3f}; hitSparks.speed = {4, 8}; hitSparks.size = 0.05f; hitSparks.color = kSpark;
  hitSparks.burst = 10; hitSparks.shape = EmitShape::Cone; hitSparks.angle = 30; hitSparks.radius = 0.01f; hitSparks.gravity = 0.2f;
  Emitter chips{"Chips"};
  chips.lifetime = {0.3f, 0.45f}; chips.speed = {3, 5}; chips.size = {0.06f, 0.1f}; chips.color = Hex("#6E6A64");
  chips.endColor = Color(0.4f, 0.4f, 0.4f, 1); chips.burst = 5; chips.shape = EmitShape::Cone; chips.angle = 40; chips.gravity = 0.6f;
  effects.push_back({"Effects/BulletDebrisFx", true, {dust, hitSparks, chips}});

  // Blood: all round, since its forward axis is arbitrary.
  auto blood = [](int count, float speed, float life) {
    Emitter e{"Droplets"};
    e.lifetime = {life * 0.6f, life}; e.speed = {speed * 0.5f, speed}; e.size = {0.08f, 0.16f}; e.color = kBlood;
    // The shape stays at the default sphere, which gives the spray in all directions. Life and
    // speed vary below the given maximum: blood(16, 5, 0.8f) lives 0.48 to 0.8 seconds at speeds
    // of 2.5 to 5.
    e.endColor = Color(0.45f, 0.02f, 0.06f, 0.6f); e.burst = count; e.radius = 0.05f; e.gravity = 0.5f; e.sizeTo = 0.6f;
    return e;
  };
  Emitter mist{"Mist"};
  mist.lifetime = {0.3f, 0.5f}; mist.speed = 0.5f; mist.size = {0.4f, 0.6f}; mist.color = Color(0.85f, 0.15f, 0.2f, 0.6f);
  mist.burst = 4; mist.sizeFrom = 0.5f; mist.sizeTo = 1.2f;
  effects.push_back({"Effects/BloodSplatterFx", true, {blood(16, 5, 0.8f), mist}});
  // The boss's copy is parented to a part of a model scaled three times: sizes are in its space.
  Emitter bossMist = mist;
  bossMist.burst = 8;
  effects.push_back({"Effects/BloodBossFx", true, {blood(32, 4, 1.0f), bossMist}});

  // Notes rise in world space through negative gravity, whatever way the effect is turned.
  Emitter notes{"Notes", "Materials/Particles/Notes"};
  notes.duration = 1; notes.looping = true; notes.lifetime = {1.6f, 2.2f}; notes.speed = {0.2f, 0.4f};
  notes.size = {0.3f, 0.42f}; notes.color = Hex("#FF5FA2"); notes.colorAlt = Hex("#3FC8FF"); notes.randomColor = true;
  // Three notes a second living at most 2.2 seconds means about seven on show. The fade-in takes
  // 15% of each life, about 0.24 to 0.33 seconds.
  notes.gravity = -0.02f; notes.world = true; notes.rate = 3; notes.radius = 0.2f; notes.fadeIn = 0.15f;
  notes.endColor = Color(1, 1, 1, 0); notes.spin = {-30, 30};
  effects.push_back({"Effects/AttractorNotesFx", true, {notes}});

  // Its +z points up once placed.
  Emitter plume{"Plume"};
  // It doesn't loop: 1.5 seconds at 12 a second emits about 18 puffs, and the last are gone by
  // about 3.1 seconds, well after the sparks.
  plume.duration = 1.5f; plume.lifetime = {1.0f, 1.6f}; plume.speed = {1.5f, 2.5f}; plume.size = {0.3f, 0.5f};
  plume.color = Hex("#3A3A3E"); plume.endColor = Color(0.5f, 0.5f, 0.52f, 0); plume.rate = 12; plume.shape = EmitShape::Cone;
  plume.angle = 15; plume.radius = 0.1f; plume.sizeTo = 2.2f; plume.gravity = -0.01f; plume.world = true;
  Emitter plumeSparks{"Sparks", kAdd};
  plumeSparks.lifetime = {0.3f, 0.6f}; plumeSparks.speed = {3, 5}; plumeSparks.size = 0.06f; plumeSparks.color = kSpark;
  plumeSparks.burst = 10; plumeSparks.shape = EmitShape::Cone; plumeSparks.angle = 40; plumeSparks.gravity = 0.3f;
  effects.push_back({"Effects/AttractorSmokeFx", true, {plume, plumeSparks}});

  // Follows the rocket: smoke left behind in world space, a flame at the nozzle.
  Emitter trail{"Smoke"};
  trail.duration = 1; trail.looping = true; trail.lifetime = {0.5f, 0.8f}; trail.speed = {0.2f, 0.5f};
  trail.size = {0.25f, 0.35f}; trail.color = Hex("#B9B9BD"); trail.endColor = Color(0.7f, 0.7f, 0.72f, 0); trail.rate = 60;
  trail.radius = 0.05f; trail.sizeTo = 2.0f; trail.world = true;
  Emitter nozzle{"Flame", kAdd};
  // World space is left off here, unlike the smoke, so the flame moves with the rocket instead of
  // trailing behind.
  nozzle.duration = 1; nozzle.looping = true; nozzle.lifetime = {0.08f, 0.12f}; nozzle.speed = 0.5f; nozzle.size = {0.18f, 0.26f};
  nozzle.color = kFire; nozzle.endColor = Color(1, 0.3f, 0.1f, 0); nozzle.rate = 40; nozzle.radius = 0.04f;
  effects.push_back({"Effects/RocketFX", true, {trail, nozzle}});

  // Muzzle effects look along +z.
  Emitter wisp{"Smoke"};
  wisp.lifetime = 0.2f; wisp.speed = {0.5f, 1}; wisp.size = {0.15f, 0.25f}; wisp.color = Color(0.8f, 0.8f, 0.8f, 0.5f);
  wisp.burst = 3; wisp.shape = EmitShape::Cone; wisp.angle = 10; wisp.radius = 0.02f; wisp.sizeTo = 1.8f;
  Emitter muzzle{"Flash", kAdd};
  muzzle.lifetime = {0.06f, 0.1f}; muzzle.speed = {3, 6}; muzzle.size = {0.15f, 0.25f}; muzzle.color = Hex("#FFF2B0");
  muzzle.burst = 6; muzzle.shape = EmitShape::Cone; muzzle.angle = 20; muzzle.radius = 0.01f;
  effects.push_back({"Effects/GunFx", false, {wisp, muzzle}});
  Emitter puff{"Smoke"};
  puff.lifetime = {0.3f, 0.5f}; puff.speed = {1, 3}; puff.size = {0.3f, 0.5f}; puff.color = Color(0.85f, 0.85f, 0.85f, 0.6f);
  puff.burst = 10; puff.shape = EmitShape::Cone; puff.angle = 40; puff.radius = 0.05f; puff.sizeTo = 1.8f; puff.speedTo = 0.2f;
  // Starts from the bullet hit sparks, so changing their size, cone, colour or gravity changes the
  // shotgun too.
  Emitter puffSparks = hitSparks;
  puffSparks.burst = 14; puffSparks.speed = {5, 9}; puffSparks.lifetime = {0.1f, 0.2f};
  Emitter pop{"Flash", kAdd};
  pop.lifetime = 0.06f; pop.speed = 0; pop.size = 0.8f; pop.color = Hex("#FFF2B0"); pop.burst = 1; pop.shape = EmitShape::Point;
  effects.push_back({"Effects/ShotgunFx", false, {puff, puffSparks, pop}});

  // Paper that tumbles and falls on real time; the game sets lifetimes and gravity.
  auto paper = [](const char* name, const char* a, const char* b) {
    Emitter e{name, "Materials/Particles/Confetti"};
    e.duration = 0.3f; e.lifetime = {5, 8}; e.speed = {4, 8}; e.size = {0.14f, 0.22f}; e.spin = {-360, 360};
    e.color = Hex(a); e.colorAlt = Hex(b); e.randomColor = true; e.gravity = 1; e.world = true; e.burst = 40;
    // Opaque white at the end means the paper keeps its picked colour and never fades.
    e.shape = EmitShape::Cone; e.angle = 30; e.radius = 0.2f; e.unscaled = true; e.endColor = Color(1, 1, 1, 1);
    e.speedTo = 0.25f; e.euler = {60, 0, 0};
    return e;
  };
  std::vector<Emitter> confetti = {paper("ConfettiParticles", "#FF4D6D", "#FFD23F"), paper("ConfettiBlue", "#3FA7FF", "#7CF29C"),
                                   paper("ConfettiPurple", "#B66DFF", "#FF9F43")};
  // The children already inherit the root's 60 degree tilt. Keeping their own would add up to 120
  // degrees, so only the first emitter holds it.
  for (size_t i = 1; i < confetti.size(); ++i) confetti[i].euler = Vec3(0);
  effects.push_back({"Effects/Confetti", false, confetti});

  for (const Fx& fx : effects) {
    const std::string path = fx.path;
    // The object name is the part after the last slash: "Effects/BombFx" gives "BombFx". With no
    // slash, rfind + 1 wraps to 0 and the whole path is used.
    SceneObject* root = Effect(scene, path.substr(path.rfind('/') + 1).c_str(), fx.emitters);
    SaveEffect(out, path, *root, fx.pooled);
  }

  // Written directly as JSON, without a scene object. The prefab paths repeat those of the seven
  // effects marked as pooled above, and nothing here checks that they match, so rename them
  // together.
  engine::Json pool = {{"objects",
                        {{{"name", "ObjectPool"},
                          {"components",
                           {{{"type", "ObjectPool"},
                             {"bombFx", {{"prefab", "Effects/BombFx"}}},
                             {"bulletDebrisFx", {{"prefab", "Effects/BulletDebrisFx"}}},
                             {"bloodSplatterFx", {{"prefab", "Effects/BloodSplatterFx"}}},
                             {"attractorNotesFx", {{"prefab", "Effects/AttractorNotesFx"}}},
                             {"attractorSmokeFx", {{"prefab", "Effects/AttractorSmokeFx"}}},
                             {"bloodBossFx", {{"prefab", "Effects/BloodBossFx"}}},
                             {"rocketFX", {{"prefab", "Effects/RocketFX"}}}}}}}}}};
  out.JsonFile("Singletons/ObjectPool", pool);
}

}  // namespace trickshot::models
