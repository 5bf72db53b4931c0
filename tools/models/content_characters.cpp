// Characters, the player, their clips and controllers.
#include "tools/models/content.h"
#include "tools/models/prop_kit.h"
#include "tools/models/rig.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/data/data_report.h"
#include "engine/data/json_io.h"
#include "engine/data/object_tree.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"

#include <cmath>

namespace trickshot::models {

namespace {

using engine::SceneObject;

// Layers the templates are authored on (the rest are set by the game when it builds props).
constexpr int kPlayerLayer = 13;  // "Player" in assets/PhysicsLayers.json

// Filled in by position, so the order of the fields is part of the contract: a new field goes at
// the end or the outfit functions below must change. The name also becomes the folder of the part
// models, and for enemies, the boss and hostages it names the template too.
struct Outfit {
  std::string name;
  Color skin, hair, top, accent, pants, shoes;
  // Widens parts in x and z only. Lengths along y stay as they are, so the joints of the shared
  // rig still meet at any bulk.
  float bulk = 1;        // width of the body and limbs
  bool tie = false;      // suit and tie
  bool shades = false;   // sunglasses
  bool bun = false;      // hair tied up at the back
  bool helmet = false;   // horned helmet and shoulder pads
  bool cap = false;      // cap with a visor
  bool ropes = false;    // rope at the wrists
};

const Color kEye = Hex("#1F1F24");
const Color kRope = Hex("#C9A46A");

// The three trailing values are bulk, tie and shades. The remaining flags keep their default of
// false.
Outfit EnemyOutfit() {
  return {"Enemy", Hex("#F0C39D"), Hex("#2B2522"), Hex("#363B48"), Hex("#D6332E"), Hex("#2C3039"), Hex("#17181C"),
          1, true, true};
}
Outfit HostageOutfit() {
  Outfit o{"Hostage", Hex("#F3CBA8"), Hex("#7A4B2A"), Hex("#F7F7F2"), Hex("#5B9BD5"), Hex("#7FA6D6"), Hex("#8A5A3A")};
  o.bun = true;
  o.ropes = true;
  return o;
}
// A bulk of 1.45 makes the body wider but no taller, and BuildRig multiplies the masses by it as
// well: the chest goes from 3.0 to 4.35.
Outfit BossOutfit() {
  Outfit o{"EnemyBoss", Hex("#D9A47E"), Hex("#1B1B1B"), Hex("#6E2A2A"), Hex("#E0B040"), Hex("#232323"), Hex("#101010")};
  o.bulk = 1.45f;
  o.helmet = true;
  return o;
}
Outfit PlayerOutfit() {
  Outfit o{"Player", Hex("#F2C6A0"), Hex("#3A2A1E"), Hex("#2F7FE0"), Hex("#FFB22E"), Hex("#27303F"), Hex("#F4F4F4")};
  o.cap = true;
  return o;
}

// The mesh of one part, around the bone's origin.
KitMesh PartMesh(const std::string& bone, const Outfit& o) {
  // Limb names are matched by prefix, so "UpperArm.L" and "UpperArm.R" share one shape and it has
  // to look right on both sides. Limbs hang down from the joint at y 0 towards negative y, and the
  // front of the figure is +z. A name that matches no branch gives an empty mesh.
  KitMesh m;
  const float b = o.bulk;
  if (bone == "Hips") {
    m.Box({-0.17f * b, -0.12f, -0.11f * b}, {0.17f * b, 0.06f, 0.11f * b}, o.pants, 0.03f);
    // The belt is 0.005 wider than the hips on each side, before bulk, so its faces do not
    // coincide with those of the trousers.
    m.Box({-0.175f * b, 0.04f, -0.115f * b}, {0.175f * b, 0.1f, 0.115f * b}, o.helmet ? o.accent : Shade(o.pants, 0.6f), 0.01f);
  } else if (bone == "Chest") {
    m.Box({-0.17f * b, 0, -0.11f * b}, {0.17f * b, 0.34f, 0.12f * b}, o.top, 0.03f);
    m.Box({-0.21f * b, 0.28f, -0.12f * b}, {0.21f * b, 0.45f, 0.12f * b}, o.top, 0.05f);
    // One front decoration per outfit, tried in the order tie, helmet, cap. An outfit with none of
    // the three, such as the hostage's, gets the buttons and collar of the last branch.
    if (o.tie) {
      m.Prism({{-0.07f, 0.45f}, {0.07f, 0.45f}, {0, 0.26f}}, 0.115f * b, 0.125f * b, Hex("#F4F4F4"));
      // Starts and ends 0.005 further forward than the white shirt triangle, so the tie covers it
      // where they overlap.
      m.Prism({{-0.025f, 0.43f}, {0.025f, 0.43f}, {0.035f, 0.16f}, {0, 0.12f}, {-0.035f, 0.16f}}, 0.12f * b, 0.13f * b, o.accent);
    } else if (o.helmet) {
      m.Box({-0.23f * b, 0.36f, -0.13f * b}, {-0.12f * b, 0.47f, 0.13f * b}, Shade(o.top, 0.6f), 0.03f);
      m.Box({0.12f * b, 0.36f, -0.13f * b}, {0.23f * b, 0.47f, 0.13f * b}, Shade(o.top, 0.6f), 0.03f);
      m.Box({-0.05f, 0.05f, 0.12f * b}, {0.05f, 0.3f, 0.13f * b}, o.accent);
    } else if (o.cap) {
      m.Box({-0.17f * b, 0.16f, 0.12f * b}, {0.17f * b, 0.21f, 0.13f * b}, o.accent);
    } else {
      // Buttons with their lower edges at y 0.08, 0.18 and 0.28, each 0.03 high. They start at the
      // chest's front face, z 0.12 times the bulk.
      for (int i = 0; i < 3; ++i) m.Box({-0.015f, 0.08f + i * 0.1f, 0.12f * b}, {0.015f, 0.11f + i * 0.1f, 0.13f * b}, Shade(o.top, 0.75f));
      m.Box({-0.08f, 0.4f, 0.115f * b}, {0.08f, 0.45f, 0.125f * b}, o.accent);
    }
  } else if (bone == "Head") {
    // The head takes no bulk, so the boss has the same head size as the others on a wider body.
    m.Box({-0.05f, -0.02f, -0.05f}, {0.05f, 0.06f, 0.05f}, o.skin);
    m.Box({-0.13f, 0.05f, -0.13f}, {0.13f, 0.33f, 0.14f}, o.skin, 0.04f);
    m.Box({-0.14f, 0.26f, -0.14f}, {0.14f, 0.36f, 0.12f}, o.hair, 0.03f);
    m.Box({-0.14f, 0.12f, -0.145f}, {0.14f, 0.3f, -0.06f}, o.hair, 0.03f);
    if (o.shades) {
      // The face ends at z 0.14, so the glasses, like the eyes in the other branch, start inside
      // it and stand out by 0.01.
      m.Box({-0.12f, 0.19f, 0.135f}, {0.12f, 0.24f, 0.15f}, kEye);
    } else {
      m.Box({-0.08f, 0.19f, 0.135f}, {-0.04f, 0.23f, 0.15f}, kEye);
      m.Box({0.04f, 0.19f, 0.135f}, {0.08f, 0.23f, 0.15f}, kEye);
    }
    m.Box({-0.03f, 0.1f, 0.135f}, {0.03f, 0.12f, 0.147f}, Shade(o.skin, 0.7f));
    if (o.bun) m.Box({-0.07f, 0.25f, -0.22f}, {0.07f, 0.37f, -0.12f}, o.hair, 0.04f);
    if (o.helmet) {
      m.Box({-0.15f, 0.27f, -0.15f}, {0.15f, 0.4f, 0.15f}, Hex("#4A4E55"), 0.04f);
      m.Prism({{0.13f, 0.32f}, {0.19f, 0.44f}, {0.1f, 0.38f}}, -0.03f, 0.03f, Hex("#EDE3C8"));
      // The mirror image of the horn above. Its last two points are swapped because mirroring
      // alone would reverse the winding of the outline.
      m.Prism({{-0.13f, 0.32f}, {-0.1f, 0.38f}, {-0.19f, 0.44f}}, -0.03f, 0.03f, Hex("#EDE3C8"));
    }
    if (o.cap) {
      m.Box({-0.145f, 0.29f, -0.145f}, {0.145f, 0.38f, 0.145f}, o.top, 0.03f);
      m.Box({-0.12f, 0.29f, 0.14f}, {0.12f, 0.31f, 0.27f}, o.top);
    }
  } else if (bone.rfind("UpperArm", 0) == 0) {
    m.Box({-0.06f * b, -0.3f, -0.06f * b}, {0.06f * b, 0.03f, 0.06f * b}, o.top, 0.02f);
  } else if (bone.rfind("LowerArm", 0) == 0) {
    // The condition groups as (tie or cap), then the choice: the suit and the player's top have
    // long sleeves, while the others show skin from the elbow down.
    m.Box({-0.052f * b, -0.27f, -0.052f * b}, {0.052f * b, 0.0f, 0.052f * b}, o.tie || o.cap ? o.top : o.skin, 0.02f);
    if (o.tie) m.Box({-0.055f * b, -0.27f, -0.055f * b}, {0.055f * b, -0.24f, 0.055f * b}, Hex("#F4F4F4"));
    if (o.ropes) m.Box({-0.058f * b, -0.27f, -0.058f * b}, {0.058f * b, -0.23f, 0.058f * b}, kRope);
    // The hand overlaps the end of the forearm by 0.005 (-0.265 against -0.27) so no gap shows
    // between them.
    m.Box({-0.045f * b, -0.36f, -0.05f * b}, {0.045f * b, -0.265f, 0.05f * b}, o.skin, 0.02f);
  } else if (bone.rfind("UpperLeg", 0) == 0) {
    m.Box({-0.08f * b, -0.42f, -0.08f * b}, {0.08f * b, 0.03f, 0.08f * b}, o.pants, 0.02f);
  } else if (bone.rfind("LowerLeg", 0) == 0) {
    m.Box({-0.07f * b, -0.37f, -0.07f * b}, {0.07f * b, 0.0f, 0.07f * b}, o.pants, 0.02f);
    // Longer towards +z, which makes the toe. The depth takes no bulk, so the boss's shoes are
    // wider but not longer.
    m.Box({-0.075f * b, -0.43f, -0.085f}, {0.075f * b, -0.36f, 0.15f}, o.shoes, 0.02f);
  }
  return m;
}

// A mesh asset that names the glTF file written for it.
std::shared_ptr<engine::Mesh> MeshAt(Output& out, const std::string& path, KitMesh kit) {
  // The node is named after the last part of the path: "Models/Enemy/Head" gives "Head". A path
  // without a slash is used whole, since npos + 1 wraps round to 0.
  ModelNode root{path.substr(path.rfind('/') + 1), Vec3(0), Quat(1, 0, 0, 0), nullptr, {}};
  root.AddMesh("Mesh", root.name, std::move(kit));
  out.Model(path, root);
  // The returned mesh carries only the path. The geometry went into the file written just above,
  // so the template refers to that file and holds no copy of the vertices.
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->SetPath(path);
  return mesh;
}

// Makes a new object on each call. Two renderers share a material through the equal path, not
// through a shared pointer, and the material's own file has to be written separately.
engine::MaterialPtr MaterialAt(const std::string& path) {
  auto m = std::make_shared<engine::Material>();
  m->SetPath(path);
  return m;
}

template <class T>
std::shared_ptr<T> AssetAt(const std::string& path) {
  auto a = std::make_shared<T>();
  a->SetPath(path);
  return a;
}

void AddRenderer(SceneObject& o, std::shared_ptr<engine::Mesh> mesh, const std::string& material) {
  o.AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
  o.AddComponent<engine::MeshRenderer>()->SetSharedMaterial(MaterialAt(material));
}

// Collider, mass and joint limits of one part. The last two numbers matter only for bones with a
// parent, because BuildRig gives no joint to a root bone.
struct PartPhysics {
  float mass;
  enum Shape { Box, Sphere, Capsule } shape;
  Vec3 center, size;  // box size, or (radius, height, -) for capsules, (radius, -, -) for spheres
  float swing, twist;
};

// The sizes follow the boxes in PartMesh and have to be changed with them. The chest, for example,
// is 0.45 high around y 0.225, which covers the mesh from 0 to 0.45, and 0.42 wide for its 0.21 on
// each side. The mass is returned without bulk; BuildRig applies that.
PartPhysics PhysicsFor(const std::string& bone, float b) {
  if (bone == "Hips") return {2.5f, PartPhysics::Box, {0, -0.02f, 0}, {0.34f * b, 0.22f, 0.22f * b}, 0, 0};
  if (bone == "Chest") return {3.0f, PartPhysics::Box, {0, 0.225f, 0}, {0.42f * b, 0.45f, 0.24f * b}, 20, 15};
  if (bone == "Head") return {1.0f, PartPhysics::Sphere, {0, 0.19f, 0}, {0.15f, 0, 0}, 35, 30};
  if (bone.rfind("UpperArm", 0) == 0) return {0.6f, PartPhysics::Capsule, {0, -0.14f, 0}, {0.06f * b, 0.33f, 0}, 70, 40};
  if (bone.rfind("LowerArm", 0) == 0) return {0.4f, PartPhysics::Capsule, {0, -0.18f, 0}, {0.055f * b, 0.36f, 0}, 60, 20};
  if (bone.rfind("UpperLeg", 0) == 0) return {1.2f, PartPhysics::Capsule, {0, -0.2f, 0}, {0.08f * b, 0.45f, 0}, 45, 20};
  // Reached by the lower legs, and by a bone name that none of the tests above recognises.
  return {0.8f, PartPhysics::Capsule, {0, -0.215f, 0}, {0.07f * b, 0.43f, 0}, 50, 10};
}

// Builds the rig under `body`: a part per bone with its mesh, kinematic body, collider and joint.
std::map<std::string, SceneObject*> BuildRig(Output& out, engine::Scene& scene, SceneObject& body, const Outfit& o) {
  std::map<std::string, SceneObject*> parts;
  for (const Bone& bone : RigBones()) {
    // RigBones() has to list a parent before its children. Looking up a parent that is not built
    // yet would insert a null pointer into the map, and the next line dereferences it.
    SceneObject* parent = bone.parent ? parts[bone.parent] : &body;
    SceneObject* part = scene.CreateObject(bone.name, &parent->transform());
    part->transform().SetLocalPosition(bone.position);
    // Each outfit gets its own model files even where the shapes agree, because the colours are
    // part of the mesh and all the parts use one material.
    AddRenderer(*part, MeshAt(out, "Models/" + o.name + "/" + bone.name, PartMesh(bone.name, o)), "Materials/Character");
    const PartPhysics p = PhysicsFor(bone.name, o.bulk);
    auto* rb = part->AddComponent<engine::Rigidbody>();
    rb->SetMass(p.mass * o.bulk);
    // Kinematic bodies are not moved by forces or joints, so the animated pose holds until
    // something switches them to dynamic for the ragdoll.
    rb->SetKinematic(true);
    if (p.shape == PartPhysics::Box) {
      auto* c = part->AddComponent<engine::BoxCollider>();
      c->SetCenter(p.center);
      c->SetSize(p.size);
    } else if (p.shape == PartPhysics::Sphere) {
      auto* c = part->AddComponent<engine::SphereCollider>();
      c->SetCenter(p.center);
      c->SetRadius(p.size.x);
    } else {
      auto* c = part->AddComponent<engine::CapsuleCollider>();
      c->SetCenter(p.center);
      c->SetRadius(p.size.x);
      c->SetHeight(p.size.y);
    }
    if (bone.parent) {
      auto* joint = part->AddComponent<engine::CharacterJoint>();
      // The parent's body already exists, since the parent went through this loop earlier and got
      // its Rigidbody before its joint.
      joint->connectedBody = parts[bone.parent]->GetComponent<engine::Rigidbody>();
      joint->axis = Vec3(0, 1, 0);
      // One value for both swing directions makes the allowed cone symmetric.
      joint->swing1Limit = p.swing;
      joint->swing2Limit = p.swing;
      joint->twistLimit = p.twist;
      // Files hold finite numbers only; this is far beyond any force the game makes.
      joint->breakForce = joint->breakTorque = 1e12f;
    }
    parts[bone.name] = part;
  }
  return parts;
}

// Problems found while saving are added to the run's error list under this path, and the document
// is still written, so a template file can exist although errors were reported for it.
void Save(Output& out, const std::string& path, SceneObject& root) {
  engine::DataReport report;
  engine::Json doc = engine::SaveObjectTree(root, report, path);
  for (const auto& issue : report.issues()) out.errors.push_back(path + ": " + issue.path + ": " + issue.reason);
  out.JsonFile(path, doc);
}

// --- poses ---

Pose Rest() { return {}; }

// Angles given in `more` replace the whole rotation of that bone, while `hips` is added to the
// offset already there. Crouch at -0.24 with a further -0.005 ends at -0.245, but a new chest
// angle must repeat the parts of the old one that should stay. The base pose is taken by value and
// does not change.
Pose With(Pose p, const std::map<std::string, Vec3>& more, Vec3 hips = Vec3(0)) {
  for (const auto& [k, v] : more) p.euler[k] = v;
  p.hips += hips;
  return p;
}

// Idle poses per weapon, shared by the draws, fires and holds.
Pose GunAim() {
  // An arm hangs along -y, so -90 degrees about x points it forward along +z; here -82 and -8 add
  // up to that. The aim poses feed both the clips in WriteAnimations and the weapon rotations in
  // WriteCharacters, so an edit to the right arm takes effect in both.
  return With(Rest(), {{"UpperArm.R", {-82, 0, 4}}, {"LowerArm.R", {-8, 0, 0}}, {"UpperArm.L", {-72, 0, 24}},
                       {"LowerArm.L", {-30, 0, 0}}, {"Chest", {0, -8, 0}}});
}
Pose ShotgunAim() {
  return With(Rest(), {{"UpperArm.R", {-60, 0, 12}}, {"LowerArm.R", {-45, 0, 0}}, {"UpperArm.L", {-78, 0, -14}},
                       {"LowerArm.L", {-18, 0, 0}}, {"Chest", {0, -14, 0}}});
}
Pose GrenadeCocked() {
  return With(Rest(), {{"UpperArm.R", {-150, 0, 18}}, {"LowerArm.R", {-70, 0, 0}}, {"UpperArm.L", {-60, 0, -10}},
                       {"LowerArm.L", {-25, 0, 0}}, {"Chest", {-6, -18, 0}}});
}
Pose RpgShoulder() {
  return With(Rest(), {{"UpperArm.R", {-38, 0, 30}}, {"LowerArm.R", {-115, 0, 0}}, {"UpperArm.L", {-70, 0, -8}},
                       {"LowerArm.L", {-40, 0, 0}}, {"Chest", {0, -6, 0}}});
}
Pose KatanaReady() {
  // The only weapon pose that also moves the legs and drops the hips, by 0.02. It gives no chest
  // angle, which the hold clip in WriteAnimations has to allow for.
  return With(Rest(), {{"UpperArm.R", {-45, 0, 10}}, {"LowerArm.R", {-50, 0, 0}}, {"UpperArm.L", {-40, 0, -20}},
                       {"LowerArm.L", {-60, 0, 0}}, {"UpperLeg.L", {-12, 0, 0}}, {"LowerLeg.L", {14, 0, 0}},
                       {"UpperLeg.R", {8, 0, 0}}},
              {0, -0.02f, 0});
}
// The arms hang slightly away from the body. Left and right mirror each other by opposite signs on
// z, and the same sign on x.
Pose Relaxed() { return With(Rest(), {{"UpperArm.L", {0, 0, -6}}, {"UpperArm.R", {0, 0, 6}}, {"LowerArm.L", {-10, 0, 0}}, {"LowerArm.R", {-10, 0, 0}}}); }

// A loop from `a` through `b` and back.
std::vector<PoseKey> Loop(float seconds, const Pose& a, const Pose& b) {
  // The first and last keys are the same pose, so the clip can repeat without a jump.
  return {{0, a}, {seconds / 2, b}, {seconds, a}};
}

// Walking in place: `stride` degrees of leg swing, `period` seconds per two steps.
std::vector<PoseKey> Walk(float period, float stride, float knee, float arms, float lean, float bob, float spread = 0) {
  std::vector<PoseKey> keys;
  // Five keys are enough because the extremes fall on them: the sine is 0, 1, 0, -1, 0 and the
  // cosine 1, 0, -1, 0, 1. The fifth repeats the first to close the loop. With a period of 1 s
  // they lie at 0, 0.25, 0.5, 0.75 and 1 s.
  for (int i = 0; i <= 4; ++i) {
    const float phase = float(i) / 4;
    const float s = std::sin(phase * 2 * 3.14159265f), c = std::cos(phase * 2 * 3.14159265f);
    Pose p;
    // Negative x swings a leg forward. With a stride of 24 the left leg is at -24 and the right at
    // +24 when the phase is 0.25, and the other way round at 0.75.
    p.euler["UpperLeg.L"] = {-stride * s, 0, -spread};
    p.euler["UpperLeg.R"] = {stride * s, 0, spread};
    // A knee bends only while its leg travels from back to front: the left one is fully bent at
    // phase 0 and straight from 0.25 to 0.75, the right one half a cycle later. The max keeps a
    // knee from bending the wrong way.
    p.euler["LowerLeg.L"] = {knee * std::max(0.0f, c), 0, 0};
    p.euler["LowerLeg.R"] = {knee * std::max(0.0f, -c), 0, 0};
    // Each arm swings against the leg on its own side, as in a natural walk.
    p.euler["UpperArm.L"] = {arms * s, 0, -6 - spread};
    p.euler["UpperArm.R"] = {-arms * s, 0, 6 + spread};
    // A wider arm swing also bends the elbows more: 18 gives -25.8 degrees and 45 gives -42.
    p.euler["LowerArm.L"] = {-15 - arms * 0.6f, 0, 0};
    p.euler["LowerArm.R"] = {-15 - arms * 0.6f, 0, 0};
    p.euler["Chest"] = {lean, 6 * s, 0};
    p.euler["Hips"] = {0, -6 * s, 0};
    // The hips sink twice per cycle, at phases 0 and 0.5 when the legs pass each other, and are at
    // full height when the legs are furthest apart.
    p.hips = {0, -bob * std::abs(c), 0};
    keys.push_back({period * phase, p});
  }
  return keys;
}

using ClipPtr = std::shared_ptr<engine::AnimationClip>;

// The clip's name is also its file name, so two clips of one name in a folder would overwrite each
// other. The path is set on the shared clip object itself; callers save clips before the
// controller that holds them, so the controller's states refer to clips that already have a path.
void SaveClip(Output& out, const std::string& folder, const ClipPtr& clip) {
  const std::string path = folder + "/" + clip->name;
  clip->SetPath(path);
  engine::DataReport report;
  engine::Json doc = {{"type", "AnimationClip"}};
  engine::JsonWriter writer(report, {path, "", nullptr}, doc);
  clip->Reflect(writer);
  for (const auto& issue : report.issues()) out.errors.push_back(path + ": " + issue.reason);
  out.JsonFile(path, doc);
}

void SaveController(Output& out, const std::string& path, engine::AnimatorController& c) {
  c.SetPath(path);
  // A failed check is recorded as an error but does not stop the file from being written.
  if (!c.Validate()) out.errors.push_back(path + ": the controller names a missing state or parameter");
  engine::DataReport report;
  engine::Json doc = {{"type", "AnimatorController"}};
  engine::JsonWriter writer(report, {path, "", nullptr}, doc);
  c.Reflect(writer);
  for (const auto& issue : report.issues()) out.errors.push_back(path + ": " + issue.reason);
  out.JsonFile(path, doc);
}

// For changes driven by parameters. The transition is returned by reference so that a caller can
// adjust it further.
engine::AnimatorTransition& When(engine::AnimatorController& c, const char* from, const char* to,
                                 std::vector<engine::AnimatorCondition> conditions, float duration = 0.15f) {
  auto& t = c.AddTransition(from, to);
  t.conditions = std::move(conditions);
  t.duration = duration;
  return t;
}

// Has no conditions: the transition is taken on its own once the source state has played through,
// as exit time 1 stands for the full length of the clip. Meant for states that do not loop.
engine::AnimatorTransition& AfterEnd(engine::AnimatorController& c, const char* from, const char* to, float duration = 0.1f) {
  auto& t = c.AddTransition(from, to);
  t.hasExitTime = true;
  t.exitTime = 1;
  t.duration = duration;
  return t;
}

engine::AnimatorCondition If(const char* p) { return {p, engine::ConditionMode::If, 0}; }
engine::AnimatorCondition IfNot(const char* p) { return {p, engine::ConditionMode::IfNot, 0}; }

engine::AnimatorState& Blend(engine::AnimatorController& c, const char* name, const char* parameter,
                             const std::vector<ClipPtr>& clips) {
  auto& s = c.AddState(name, nullptr, true);
  s.blendParameter = parameter;
  // Spreads the thresholds evenly from 0 to 1: two clips get 0 and 1, three get 0, 0.5 and 1. The
  // max keeps a single clip from dividing by zero and puts it at 0.
  for (size_t i = 0; i < clips.size(); ++i) s.motions.push_back({clips[i], float(i) / float(std::max<size_t>(1, clips.size() - 1))});
  // This parameter selects a clip instead of mixing neighbours, so the thresholds become the
  // indices 0, 1, 2 and a whole number lands on exactly one clip.
  if (std::string(parameter) == "IdleVariant")
    for (size_t i = 0; i < clips.size(); ++i) s.motions[i].threshold = float(i);
  return s;
}

// The controller characters share: idles picked by "IdleVariant", walks blended by "WalkBlend",
// dance, wave, and the boss's own idle and stomp chosen by "IsBoss".
void CharacterController(Output& out, const std::string& path, const std::vector<ClipPtr>& idles,
                         const ClipPtr& walkSlow, const ClipPtr& walkFast, const ClipPtr& dance, const ClipPtr& wave,
                         const ClipPtr& bossIdle, const ClipPtr& bossWalkSlow, const ClipPtr& bossWalkFast) {
  // Enemies, the boss and hostages run the same graph and differ only in the clips passed in.
  // Parameter and state names are plain strings used again in the transitions below;
  // SaveController reports a name that does not match.
  engine::AnimatorController c;
  c.AddParameter("IsMoving", engine::AnimatorParameterType::Bool);
  c.AddParameter("IsBoss", engine::AnimatorParameterType::Bool);
  c.AddParameter("WalkBlend", engine::AnimatorParameterType::Float);
  c.AddParameter("Dance", engine::AnimatorParameterType::Bool);
  c.AddParameter("Wave", engine::AnimatorParameterType::Trigger);
  c.AddParameter("IdleVariant", engine::AnimatorParameterType::Float);
  c.AddParameter("CycleOffset", engine::AnimatorParameterType::Float);
  Blend(c, "Idle", "IdleVariant", idles);
  Blend(c, "Walk", "WalkBlend", {walkSlow, walkFast});
  c.AddState("Dance", dance, true);
  c.AddState("Wave", wave, false);
  c.AddState("BossIdle", bossIdle, true);
  Blend(c, "BossWalk", "WalkBlend", {bossWalkSlow, bossWalkFast});
  // Bosses start here too and leave for their own idle through the first transition below, with a
  // blend of 0.05 s instead of 0.15 s so the ordinary idle hardly shows.
  c.defaultState = "Idle";
  When(c, "Idle", "BossIdle", {If("IsBoss")}, 0.05f);
  When(c, "Idle", "Walk", {If("IsMoving")});
  When(c, "Idle", "Dance", {If("Dance")});
  When(c, "Idle", "Wave", {{"Wave", engine::ConditionMode::If, 0}});
  When(c, "Walk", "BossWalk", {If("IsBoss")}, 0.05f);
  When(c, "Walk", "Idle", {IfNot("IsMoving")});
  // A boss that stops dancing has no direct way back to its own states: it passes through Walk or
  // Idle, and IsBoss takes it on from there.
  When(c, "Dance", "Walk", {If("IsMoving")});
  When(c, "Dance", "Idle", {IfNot("Dance")});
  // The wave does not loop, so it returns by itself at its end. The next transition lets a
  // character that starts to move cut it short.
  AfterEnd(c, "Wave", "Idle", 0.2f);
  When(c, "Wave", "Walk", {If("IsMoving")});
  When(c, "BossIdle", "BossWalk", {If("IsMoving")});
  When(c, "BossIdle", "Dance", {If("Dance")});
  When(c, "BossIdle", "Idle", {IfNot("IsBoss")});
  // The only way out of BossWalk. If IsBoss is cleared while the boss walks, it keeps this walk
  // until it stops and then goes through BossIdle to Idle.
  When(c, "BossWalk", "BossIdle", {IfNot("IsMoving")});
  SaveController(out, path, c);
}

// The player's weapon poses, also used to turn each weapon model so it points along +z.
struct WeaponPose {
  const char* name;
  Pose hold;
};

}  // namespace

// Works in two halves. The characters' clips are made, saved and then shared by two controllers;
// the player's clips are saved and added to one controller as they are made. In both, a clip is
// saved before the controller that names it.
void WriteAnimations(Output& out) {
  const std::string chars = "Animation/Characters";
  // Enemies: alert, bored, looking round.
  ClipPtr alert = MakeClip("IdleAlert", Loop(1.6f, With(Relaxed(), {{"Chest", {2, 0, 0}}, {"UpperArm.L", {-10, 0, -12}}, {"UpperArm.R", {-10, 0, 12}}, {"LowerArm.L", {-35, 0, 0}}, {"LowerArm.R", {-35, 0, 0}}}),
                                             With(Relaxed(), {{"Chest", {5, 0, 0}}, {"UpperArm.L", {-12, 0, -14}}, {"UpperArm.R", {-12, 0, 14}}, {"LowerArm.L", {-40, 0, 0}}, {"LowerArm.R", {-40, 0, 0}}, {"Head", {4, 0, 0}}}, {0, -0.015f, 0})));
  // Hips and chest lean by opposite angles (3 and -3, then -2 and 2), so the weight shifts while
  // the upper body stays upright. The raised right arm is the same in both poses and therefore
  // keeps still.
  ClipPtr bored = MakeClip("IdleBored", Loop(3.0f, With(Relaxed(), {{"Hips", {0, 0, 3}}, {"Chest", {0, 0, -3}}, {"Head", {0, -25, 0}}, {"UpperArm.R", {-15, 0, 25}}, {"LowerArm.R", {-80, 0, 0}}}),
                                             With(Relaxed(), {{"Hips", {0, 0, -2}}, {"Chest", {0, 0, 2}}, {"Head", {0, 20, 0}}, {"UpperArm.R", {-15, 0, 25}}, {"LowerArm.R", {-80, 0, 0}}})));
  ClipPtr look = MakeClip("IdleLookAround", {{0, With(Relaxed(), {{"Head", {0, -40, 0}}, {"Chest", {0, -10, 0}}})},
                                             {1.2f, With(Relaxed(), {{"Head", {0, 40, 0}}, {"Chest", {0, 10, 0}}})},
                                             {2.4f, With(Relaxed(), {{"Head", {0, -40, 0}}, {"Chest", {0, -10, 0}}})}});
  // Hostages: scared crouch, hands up, tied.
  const Pose crouch = With(Rest(), {{"UpperLeg.L", {-55, 0, -8}}, {"UpperLeg.R", {-55, 0, 8}}, {"LowerLeg.L", {85, 0, 0}}, {"LowerLeg.R", {85, 0, 0}},
                                    {"Hips", {20, 0, 0}}, {"Chest", {20, 0, 0}}, {"Head", {-10, 0, 0}}, {"UpperArm.L", {-150, 0, -18}}, {"UpperArm.R", {-150, 0, 18}},
                                    {"LowerArm.L", {-70, 0, 0}}, {"LowerArm.R", {-70, 0, 0}}},
                           {0, -0.24f, 0});
  // A short loop between two nearly equal poses, 2 degrees and 0.005 apart, reads as trembling.
  ClipPtr scared = MakeClip("HostageScared", Loop(0.5f, crouch, With(crouch, {{"Chest", {22, 0, 2}}}, {0, -0.005f, 0})));
  const Pose handsUp = With(Rest(), {{"UpperArm.L", {0, 0, -165}}, {"UpperArm.R", {0, 0, 165}}, {"LowerArm.L", {0, 0, -15}}, {"LowerArm.R", {0, 0, 15}}, {"Head", {-6, 0, 0}}});
  ClipPtr up = MakeClip("HostageHandsUp", Loop(1.4f, handsUp, With(handsUp, {{"UpperArm.L", {0, 0, -158}}, {"UpperArm.R", {0, 0, 158}}, {"Head", {-2, 10, 0}}}, {0, -0.01f, 0})));
  const Pose tied = With(Rest(), {{"UpperArm.L", {28, 0, -14}}, {"UpperArm.R", {28, 0, 14}}, {"LowerArm.L", {-25, 40, 20}}, {"LowerArm.R", {-25, -40, -20}}, {"Head", {12, 0, 0}}, {"Chest", {8, 0, 0}}});
  ClipPtr tiedClip = MakeClip("HostageTied", Loop(2.2f, tied, With(tied, {{"Head", {12, -18, 0}}, {"Chest", {8, 0, 3}}})));
  // Walks in place at 1 and 4 units per second, dance and wave.
  ClipPtr walk = MakeClip("WalkSlow", Walk(1.0f, 24, 35, 18, 2, 0.025f));
  // Twice the stride in half the time of the slow walk covers ground four times as fast, which
  // fits the speeds of 1 and 4 units per second.
  ClipPtr run = MakeClip("WalkFast", Walk(0.5f, 48, 80, 45, 12, 0.06f));
  // The middle key mirrors the lean, twist and arms of the first, and the last key repeats the
  // first so that the dance loops.
  ClipPtr dance = MakeClip("Dance", {{0, With(Rest(), {{"Hips", {0, 0, 10}}, {"Chest", {0, 15, -12}}, {"UpperArm.L", {0, 0, -150}}, {"UpperArm.R", {0, 0, 40}}, {"LowerArm.R", {-90, 0, 0}}, {"Head", {10, 0, 0}}}, {0, -0.05f, 0})},
                                     {0.5f, With(Rest(), {{"Hips", {0, 0, -10}}, {"Chest", {0, -15, 12}}, {"UpperArm.L", {0, 0, -40}}, {"UpperArm.R", {0, 0, 150}}, {"LowerArm.L", {-90, 0, 0}}, {"Head", {-5, 0, 0}}})},
                                     {1.0f, With(Rest(), {{"Hips", {0, 0, 10}}, {"Chest", {0, 15, -12}}, {"UpperArm.L", {0, 0, -150}}, {"UpperArm.R", {0, 0, 40}}, {"LowerArm.R", {-90, 0, 0}}, {"Head", {10, 0, 0}}}, {0, -0.05f, 0})}});
  std::vector<PoseKey> waveKeys = {{0, Relaxed()}};
  // Keys at 0.2, 0.37, 0.54 and 0.71 s with the forearm at -10, 35, -10 and 35 degrees. The clip
  // starts and ends relaxed, so the blends from and to the idles stay small.
  for (int i = 0; i < 4; ++i)
    waveKeys.push_back({0.2f + 0.17f * float(i), With(Relaxed(), {{"UpperArm.R", {0, 0, 150}}, {"LowerArm.R", {0, 0, i % 2 ? 35.0f : -10.0f}}, {"Head", {0, 10, 4}}})});
  waveKeys.push_back({1.1f, Relaxed()});
  ClipPtr wave = MakeClip("Wave", waveKeys);
  // The boss: chest beats and a heavy stomp.
  ClipPtr beat = MakeClip("BossChestBeat", {{0, With(Rest(), {{"UpperArm.L", {-70, 0, -40}}, {"LowerArm.L", {-100, 0, 0}}, {"UpperArm.R", {-20, 0, 40}}, {"LowerArm.R", {-60, 0, 0}}, {"Head", {-10, 0, 0}}})},
                                            {0.3f, With(Rest(), {{"UpperArm.L", {-40, 0, -15}}, {"LowerArm.L", {-120, 0, 0}}, {"UpperArm.R", {-70, 0, 40}}, {"LowerArm.R", {-100, 0, 0}}, {"Chest", {-6, 0, 0}}}, {0, -0.03f, 0})},
                                            {0.6f, With(Rest(), {{"UpperArm.L", {-20, 0, -40}}, {"LowerArm.L", {-60, 0, 0}}, {"UpperArm.R", {-40, 0, 15}}, {"LowerArm.R", {-120, 0, 0}}, {"Chest", {-6, 0, 0}}}, {0, -0.03f, 0})},
                                            {0.9f, With(Rest(), {{"UpperArm.L", {-70, 0, -40}}, {"LowerArm.L", {-100, 0, 0}}, {"UpperArm.R", {-20, 0, 40}}, {"LowerArm.R", {-60, 0, 0}}, {"Head", {-10, 0, 0}}})}});
  // The last argument spreads the legs by 10 degrees each and the arms by 16, which gives the boss
  // a wide, heavy stance.
  ClipPtr stomp = MakeClip("BossStomp", Walk(1.4f, 22, 30, 14, 6, 0.06f, 10));
  ClipPtr stompFast = MakeClip("BossStompFast", Walk(0.8f, 36, 55, 30, 14, 0.09f, 10));
  for (const ClipPtr& c : {alert, bored, look, scared, up, tiedClip, walk, run, dance, wave, beat, stomp, stompFast}) SaveClip(out, chars, c);
  // The position in the idle list is the value of IdleVariant: 0 alert, 1 bored, 2 looking round.
  // Reordering the list changes what a stored value shows.
  CharacterController(out, chars + "/EnemyController", {alert, bored, look}, walk, run, dance, wave, beat, stomp, stompFast);
  // Here the IdleVariant values mean 0 scared, 1 hands up and 2 tied.
  CharacterController(out, chars + "/HostageController", {scared, up, tiedClip}, walk, run, dance, wave, beat, stomp, stompFast);

  // The player: a draw, a fire and a hold per weapon; the katana swings are clips of their own names.
  const std::string player = "Animation/Player";
  // One row per weapon. The names serve as clip, file and state names at once. A null `fire` skips
  // the fire clip, as for the katana, whose swings are made after the loop.
  struct Weapon {
    const char* draw;
    const char* fire;
    const char* hold;
    Pose pose;
    float drawSeconds, fireSeconds;
    Pose reach;  // where the hand goes first during the draw
    Pose kick;   // the peak of the fire
  };
  const Pose hip = With(Relaxed(), {{"UpperArm.R", {12, 0, 18}}, {"LowerArm.R", {-55, 0, 0}}});
  const Weapon weapons[] = {
      {"GunDraw", "GunFire", "GunIdle", GunAim(), 0.35f, 0.25f, hip, With(GunAim(), {{"UpperArm.R", {-104, 0, 4}}, {"LowerArm.R", {-20, 0, 0}}, {"Chest", {-4, -8, 0}}})},
      {"ShotgunDraw", "ShotgunFire", "ShotgunIdle", ShotgunAim(), 0.5f, 0.4f, With(hip, {{"UpperArm.L", {-60, 0, -10}}}),
       With(ShotgunAim(), {{"Chest", {-14, -20, 0}}, {"UpperArm.R", {-78, 0, 12}}, {"UpperArm.L", {-96, 0, -14}}}, {0, 0, -0.06f})},
      {"GrenadeDraw", "GrenadeThrow", "GrenadeIdle", GrenadeCocked(), 0.4f, 0.5f, With(hip, {{"UpperArm.L", {-50, 0, -20}}, {"LowerArm.L", {-70, 0, 0}}}),
       With(Rest(), {{"UpperArm.R", {-40, 0, 8}}, {"LowerArm.R", {-10, 0, 0}}, {"Chest", {18, 14, 0}}, {"UpperArm.L", {10, 0, -12}}, {"UpperLeg.L", {-25, 0, 0}}})},
      {"RpgDraw", "RpgFire", "RpgIdle", RpgShoulder(), 0.5f, 0.5f, With(hip, {{"UpperArm.R", {-10, 0, 40}}, {"LowerArm.R", {-90, 0, 0}}}),
       With(RpgShoulder(), {{"Chest", {-12, -6, 0}}, {"Head", {-6, 0, 0}}}, {0, 0, -0.08f})},
      {"KatanaDraw", nullptr, "KatanaIdle", KatanaReady(), 0.4f, 0, With(Relaxed(), {{"UpperArm.R", {-30, 0, -30}}, {"LowerArm.R", {-100, 30, 0}}}), Rest()},
  };
  // This controller has no parameters, and no transition leads into a draw, a fire or a swing. The
  // graph only brings them to the matching hold when they end.
  engine::AnimatorController c;
  ClipPtr idle = MakeClip("Idle", Loop(2.0f, Relaxed(), With(Relaxed(), {{"Chest", {2, 0, 0}}}, {0, -0.01f, 0})));
  SaveClip(out, player, idle);
  c.AddState("Idle", idle, true);
  c.defaultState = "Idle";
  for (const Weapon& w : weapons) {
    // The reach comes at 0.1 s, so a draw has to last longer than that; the shortest takes 0.35 s.
    // It ends in the pose in which the hold begins, so the change between them does not jump.
    ClipPtr draw = MakeClip(w.draw, {{0, Relaxed()}, {0.1f, w.reach}, {w.drawSeconds, w.pose}});
    // The breathing below replaces the chest's whole rotation, so the weapon's own twist is
    // carried over: the gun's {0, -8, 0} becomes {2, -8, 0}. The katana pose has no chest entry,
    // and the count check keeps at() from throwing.
    const auto chest = w.pose.euler.count("Chest") ? w.pose.euler.at("Chest") : Vec3(0);
    ClipPtr hold = MakeClip(w.hold, Loop(1.6f, w.pose, With(w.pose, {{"Chest", {chest.x + 2, chest.y, 0}}}, {0, -0.01f, 0})));
    SaveClip(out, player, draw);
    SaveClip(out, player, hold);
    c.AddState(w.draw, draw, false);
    c.AddState(w.hold, hold, true);
    AfterEnd(c, w.draw, w.hold);
    if (w.fire) {
      // The kick peaks after a fifth of the time, 0.05 s for the gun's 0.25 s, and the rest is a
      // slower return. Both ends are the hold pose, so shots can follow one another cleanly.
      ClipPtr fire = MakeClip(w.fire, {{0, w.pose}, {w.fireSeconds * 0.2f, w.kick}, {w.fireSeconds, w.pose}});
      SaveClip(out, player, fire);
      c.AddState(w.fire, fire, false);
      AfterEnd(c, w.fire, w.hold);
    }
  }
  // Flat slashes across the reach marker; 0.5 s each, longer than the trail's 0.25 s fade.
  const Pose right = With(KatanaReady(), {{"Chest", {0, 55, 0}}, {"UpperArm.R", {-80, 0, 75}}, {"LowerArm.R", {-10, 0, 0}}});
  const Pose left = With(KatanaReady(), {{"Chest", {0, -55, 0}}, {"UpperArm.R", {-85, 0, -25}}, {"LowerArm.R", {-30, 0, 0}}});
  // The cut itself runs from 0.1 to 0.28 s, in which the chest turns through 110 degrees. The rest
  // is the wind-up and the return to the ready pose.
  ClipPtr fromRight = MakeClip("KatanaFromRight", {{0, KatanaReady()}, {0.1f, right}, {0.28f, left}, {0.5f, KatanaReady()}});
  ClipPtr fromLeft = MakeClip("KatanaFromLeft", {{0, KatanaReady()}, {0.1f, left}, {0.28f, right}, {0.5f, KatanaReady()}});
  for (const ClipPtr& clip : {fromRight, fromLeft}) {
    SaveClip(out, player, clip);
    c.AddState(clip->name, clip, false);
    // KatanaIdle was added by the weapon loop above, so both swings settle into the same hold as
    // the draw.
    AfterEnd(c, clip->name.c_str(), "KatanaIdle");
  }
  SaveController(out, player + "/PlayerController", c);
}

namespace {

// Weapon models in their own space: grip at the origin, muzzle along +z, top along +y.
KitMesh PistolMesh() {
  KitMesh m;
  const Color metal = Hex("#3A3D44"), grip = Hex("#5A3E2B");
  m.Box({-0.03f, 0.02f, -0.04f}, {0.03f, 0.1f, 0.2f}, metal, 0.01f);
  m.Box({-0.028f, -0.1f, -0.04f}, {0.028f, 0.03f, 0.03f}, grip, 0.01f);
  m.Box({-0.01f, 0.1f, 0.16f}, {0.01f, 0.12f, 0.18f}, metal);
  return m;
}
KitMesh ShotgunMesh() {
  KitMesh m;
  const Color metal = Hex("#3A3D44"), wood = Hex("#8A5A34");
  m.Box({-0.03f, 0.0f, -0.3f}, {0.03f, 0.07f, 0.05f}, wood, 0.015f);
  m.Box({-0.035f, 0.02f, 0.0f}, {0.035f, 0.09f, 0.2f}, metal, 0.01f);
  KitMesh barrel;
  barrel.Cylinder(Vec3(0), 0.022f, 0.45f, 6, metal);
  // Cylinders are built along +y; 90 degrees about x turns that to +z. The barrel starts at z 0.15
  // and with its length of 0.45 ends at 0.6.
  m.Append(barrel, Place({0, 0.07f, 0.15f}, {90, 0, 0}));
  m.Box({-0.032f, 0.0f, 0.25f}, {0.032f, 0.045f, 0.42f}, wood, 0.01f);
  return m;
}
// The scale applies to every coordinate, so the held grenade at 1 and the thrown one at 1.2 keep
// the same proportions. The base stands at y 0.
KitMesh GrenadeMesh(float scale = 1) {
  KitMesh m;
  const Color body = Hex("#5F7A3A"), metal = Hex("#9AA0A6");
  // Pairs of radius and height, from the bottom up. Only the third band alternates two shades, and
  // with 8 segments the pattern closes evenly around the body.
  m.Lathe({{0, 0}, {0.06f * scale, 0.015f * scale}, {0.085f * scale, 0.07f * scale}, {0.08f * scale, 0.15f * scale},
           {0.05f * scale, 0.2f * scale}, {0, 0.205f * scale}},
          8, [&](int band, int seg) { return band == 2 && seg % 2 ? Shade(body, 0.8f) : body; });
  m.Box({-0.02f * scale, 0.19f * scale, -0.02f * scale}, {0.02f * scale, 0.25f * scale, 0.02f * scale}, metal);
  m.Box({0.02f * scale, 0.13f * scale, -0.01f * scale}, {0.035f * scale, 0.24f * scale, 0.01f * scale}, metal);
  return m;
}
KitMesh RocketMesh(const Color& body) {
  // Nose along -z (the flight direction of projectiles), tail along +z.
  KitMesh m;
  KitMesh shape;
  // Six profile points make five bands: 0 and 1 are the red nose, 2 and 3 take the body colour and
  // 4 is the grey tail. After the turn the nose is at z 0 and the tail at 0.8.
  shape.Lathe({{0, 0}, {0.05f, 0.06f}, {0.07f, 0.16f}, {0.07f, 0.62f}, {0.055f, 0.7f}, {0.055f, 0.8f}}, 8,
              [&](int band, int) { return band == 0 || band == 1 ? Hex("#D8402E") : (band == 4 ? Hex("#4A4A4A") : body); });
  m.Append(shape, Place(Vec3(0), {90, 0, 0}));  // +y of the lathe becomes +z
  // Four fins at 45, 135, 225 and 315 degrees. Each is drawn flat, with x as the distance from the
  // axis, laid along the rocket first and only then spun about z. The inner edge at 0.05 lies
  // inside the body, so no gap opens at the tail.
  for (int i = 0; i < 4; ++i) {
    KitMesh fin;
    fin.Prism({{0.05f, 0.56f}, {0.15f, 0.72f}, {0.15f, 0.8f}, {0.05f, 0.8f}}, -0.008f, 0.008f, Hex("#4A4A4A"));
    KitMesh turned;
    turned.Append(fin, Place(Vec3(0), {90, 0, 0}));
    m.Append(turned, Place(Vec3(0), {0, 0, 90.0f * float(i) + 45}));
  }
  return m;
}
KitMesh LauncherMesh() {
  KitMesh m;
  const Color tube = Hex("#56663F"), dark = Hex("#2E3328");
  KitMesh t;
  t.Cylinder(Vec3(0), 0.09f, 1.0f, 10, tube, 0.01f);
  // The tube runs from z -0.55 to 0.45, so more than half of it lies behind the grip. The wider
  // mouth overlaps its front end, from 0.4 to 0.48.
  m.Append(t, Place({0, 0.1f, -0.55f}, {90, 0, 0}));
  KitMesh mouth;
  mouth.Cylinder(Vec3(0), 0.1f, 0.08f, 10, dark);
  m.Append(mouth, Place({0, 0.1f, 0.4f}, {90, 0, 0}));
  m.Box({-0.025f, -0.1f, -0.03f}, {0.025f, 0.02f, 0.04f}, dark, 0.01f);
  m.Box({-0.04f, 0.18f, -0.1f}, {0.04f, 0.24f, 0.05f}, dark, 0.01f);
  return m;
}
KitMesh KatanaMesh() {
  // The blade runs along +z with its flat facing +y; the hilt is at the origin.
  KitMesh blade;
  blade.Prism({{-0.025f, 0.06f}, {0.025f, 0.06f}, {0.025f, 1.2f}, {0, 1.26f}, {-0.025f, 1.2f}}, -0.006f, 0.006f, Hex("#E6EBF0"));
  KitMesh out;
  out.Box({-0.02f, -0.02f, -0.18f}, {0.02f, 0.02f, 0.04f}, Hex("#262626"), 0.008f);
  out.Box({-0.06f, -0.015f, 0.04f}, {0.06f, 0.015f, 0.06f}, Hex("#C9A44A"));
  // The turn about x takes the blade's length from y to z and its thin side from z to y. The tip
  // ends at z 1.26.
  out.Append(blade, Place(Vec3(0), {90, 0, 0}));
  return out;
}

}  // namespace

void WriteCharacters(Output& out) {
  // One scene is used to assemble all the figures, but each root is saved on its own, so they do
  // not end up in each other's files.
  engine::Scene scene;
  scene.SetDormant(true);
  struct Variant {
    Outfit outfit;
    const char* controller;
    bool hostage;
  };
  // The boss uses the enemy controller and is told apart by its IsBoss parameter. Only the hostage
  // has idles of its own and a sign.
  for (const Variant& v : {Variant{EnemyOutfit(), "Animation/Characters/EnemyController", false},
                           Variant{BossOutfit(), "Animation/Characters/EnemyController", false},
                           Variant{HostageOutfit(), "Animation/Characters/HostageController", true}}) {
    SceneObject* root = scene.CreateObject(v.outfit.name);
    SceneObject* body = scene.CreateObject("Body", &root->transform());
    auto* animator = body->AddComponent<engine::Animator>();
    animator->controller = AssetAt<engine::AnimatorController>(v.controller);
    animator->applyRootMotion = true;
    BuildRig(out, scene, *body, v.outfit);
    if (v.hostage) {
      SceneObject* sign = scene.CreateObject("RescueSign", &root->transform());
      sign->transform().SetLocalPosition({0, 2.35f, 0});
      KitMesh shield;
      // The layers are stacked towards -z, each starting where the last one ends: green, white, a
      // smaller green and then the mark. The shrinking outlines leave a white border, and the two
      // boxes form an exclamation mark.
      shield.Prism({{-0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, -0.05f}, {0, -0.38f}, {-0.3f, -0.05f}}, 0, 0.02f, Hex("#2FB36B"), 0.0f);
      shield.Prism({{-0.24f, 0.25f}, {0.24f, 0.25f}, {0.24f, -0.03f}, {0, -0.3f}, {-0.24f, -0.03f}}, -0.01f, 0.0f, Hex("#FFFFFF"));
      shield.Prism({{-0.2f, 0.21f}, {0.2f, 0.21f}, {0.2f, -0.02f}, {0, -0.25f}, {-0.2f, -0.02f}}, -0.02f, -0.01f, Hex("#2FB36B"));
      shield.Box({-0.035f, -0.04f, -0.03f}, {0.035f, 0.17f, -0.02f}, Hex("#FFFFFF"));
      shield.Box({-0.035f, -0.15f, -0.03f}, {0.035f, -0.08f, -0.02f}, Hex("#FFFFFF"));
      AddRenderer(*sign, MeshAt(out, "Models/RescueSign", shield), "Materials/RescueSign");
      sign->GetComponent<engine::MeshRenderer>()->shadowCasting = engine::ShadowCasting::Off;
    }
    Save(out, "Characters/" + v.outfit.name, *root);
  }

  // The player: the same rig, its weapons in the right hand, and the points the controller uses.
  const Outfit o = PlayerOutfit();
  SceneObject* root = scene.CreateObject("Player");
  root->SetLayer(kPlayerLayer);
  auto* own = root->AddComponent<engine::Rigidbody>();
  // The root body is not driven by forces. Its capsule of 1.8 around y 0.9 stands on the floor at
  // y 0.
  own->SetKinematic(true);
  own->SetUseGravity(false);
  auto* touch = root->AddComponent<engine::CapsuleCollider>();
  touch->SetRadius(0.3f);
  touch->SetHeight(1.8f);
  touch->SetCenter({0, 0.9f, 0});
  SceneObject* body = scene.CreateObject("RagDoll", &root->transform());
  auto* animator = body->AddComponent<engine::Animator>();
  animator->controller = AssetAt<engine::AnimatorController>("Animation/Player/PlayerController");
  auto parts = BuildRig(out, scene, *body, o);
  // Placed inside the hand box of the lower arm, which spans y -0.36 to -0.265, so the weapons
  // follow the animated hand.
  SceneObject* hand = scene.CreateObject("WeaponHand", &parts["LowerArm.R"]->transform());
  hand->transform().SetLocalPosition({0, -0.33f, 0});
  struct WeaponModel {
    const char* name;
    KitMesh mesh;
    // Has to be the hold pose that WriteAnimations uses for this weapon. The rotation below
    // cancels the arm's rotation in that pose; with another pose the weapon would point off to the
    // side.
    Pose pose;
    Vec3 spawn;  // projectile spawn on the bullet plane (y 1.0), in the player's space
  };
  const WeaponModel models[] = {
      {"Pistol", PistolMesh(), GunAim(), {0.2f, 1.0f, 0.8f}},
      {"Shotgun", ShotgunMesh(), ShotgunAim(), {0.15f, 1.0f, 1.0f}},
      {"GrenadeHand", GrenadeMesh(), GrenadeCocked(), {0.3f, 1.0f, 0.3f}},
      {"RocketLauncher", LauncherMesh(), RpgShoulder(), {0.25f, 1.0f, 1.0f}},
      {"Katana", KatanaMesh(), KatanaReady(), Vec3(0)},
  };
  // The spawn points hang under the root and not under the hand, so the arm's animation does not
  // shift where shots start.
  SceneObject* spawns = scene.CreateObject("ProjectileSpawns", &root->transform());
  for (const WeaponModel& w : models) {
    SceneObject* weapon = scene.CreateObject(w.name, &hand->transform());
    // Turned so the muzzle points along the player's +z in the weapon's hold pose.
    weapon->transform().SetLocalRotation(glm::inverse(BoneRotation("LowerArm.R", w.pose)));
    AddRenderer(*weapon, MeshAt(out, std::string("Models/Weapons/") + w.name, w.mesh), "Materials/Character");
    // Every weapon is in the template, but only the pistol starts out visible.
    weapon->SetActive(std::string(w.name) == "Pistol");
    // A zero spawn means that the weapon fires nothing, as with the katana. The others get a node
    // named after the weapon, such as "PistolSpawn".
    if (w.spawn != Vec3(0)) {
      SceneObject* spawn = scene.CreateObject(std::string(w.name) + "Spawn", &spawns->transform());
      spawn->transform().SetLocalPosition(w.spawn);
    }
    if (std::string(w.name) == "RocketLauncher") {
      SceneObject* loaded = scene.CreateObject("RocketLoaded", &weapon->transform());
      loaded->transform().SetLocalPosition({0, 0.1f, 0.52f});
      AddRenderer(*loaded, MeshAt(out, "Models/Weapons/RocketLoaded", RocketMesh(Hex("#C8C8C8"))), "Materials/Character");
    }
    if (std::string(w.name) == "Katana") {
      SceneObject* trail = scene.CreateObject("KatanaTrail", &weapon->transform());
      // Near the tip of the blade, which ends at 1.26, so the trail follows the fastest part of
      // the swing. It does not emit until switched on, so moving about with the katana leaves no
      // streak.
      trail->transform().SetLocalPosition({0, 0, 1.1f});
      auto* t = trail->AddComponent<engine::TrailRenderer>();
      t->time = 0.25f;
      t->startWidth = 0.3f;
      t->endWidth = 0;
      t->minVertexDistance = 0.05f;
      t->emitting = false;
      t->colorGradient = engine::Gradient({{Color::White(), 0}, {Color::White(), 1}}, {{0.8f, 0}, {0, 1}});
      t->SetSharedMaterial(MaterialAt("Materials/Trail"));
    }
  }
  auto point = [&](const char* name, const Vec3& at) {
    SceneObject* p = scene.CreateObject(name, &root->transform());
    p->transform().SetLocalPosition(at);
    return p;
  };
  point("StartPoint", {0, 1.0f, 0.45f});
  point("Character", Vec3(0));
  point("Gun", Vec3(0));
  SceneObject* shoot = point("ShootLine", Vec3(0));
  auto* aim = shoot->AddComponent<engine::LineRenderer>();
  // About ten pixels on a phone at the levels' camera distance: a bright core with dark borders.
  aim->startWidth = aim->endWidth = 0.2f;
  aim->SetSharedMaterial(MaterialAt("Materials/AimLine"));
  SceneObject* throwLine = point("ThrowLine", Vec3(0));
  auto* arc = throwLine->AddComponent<engine::LineRenderer>();
  arc->startWidth = arc->endWidth = 0.18f;
  arc->SetSharedMaterial(MaterialAt("Materials/AimLine"));
  // The katana's reach on the floor, and the grenade's landing ring.
  KitMesh reach;
  // Twelve steps of 15 degrees from 0 to 180, where the sine is not negative, so the band covers
  // the half in front of the player. Its outer radius of 1.8 matches the reach of the blade's
  // trigger below and should change with it.
  for (int i = 0; i < 12; ++i) {
    const float a0 = float(i) / 12 * 3.14159265f, a1 = float(i + 1) / 12 * 3.14159265f;
    reach.Face({{1.55f * std::cos(a0), 0, 1.55f * std::sin(a0)}, {1.8f * std::cos(a0), 0, 1.8f * std::sin(a0)},
                {1.8f * std::cos(a1), 0, 1.8f * std::sin(a1)}, {1.55f * std::cos(a1), 0, 1.55f * std::sin(a1)}},
               Color(1, 1, 1, 0.8f), {0, 1, 0});
  }
  // Raised by 0.02 so that the marker does not flicker against the floor.
  SceneObject* swing = point("SwingArea", {0, 0.02f, 0});
  AddRenderer(*swing, MeshAt(out, "Models/SwingArea", reach), "Materials/Marker");
  swing->GetComponent<engine::MeshRenderer>()->shadowCasting = engine::ShadowCasting::Off;
  swing->SetActive(false);
  KitMesh ring;
  for (int i = 0; i < 16; ++i) {
    const float a0 = float(i) / 16 * 6.2831853f, a1 = float(i + 1) / 16 * 6.2831853f;
    ring.Face({{0.22f * std::cos(a0), 0, 0.22f * std::sin(a0)}, {0.3f * std::cos(a0), 0, 0.3f * std::sin(a0)},
               {0.3f * std::cos(a1), 0, 0.3f * std::sin(a1)}, {0.22f * std::cos(a1), 0, 0.22f * std::sin(a1)}},
              Color::White(), {0, 1, 0});
  }
  // The ring is a child of this point, so moving or showing the point takes the ring along.
  SceneObject* aimPoint = point("GrenadeAimPoint", {0, 0.02f, 3});
  SceneObject* target = scene.CreateObject("ThrowTarget", &aimPoint->transform());
  AddRenderer(*target, MeshAt(out, "Models/ThrowTarget", ring), "Materials/Marker");
  target->GetComponent<engine::MeshRenderer>()->shadowCasting = engine::ShadowCasting::Off;
  aimPoint->SetActive(false);
  // The blade's reach: a trigger that finds characters and a solid box that hits props.
  SceneObject* blade = point("KatanaColliders", {0, 1.0f, 0.9f});
  SceneObject* trigger = scene.CreateObject("KatanaTrigger", &blade->transform());
  auto* tc = trigger->AddComponent<engine::BoxCollider>();
  // Centred at z 0.9 this covers x from -1.8 to 1.8 and z from 0 to 1.8, the same extent as the
  // marker on the floor. The solid box is a little smaller on every side.
  tc->SetSize({3.6f, 1.6f, 1.8f});
  tc->SetTrigger(true);
  SceneObject* solid = scene.CreateObject("KatanaSolid", &blade->transform());
  solid->AddComponent<engine::BoxCollider>()->SetSize({3.2f, 1.2f, 1.6f});
  blade->SetActive(false);
  // The whole figure is on the player's layer: shot paths pass through it (a bullet that comes
  // back does not bend on the player's own limbs), and the blade's trigger meets characters.
  root->VisitSubtree(true, [](const SceneObject& node) {
    // The visitor hands out const references, but the objects were created non-const in this
    // function, so the cast is allowed. The walk has to come after the last child is added and
    // before the save, or some nodes would keep another layer.
    const_cast<SceneObject&>(node).SetLayer(kPlayerLayer);
    return true;
  });
  Save(out, "Characters/Player", *root);
}

}  // namespace trickshot::models

namespace trickshot::models {

namespace {
// The layer of bullets, grenades and rockets.
constexpr int kBulletLayer = 1;  // "Bullet" in assets/PhysicsLayers.json

// Puts the middle of the mesh at the origin. The grenade is modelled standing on y 0 and would
// otherwise sit off its sphere collider and tumble about its base.
KitMesh Centered(KitMesh m) {
  m.Translate(-m.Center());
  return m;
}
}  // namespace

void WriteObjects(Output& out) {
  engine::Scene scene;
  scene.SetDormant(true);
  {
    // The bullet flies along its local -z; it glows and leaves a short trail.
    SceneObject* root = scene.CreateObject("Bullet");
    root->SetLayer(kBulletLayer);
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    auto* capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.1f);
    capsule->SetHeight(0.35f);
    capsule->SetDirection(2);
    capsule->SetTrigger(true);
    // Saved switched off, so the bullet touches nothing until its collider is enabled.
    capsule->SetEnabled(false);
    auto* trail = root->AddComponent<engine::TrailRenderer>();
    trail->time = 0.12f;
    trail->startWidth = 0.08f;
    trail->endWidth = 0;
    trail->minVertexDistance = 0.05f;
    trail->colorGradient = engine::Gradient({{Hex("#FFF6D8"), 0}, {Hex("#FFB347"), 1}}, {{1, 0}, {0, 1}});
    trail->SetSharedMaterial(MaterialAt("Materials/Trail"));
    SceneObject* slug = scene.CreateObject("BulletMesh", &root->transform());
    KitMesh slugMesh = BoxMesh({-0.05f, -0.05f, -0.1f}, {0.05f, 0.05f, 0.175f}, Hex("#FFFFFF"), 0.02f);
    KitMesh nose;
    nose.Lathe({{0.05f, 0}, {0.03f, 0.05f}, {0, 0.075f}}, 6, [](int, int) { return Hex("#FFFFFF"); });
    // The nose is turned to -z and set on the front of the slug, so the whole runs from z -0.175
    // to 0.175. That is the capsule's height of 0.35.
    slugMesh.Append(nose, Place({0, 0, -0.1f}, {-90, 0, 0}));
    AddRenderer(*slug, MeshAt(out, "Models/Projectiles/Bullet", slugMesh), "Materials/Glow");
    slug->GetComponent<engine::MeshRenderer>()->shadowCasting = engine::ShadowCasting::Off;
    Save(out, "Templates/Bullet", *root);
  }
  {
    // Written as fixed text, so it looks the same with and without readable output. The path must
    // match the one given to the collider below.
    out.Text("PhysicsMaterial/Grenade", ".json",
             "{\"type\": \"PhysicsMaterial\", \"dynamicFriction\": 0.4, \"staticFriction\": 0.4, \"bounciness\": 0.35,"
             " \"frictionCombine\": \"Average\", \"bounceCombine\": \"Average\"}\n");
    SceneObject* root = scene.CreateObject("Grenade");
    root->SetLayer(kBulletLayer);
    // Unlike the bullet and the rocket this body stays dynamic, so gravity and bounces move the
    // grenade.
    root->AddComponent<engine::Rigidbody>()->SetMass(0.5f);
    auto* sphere = root->AddComponent<engine::SphereCollider>();
    // Fits the mesh: at scale 1.2 the grenade is 0.3 high, 0.15 to each side of its centre.
    sphere->SetRadius(0.15f);
    sphere->SetSharedMaterial(AssetAt<engine::PhysicsMaterial>("PhysicsMaterial/Grenade"));
    SceneObject* mesh = scene.CreateObject("GrenadeMesh", &root->transform());
    AddRenderer(*mesh, MeshAt(out, "Models/Projectiles/Grenade", Centered(GrenadeMesh(1.2f))), "Materials/Character");
    root->SetActive(false);
    Save(out, "Templates/Grenade", *root);
  }
  {
    // The blast centre lies 1.3 ahead of the origin along the flight (-z): the nose sits there.
    SceneObject* root = scene.CreateObject("Rocket");
    root->SetLayer(kBulletLayer);
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    auto* box = root->AddComponent<engine::BoxCollider>();
    box->SetSize({0.2f, 0.2f, 0.8f});
    // The box covers z from -1.3 to -0.5, exactly the rocket's 0.8 length once the mesh is moved
    // forward by 1.3 below. The two offsets have to change together.
    box->SetCenter({0, 0, -0.9f});
    SceneObject* mesh = scene.CreateObject("RocketMesh", &root->transform());
    KitMesh rocket = RocketMesh(Hex("#E8E8E8"));
    rocket.Translate({0, 0, -1.3f});
    AddRenderer(*mesh, MeshAt(out, "Models/Projectiles/Rocket", rocket), "Materials/Character");
    Save(out, "Templates/Rocket", *root);
  }
  {
    // A standing target post: a neutral base and a round pad at the bullet plane facing -z.
    SceneObject* root = scene.CreateObject("Button");
    KitMesh base;
    base.Cylinder(Vec3(0), 0.4f, 0.1f, 12, Hex("#8C9096"), 0.02f);
    base.Box({-0.08f, 0.1f, 0.02f}, {0.08f, 0.6f, 0.18f}, Hex("#A4A8AE"), 0.02f);
    base.Box({-0.45f, 0.55f, -0.12f}, {0.45f, 1.45f, 0.18f}, Hex("#B9BDC2"), 0.05f);
    base.Box({-0.38f, 0.62f, -0.14f}, {0.38f, 1.38f, -0.1f}, Hex("#5A5E64"), 0.01f);
    SceneObject* baseNode = scene.CreateObject("Base", &root->transform());
    AddRenderer(*baseNode, MeshAt(out, "Models/Button/ButtonBase", base), "Materials/Prop");
    KitMesh pad;
    pad.Lathe({{0.33f, 0}, {0.33f, 0.06f}, {0.28f, 0.1f}, {0, 0.11f}}, 16, [](int band, int) { return band == 2 ? Hex("#FFFFFF") : Hex("#E6E6E6"); });
    KitMesh padTurned;
    padTurned.Append(pad, Place(Vec3(0), {-90, 0, 0}));  // the pad's face looks along -z
    SceneObject* padNode = scene.CreateObject("Pad", &root->transform());
    // The pad rests on the dark plate, whose front is at z -0.14. Both clips below set this z
    // outright, so their resting value has to stay equal to it.
    padNode->transform().SetLocalPosition({0, 1.0f, -0.14f});
    AddRenderer(*padNode, MeshAt(out, "Models/Button/ButtonPad", padTurned), "Materials/Prop");
    auto* padBox = padNode->AddComponent<engine::BoxCollider>();
    padBox->SetSize({0.66f, 0.66f, 0.12f});
    padBox->SetCenter({0, 0, -0.055f});
    // The pad sinks in 0.1 s and springs back in 0.2 s.
    auto idle = std::make_shared<engine::AnimationClip>("ButtonIdle");
    idle->SetCurve("Pad", engine::kTransformTypeName, "localPosition.z", engine::AnimationCurve::Constant(-0.14f));
    idle->length = 1;
    auto pressed = std::make_shared<engine::AnimationClip>("ButtonPressed");
    // The pad moves in by 0.08 and returns to where it started. It stands out by 0.11, so even
    // fully pressed it stays 0.03 in front of the plate.
    pressed->SetCurve("Pad", engine::kTransformTypeName, "localPosition.z",
                      engine::AnimationCurve({{0, -0.14f}, {0.1f, -0.06f}, {0.3f, -0.14f}}));
    SaveClip(out, "Animation/Button", idle);
    SaveClip(out, "Animation/Button", pressed);
    engine::AnimatorController c;
    c.AddState("Idle", idle, true);
    c.AddState("ButtonPressed", pressed, false);
    c.defaultState = "Idle";
    AfterEnd(c, "ButtonPressed", "Idle", 0.05f);
    SaveController(out, "Animation/Button/ButtonController", c);
    // The animator sits on the root because the curves address the pad as "Pad", a direct child of
    // the root.
    auto* animator = root->AddComponent<engine::Animator>();
    animator->controller = AssetAt<engine::AnimatorController>("Animation/Button/ButtonController");
    Save(out, "Templates/Button", *root);
  }
  {
    SceneObject* root = scene.CreateObject("BulletHole");
    KitMesh quad;
    // One unit wide and high around the origin, so the object's scale is the size of the mark. It
    // faces -z.
    quad.Face({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, Color::White(), {0, 0, -1});
    AddRenderer(*root, MeshAt(out, "Models/DecalQuad", quad), "Materials/BulletHole");
    root->GetComponent<engine::MeshRenderer>()->shadowCasting = engine::ShadowCasting::Off;
    Save(out, "Templates/BulletHole", *root);
  }
  {
    // A world-space bar over the boss: the fill's pivot is its left end, so x scale is the fill.
    SceneObject* root = scene.CreateObject("HealthBar");
    KitMesh frame;
    frame.Box({-0.62f, -0.1f, 0.0f}, {0.62f, 0.1f, 0.04f}, Hex("#1E1F24"), 0.03f);
    AddRenderer(*root, MeshAt(out, "Models/HealthBar/Frame", frame), "Materials/Flat");
    SceneObject* fill = scene.CreateObject("Fill", &root->transform());
    // The bar is modelled from x 0 to 1.12 and starts at -0.56, so at full scale it ends at 0.56
    // and leaves 0.06 of the frame on both sides. At an x scale of 0.5 it ends in the middle, at
    // 0.
    fill->transform().SetLocalPosition({-0.56f, 0, -0.01f});
    KitMesh bar;
    bar.Box({0, -0.06f, -0.01f}, {1.12f, 0.06f, 0.01f}, Hex("#E53935"));
    bar.Box({0, 0.02f, -0.012f}, {1.12f, 0.05f, -0.01f}, Hex("#FF7A70"));
    AddRenderer(*fill, MeshAt(out, "Models/HealthBar/Fill", bar), "Materials/Flat");
    // Runs after the fill is added, so the frame and the fill are both covered.
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>()) r->shadowCasting = engine::ShadowCasting::Off;
    Save(out, "Templates/HealthBar", *root);
  }
}

}  // namespace trickshot::models
