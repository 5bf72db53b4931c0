#include "bench/physics/level_scene.h"

#include "app/options.h"
#include "app/run.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "src/player/bullet.h"
#include "tests/src/levels/funnel_levels.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace engine;

class SceneTaker : public trickshot::RunObserver {
 public:
  explicit SceneTaker(float shotImpulse) : shotImpulse_(shotImpulse) {}

  void FrameDone(int64_t frame, Engine& engine, double) override {
    auto* physics = engine.GetSystem<PhysicsSystem>();
    if (!physics) return;
    ++frames_;
    // Once the world has made the level's bodies (its first step).
    if (!taken_ && physics->world().stepCount() > 0) {
      Take(engine.scene(), physics->world());
      taken_ = true;
      firstStep_ = physics->world().stepCount();
    }
    if (!taken_) return;
    WatchReleases(physics->world());
    WatchShots(engine.scene(), physics->world());
    (void)frame;
  }

  LevelScene result;

  int frames() const { return frames_; }

 private:
  // Every solid collider of an enabled body, grouped by body: moving bodies first (as the component
  // layer's first sync makes them), then one static body per collider that no body owns.
  void Take(Scene& scene, PhysicsWorld& world) {
    SceneDesc& out = result.scene;
    out.settings = world.settings();
    out.settings.gravity = world.gravity();
    out.layered = true;
    for (int i = 0; i < 32; ++i) out.collisionMasks[size_t(i)] = world.layers().CollisionMask(i);
    std::map<BodyId, size_t> moving;
    std::vector<SceneBody> statics;
    std::vector<std::vector<bool>> firstSurface;  // per moving body: whether each collider matched the first's
    for (Collider* c : scene.FindObjectsOfType<Collider>()) {
      if (!c->isActiveAndEnabled() || !world.IsValid(c->colliderId())) continue;
      const ColliderDesc* d = world.Desc(c->colliderId());
      if (!d->enabled) continue;
      if (d->isTrigger) {
        ++result.leftOut.triggers;
        continue;
      }
      const BodyId id = world.BodyOf(c->colliderId());
      if (!world.IsBodyEnabled(id)) continue;
      SceneBody body;
      body.kind = world.Kind(id);
      body.pose = world.GetPose(id);
      body.layer = world.Layer(id);
      body.friction = d->material.dynamicFriction;
      body.bounce = d->material.bounciness;
      if (body.kind == BodyKind::Static) {
        body.mass = 0;
        body.colliders.push_back({d->shape, d->localPose});
        statics.push_back(std::move(body));
        continue;
      }
      auto [it, added] = moving.try_emplace(id, out.bodies.size());
      if (added) {
        body.mass = world.Mass(id);
        body.drag = world.Drag(id);
        body.angularDrag = world.AngularDrag(id);
        body.useGravity = world.UseGravity(id);
        result.leftOut.frozenBodies += world.Freeze(id) != kFreezeNone;
        result.leftOut.continuousBodies += world.Continuous(id);
        out.bodies.push_back(std::move(body));
      } else if (out.bodies[it->second].friction != d->material.dynamicFriction ||
                 out.bodies[it->second].bounce != d->material.bounciness) {
        ++result.leftOut.mixedSurfaces;
      }
      out.bodies[it->second].colliders.push_back({d->shape, d->localPose});
    }
    // The replay's component layer puts a body's unturned colliders on its object and the turned
    // ones on children, which its sync meets after them: the description lists them in that order.
    for (SceneBody& b : out.bodies)
      std::stable_partition(b.colliders.begin(), b.colliders.end(),
                            [](const auto& c) { return c.second.rotation == Quat(1, 0, 0, 0); });
    for (SceneBody& b : statics) out.bodies.push_back(std::move(b));
    for (auto& [id, index] : moving) bodies_.push_back({id, index});
    TakeJoints(scene, moving);
  }

  // Each joint as the component layer describes it to the world (anchors scaled into metres).
  void TakeJoints(Scene& scene, const std::map<BodyId, size_t>& moving) {
    for (Joint* j : scene.FindObjectsOfType<Joint>()) {
      if (!j->isActiveAndEnabled()) continue;
      Rigidbody* a = j->GetComponent<Rigidbody>();
      Rigidbody* b = j->connectedBody.get();
      const auto at = a ? moving.find(a->bodyId()) : moving.end();
      const auto bt = b ? moving.find(b->bodyId()) : moving.end();
      if (at == moving.end() || (b && bt == moving.end())) {
        ++result.leftOut.joints;
        continue;
      }
      SceneJoint sj;
      sj.bodyA = at->second;
      if (b) sj.bodyB = bt->second;
      JointDesc& d = sj.desc;
      if (auto* hinge = dynamic_cast<HingeJoint*>(j)) {
        d.kind = JointKind::Hinge;
        d.useLimits = hinge->useLimits;
        d.lowerLimit = hinge->minLimit;
        d.upperLimit = hinge->maxLimit;
      } else if (auto* cone = dynamic_cast<CharacterJoint*>(j)) {
        d.kind = JointKind::ConeTwist;
        d.swingAxis = cone->swingAxis;
        d.swingLimit1 = cone->swing1Limit;
        d.swingLimit2 = cone->swing2Limit;
        d.twistLimit = cone->twistLimit;
      } else if (auto* spring = dynamic_cast<SpringJoint*>(j)) {
        d.kind = JointKind::Spring;
        d.spring = spring->spring;
        d.damper = spring->damper;
      } else {
        d.kind = JointKind::Fixed;
      }
      d.anchor = j->anchor * a->transform().lossyScale();
      d.axis = j->axis;
      if (!j->autoConfigureConnectedAnchor)
        d.connectedAnchor = b ? j->connectedAnchor * b->transform().lossyScale() : j->connectedAnchor;
      d.enableCollision = j->enableCollision;
      d.breakForce = j->breakForce;
      d.breakTorque = j->breakTorque;
      result.scene.joints.push_back(sj);
    }
    // The replay's component layer meets them object by object.
    std::stable_sort(result.scene.joints.begin(), result.scene.joints.end(),
                     [](const SceneJoint& x, const SceneJoint& y) { return x.bodyA < y.bodyA; });
  }

  // A kinematic body of the level that turned dynamic (a character let go as a ragdoll).
  void WatchReleases(PhysicsWorld& world) {
    for (auto& [id, index] : bodies_) {
      SceneBody& b = result.scene.bodies[index];
      if (b.kind != BodyKind::Kinematic || released_.count(index) || !world.IsValid(id) ||
          world.Kind(id) != BodyKind::Dynamic)
        continue;
      released_.insert(index);
      result.scene.releases.push_back({std::max(1, int(world.stepCount() - firstStep_)), index, world.GetPose(id)});
    }
  }

  // A bullet that starts moving from rest is a shot (a ricochet continues a moving one).
  void WatchShots(Scene& scene, PhysicsWorld& world) {
    for (trickshot::Bullet* b : scene.FindObjectsOfType<trickshot::Bullet>()) {
      bool& was = moving_[b];
      const bool now = b->IsMoving();
      if (now && !was && b->path.size() >= 2) {
        Shot s;
        // It left during the frame's last step at the latest.
        s.step = std::max(1, int(world.stepCount() - firstStep_));
        s.origin = b->path[0];
        const Vec3 d = b->path[1] - b->path[0];
        const float length = glm::length(d);
        if (length > 1e-4f) {
          s.direction = d / length;
          s.length = length + 0.5f;
          s.impulse = shotImpulse_;
          result.scene.shots.push_back(s);
        }
      }
      was = now;
    }
  }

  float shotImpulse_;
  bool taken_ = false;
  int64_t firstStep_ = 0;
  int frames_ = 0;
  std::map<trickshot::Bullet*, bool> moving_;
  std::vector<std::pair<BodyId, size_t>> bodies_;  // the moving bodies taken, and their places
  std::set<size_t> released_;
};

}  // namespace

LevelScene TakeLevelScene(const std::string& name, float shotImpulse) {
  const std::vector<std::string> names = trickshot::levels::FunnelCLevelNames();
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return LevelScene{{}, {}, 0, "no level " + name + " in assets/Funnels/C.json (run from the repository root)"};
  const char* source = std::getenv("TRICKSHOT_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::current_path();
  const fs::path data = fs::temp_directory_path() / ("trickshot-bench-physics-" + std::to_string(::getpid()));
  fs::remove_all(data);
  trickshot::AppOptions o;
  o.headless = true;
  o.level = int(at - names.begin());
  o.frames = 60 * 15;
  o.script = (root / "tests" / "src" / "levels" / "solutions" / (name + ".txt")).string();
  o.dataDir = data.string();
  SceneTaker taker(shotImpulse);
  const int code = trickshot::Run(o, &taker);
  fs::remove_all(data);
  LevelScene out = std::move(taker.result);
  std::sort(out.scene.releases.begin(), out.scene.releases.end(),
            [](const Release& x, const Release& y) { return std::tie(x.step, x.body) < std::tie(y.step, y.body); });
  // A bullet lets a character go when it reaches it, some steps after it left: each shot lands in
  // the first step at or after its own that lets a body go (releases come first in a step, so the
  // ray meets the ragdoll it hit), when one comes within a second.
  for (Shot& shot : out.scene.shots) {
    int landing = -1;
    for (const Release& r : out.scene.releases)
      if (r.step >= shot.step && (landing < 0 || r.step < landing)) landing = r.step;
    if (landing >= 0 && float(landing - shot.step) * out.scene.settings.fixedStep <= 1.0f) shot.step = landing;
  }
  out.framesPlayed = taker.frames();
  out.scene.name = name;
  if (code != 0) out.error = "the level's run failed (exit " + std::to_string(code) + ")";
  else if (out.scene.bodies.empty()) out.error = "the level's world held no solid collider";
  return out;
}

}  // namespace bench
