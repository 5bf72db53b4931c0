/*
 * Carries the scene's rigidbodies, colliders and joints into a PhysicsWorld and brings poses,
 * contacts and query hits back to them. A step syncs the components, steps the world, writes poses
 * to the transforms and then calls the contact callbacks. Components register in lists, and their
 * world objects are made at a later sync: bodies first, then colliders, which need a body, then
 * joints. Global change counters and the values each component was last seen with keep unchanged
 * ones from being sent again. Queries sync first, so they see moves made since the last step; the
 * static Physics calls forward to the current engine's system.
 */
#include "engine/physics/physics_system.h"


#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

#include <algorithm>

namespace engine {

namespace {

constexpr float kPoseTolerance = 1e-4f;  // m and quaternion units: smaller changes keep the shape

bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) <= kPoseTolerance; }
// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped:
// -0.99999 differs from 1 by 0.00001 and counts as near.
bool Near(const Quat& a, const Quat& b) { return std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) <= kPoseTolerance; }

// Compares only the fields its kind uses, so a leftover radius in a box description causes no
// rebuild. Mesh indices must match exactly, while corners may differ by the tolerance.
bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ShapeKind::Box: return Near(a.halfExtents, b.halfExtents);
    case ShapeKind::Sphere: return std::fabs(a.radius - b.radius) <= kPoseTolerance;
    case ShapeKind::Capsule:
      return a.axis == b.axis && std::fabs(a.radius - b.radius) <= kPoseTolerance &&
             std::fabs(a.height - b.height) <= kPoseTolerance;
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh: {
      // The size test also keeps the loop below from reading past the end of b's corners.
      if (a.indices != b.indices || a.vertices.size() != b.vertices.size()) return false;
      for (size_t i = 0; i < a.vertices.size(); ++i)
        if (!Near(a.vertices[i], b.vertices[i])) return false;
      return true;
    }
  }
  return false;
}

// Exact on purpose of the comparison: any edit to a material, however small, is passed on to the
// world.
bool SameMaterial(const PhysicsMaterialDesc& a, const PhysicsMaterialDesc& b) {
  return a.dynamicFriction == b.dynamicFriction && a.staticFriction == b.staticFriction &&
         a.bounciness == b.bounciness && a.frictionCombine == b.frictionCombine && a.bounceCombine == b.bounceCombine;
}

// A root has depth 0 and its grandchild 2. WriteBack() sorts by this to write parents before
// children.
int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

// The nearest enabled Rigidbody on the object or above it.
Rigidbody* OwnerOf(Collider& c) {
  for (Transform* t = &c.transform(); t; t = t->parent()) {
    SceneObject& o = t->sceneObject();
    // An inactive object or a disabled Rigidbody does not end the search; the collider then goes
    // to the next enabled one higher up. Null means there is none, and SyncCollider() gives the
    // collider a static body of its own.
    if (!o.activeInHierarchy()) continue;
    for (Rigidbody* rb : o.GetComponents<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine, const PhysicsWorldSettings& settings) : engine_(engine), world_(settings) {
  world_.layers().SetName(1, "TransparentFX");
  world_.layers().SetName(2, "Ignore Raycast");
  world_.layers().SetName(4, "Water");
  world_.layers().SetName(5, "UI");
}

// Components can outlive this system, so their back pointers and ids are cleared; the ids mean
// nothing once the world is gone.
PhysicsSystem::~PhysicsSystem() {
  for (Rigidbody* rb : bodies_) {
    rb->system_ = nullptr;
    rb->body_ = {};
  }
  for (Collider* c : colliders_) {
    c->system_ = nullptr;
    c->collider_ = {};
    c->staticBody_ = {};
  }
  for (Joint* j : joints_) {
    j->system_ = nullptr;
    j->joint_ = {};
  }
}

// Runs once, from the first sync. Components that are already registered do no harm, since
// Register() ignores duplicates.
void PhysicsSystem::Discover() {
  discovered_ = true;
  Scene& scene = engine_.scene();
  for (Rigidbody* rb : scene.FindObjectsOfType<Rigidbody>())
    if (rb->isActiveAndEnabled()) Register(*rb);
  for (Collider* c : scene.FindObjectsOfType<Collider>())
    if (c->isActiveAndEnabled()) Register(*c);
  for (Joint* j : scene.FindObjectsOfType<Joint>())
    if (j->isActiveAndEnabled()) Register(*j);
}

void PhysicsSystem::Register(Rigidbody& rb) {
  if (std::find(bodies_.begin(), bodies_.end(), &rb) != bodies_.end()) return;
  rb.system_ = this;
  bodies_.push_back(&rb);
  structureDirty_ = true;
  // A Rigidbody that was only disabled still has its body. It is switched on again and put where
  // the object is now, and the version is noted so SyncBody() does not take the same move for a
  // new one.
  if (rb.body_) {
    const Transform& t = rb.transform();
    world_.SetBodyEnabled(rb.body_, true);
    world_.SetPose(rb.body_, Pose{t.position(), t.rotation()});
    rb.seenVersion_ = t.version();
  }
}

// Disabling keeps the world body for a later Register(), while destroying drops it. Either way the
// structure is marked dirty, so the colliders look for another owner at the next sync.
void PhysicsSystem::Unregister(Rigidbody& rb, bool destroyed) {
  std::erase(bodies_, &rb);
  structureDirty_ = true;
  if (!rb.body_) return;
  if (destroyed) {
    DestroyBodyOf(rb);
  } else {
    world_.SetBodyEnabled(rb.body_, false);
  }
}

void PhysicsSystem::DestroyBodyOf(Rigidbody& rb) {
  // The world drops the body's colliders with it; their components attach again at the next sync.
  for (Collider* c : colliders_)
    if (c->owner_ == &rb) {
      c->collider_ = {};
      c->owner_ = nullptr;
      c->shapeDirty_ = true;
    }
  for (Joint* j : joints_) j->pending_ = j->pending_ || !world_.IsValid(j->joint_);
  world_.DestroyBody(rb.body_);
  rb.body_ = {};
  // Asked after DestroyBody(), so that joints which went with the body are found by their ids and
  // wait to be made again.
  for (Joint* j : joints_)
    if (!world_.IsValid(j->joint_)) {
      j->joint_ = {};
      j->pending_ = true;
    }
}

// Only queues the component. The world collider is made by SyncCollider(), when the owner and the
// scale are known.
void PhysicsSystem::Register(Collider& c) {
  if (std::find(colliders_.begin(), colliders_.end(), &c) != colliders_.end()) return;
  c.system_ = this;
  c.shapeDirty_ = true;
  colliders_.push_back(&c);
  structureDirty_ = true;
}

void PhysicsSystem::Unregister(Collider& c) {
  std::erase(colliders_, &c);
  DetachCollider(c);
}

// Takes the collider off whichever body carries it, and destroys the static body if it had its
// own; an owner's body stays. The collider goes before the static body, because destroying a body
// drops its colliders too. Empty ids are skipped, so a detached collider can pass through again.
void PhysicsSystem::DetachCollider(Collider& c) {
  if (c.collider_) world_.RemoveCollider(c.collider_);
  if (c.staticBody_) world_.DestroyBody(c.staticBody_);
  c.collider_ = {};
  c.staticBody_ = {};
  c.owner_ = nullptr;
  c.shapeDirty_ = true;
}

void PhysicsSystem::Register(Joint& j) {
  if (std::find(joints_.begin(), joints_.end(), &j) != joints_.end()) return;
  j.system_ = this;
  // The joint is made by SyncJoint() once its bodies are enabled and exist.
  j.pending_ = true;
  joints_.push_back(&j);
}

void PhysicsSystem::Unregister(Joint& j) {
  std::erase(joints_, &j);
  if (j.joint_) world_.DestroyJoint(j.joint_);
  j.joint_ = {};
  j.pending_ = true;
}

// For callers that need the body before the next step. A disabled Rigidbody returns the body it
// kept, or an empty id if it never had one.
BodyId PhysicsSystem::EnsureBody(Rigidbody& rb) {
  if (!rb.isActiveAndEnabled()) return rb.body_;
  if (std::find(bodies_.begin(), bodies_.end(), &rb) == bodies_.end()) Register(rb);
  // A full sync rather than SyncBody() alone, so the new body has its colliders when the caller
  // uses it.
  if (!rb.body_) SyncTransforms();
  return rb.body_;
}

// Does nothing before the body exists, since SyncBody() reads the same fields when it creates one.
void PhysicsSystem::ApplySettings(Rigidbody& rb) {
  if (!rb.body_) return;
  world_.SetMass(rb.body_, rb.mass_);
  world_.SetDrag(rb.body_, rb.drag_);
  world_.SetAngularDrag(rb.body_, rb.angularDrag_);
  world_.SetUseGravity(rb.body_, rb.useGravity_);
  world_.SetKind(rb.body_, rb.isKinematic_ ? BodyKind::Kinematic : BodyKind::Dynamic);
  world_.SetInterpolate(rb.body_, rb.interpolate_);
  world_.SetContinuous(rb.body_, rb.collisionDetection_ != CollisionDetection::Discrete);
  if (world_.Freeze(rb.body_) != rb.constraints_) world_.SetFreeze(rb.body_, rb.constraints_);
}

void PhysicsSystem::SyncTransforms() {
  if (!discovered_) Discover();
  // The three counters are global and are compared with the values stored at the end of the last
  // sync. One moved object anywhere makes the loops below run, and the per-component versions then
  // decide who has work to do.
  const bool unchanged = !structureDirty_ && !collidersDirty_ && Transform::latestVersion() == syncedTransforms_ &&
                         SceneObject::layerChanges() == syncedLayers_ && Transform::hierarchyChanges() == syncedHierarchy_;
  // No transform, layer or collider changed: nothing to re-read (materials are read per step).
  if (!unchanged) {
    // Bodies go first because colliders attach to them. A body created here also sets
    // structureDirty_, which makes the collider loop look up owners again in this same sync.
    for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
    for (size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
  }
  if (structureDirty_ || collidersDirty_) {
    // The colliders or their materials changed: watch each material once. (The order of the
    // watches decides nothing: changes are applied in collider order.)
    std::vector<std::shared_ptr<const PhysicsMaterial>> used;
    for (Collider* c : colliders_)
      if (c->material_) used.push_back(c->material_);
    std::sort(used.begin(), used.end());
    // Sorting by pointer brings equal materials together, so ten colliders sharing one material
    // need a single watch.
    used.erase(std::unique(used.begin(), used.end()), used.end());
    materials_.clear();
    // The current values can serve as the starting point because SyncCollider() has just compared
    // each collider in the world with them.
    for (auto& m : used) materials_.push_back({m, m->Desc()});
  }
  // Runs even when nothing changed, because a pending joint may be waiting for a body. Joints
  // already made return at once.
  for (size_t i = 0; i < joints_.size(); ++i) SyncJoint(*joints_[i]);
  // Cleared last: SyncCollider() reads structureDirty_ and the stored hierarchy counter while the
  // loops run.
  structureDirty_ = false;
  collidersDirty_ = false;
  syncedTransforms_ = Transform::latestVersion();
  syncedLayers_ = SceneObject::layerChanges();
  syncedHierarchy_ = Transform::hierarchyChanges();
}

// The first call creates the body from all settings. Later calls send only a changed pose or
// layer; the other settings go through ApplySettings().
void PhysicsSystem::SyncBody(Rigidbody& rb) {
  Transform& t = rb.transform();
  const int layer = rb.sceneObject().layer();
  if (!rb.body_) {
    BodyDesc d;
    d.kind = rb.isKinematic_ ? BodyKind::Kinematic : BodyKind::Dynamic;
    d.pose = Pose{t.position(), t.rotation()};
    d.mass = rb.mass_;
    d.drag = rb.drag_;
    d.angularDrag = rb.angularDrag_;
    d.useGravity = rb.useGravity_;
    d.interpolate = rb.interpolate_;
    d.continuous = rb.collisionDetection_ != CollisionDetection::Discrete;
    d.freeze = rb.constraints_;
    d.layer = layer;
    d.centerOfMass = rb.centerOfMass_;
    // This pointer is how contact events and query hits find their way back to the component.
    d.user = &rb;
    rb.body_ = world_.CreateBody(d);
    rb.seenVersion_ = t.version();
    rb.seenLayer_ = layer;
    // Colliders on or below this object may belong to the new body, so their owners have to be
    // looked up again.
    structureDirty_ = true;
    return;
  }
  if (t.version() != rb.seenVersion_) {
    // Game code moved the object: kinematic bodies follow with a push, others teleport.
    const Pose pose{t.position(), t.rotation()};
    if (rb.isKinematic_)
      world_.SetKinematicTarget(rb.body_, pose);
    else
      world_.SetPose(rb.body_, pose);
    // Noted after sending, so one move is sent once; WriteBack() and PreRender() do the same for
    // the poses they write themselves.
    rb.seenVersion_ = t.version();
  }
  // The layer is a property of the scene object and does not show in the transform's version, so
  // it is compared separately.
  if (layer != rb.seenLayer_) {
    world_.SetLayer(rb.body_, layer);
    rb.seenLayer_ = layer;
  }
}

// Attaches the collider when it has no world collider or its owner changed, and otherwise sends
// only what differs from the values seen last time.
void PhysicsSystem::SyncCollider(Collider& c) {
  Transform& t = c.transform();
  const int layer = c.sceneObject().layer();
  const bool moved = t.version() != c.seenVersion_;
  if (structureDirty_ || moved || c.shapeDirty_ || !c.collider_ || layer != c.seenLayer_) {
    // Walking up the parents is needed only when components or the hierarchy changed; a plain move
    // keeps the owner.
    const bool ownerKnown = c.collider_ && !structureDirty_ && Transform::hierarchyChanges() == syncedHierarchy_;
    Rigidbody* owner = ownerKnown ? c.owner_ : OwnerOf(c);
    // The owner may not have had its turn in the body loop, and AddCollider() needs a body to
    // attach to.
    if (owner && !owner->body_) SyncBody(*owner);
    ShapeDesc shape;
    // Without a usable shape the collider leaves the world. As its id is then empty, it is tried
    // again each time the collider loop runs.
    if (!c.BuildShape(t.lossyScale(), shape)) {
      DetachCollider(c);
      c.shapeDirty_ = false;
      c.seenVersion_ = t.version();
      return;
    }
    const Transform& frame = owner ? owner->transform() : t;
    const Quat frameRot = frame.rotation();
    const Quat inv = glm::inverse(frameRot);
    // The centre is taken to world space and then into the body's frame. With the body at (10, 0,
    // 0) turned 90 degrees about Y, a centre at (10, 0, -2) becomes (2, 0, 0). The body's scale is
    // left out because BuildShape() already received the collider's full scale. Without an owner
    // the frame is the object itself, so the rotation comes out as identity.
    const Pose local{inv * (t.TransformPoint(c.center_) - frame.position()), inv * t.rotation()};
    const bool reattach = !c.collider_ || owner != c.owner_;
    if (reattach) {
      // Also drops the static body from a time without an owner, or from an attempt in which
      // AddCollider() failed.
      DetachCollider(c);
      ColliderDesc d;
      d.shape = shape;
      d.localPose = local;
      d.material = c.material_ ? c.material_->Desc() : PhysicsMaterialDesc{};
      d.isTrigger = c.isTrigger_;
      d.layer = layer;
      d.user = &c;
      BodyId body = owner ? owner->body_ : BodyId{};
      // Each collider without an owner gets a static body at its object's pose, so a move can
      // shift that body and leave the shape alone.
      if (!owner) {
        BodyDesc sd;
        sd.kind = BodyKind::Static;
        sd.pose = Pose{frame.position(), frameRot};
        sd.layer = layer;
        c.staticBody_ = world_.CreateBody(sd);
        body = c.staticBody_;
      }
      c.collider_ = world_.AddCollider(body, d);
      c.owner_ = owner;
      // Stored here so that the material check at the end does not send the same values a second
      // time.
      c.seenMaterial_ = d.material;
    } else {
      // A collider that moves along with its body gets a new version but the same local pose. This
      // test spares it SetColliderShape(), which takes the body out of the world and rebuilds it.
      if (!SameShape(shape, c.seenShape_) || !Near(local.position, c.seenLocal_.position) ||
          !Near(local.rotation, c.seenLocal_.rotation))
        world_.SetColliderShape(c.collider_, shape, local);
      if (c.staticBody_ && moved) world_.SetPose(c.staticBody_, Pose{frame.position(), frameRot});
      // A static body shares its collider's layer, so both are changed together.
      if (layer != c.seenLayer_) {
        world_.SetColliderLayer(c.collider_, layer);
        if (c.staticBody_) world_.SetLayer(c.staticBody_, layer);
      }
    }
    // The description is moved from, so this has to come after its last use above.
    c.seenShape_ = std::move(shape);
    c.seenLocal_ = local;
    c.seenLayer_ = layer;
    c.seenVersion_ = t.version();
    c.shapeDirty_ = false;
  }
  // Outside the block above, because a material can be swapped or edited while transform, shape
  // and layer stay the same.
  if (c.collider_) {
    const PhysicsMaterialDesc m = c.material_ ? c.material_->Desc() : PhysicsMaterialDesc{};
    if (!SameMaterial(m, c.seenMaterial_)) {
      world_.SetColliderMaterial(c.collider_, m);
      c.seenMaterial_ = m;
    }
  }
}

// Each early return leaves the joint pending, so a later sync tries again. A joint without a
// connected body is made with an empty second body.
void PhysicsSystem::SyncJoint(Joint& j) {
  if (!j.pending_) return;
  Rigidbody* a = j.GetComponent<Rigidbody>();
  Rigidbody* b = j.connectedBody.get();
  if (!a || !a->isActiveAndEnabled()) return;
  if (b && !b->isActiveAndEnabled()) return;
  const BodyId bodyA = EnsureBody(*a);
  const BodyId bodyB = b ? EnsureBody(*b) : BodyId{};
  if (!bodyA || (b && !bodyB)) return;
  JointDesc d;
  // Describe() fills in the joint's own part first; the shared fields below are written over it.
  j.Describe(d);
  d.bodyA = bodyA;
  d.bodyB = bodyB;
  const Vec3 scaleA = a->transform().lossyScale();
  // Anchors are given in the object's unscaled space, but world bodies have no scale. An anchor of
  // (0, 1, 0) on an object scaled by 2 becomes (0, 2, 0).
  d.anchor = j.anchor * scaleA;
  d.axis = j.axis;
  // Without a connected body there is no scale to apply, so the anchor is passed on as it stands.
  if (!j.autoConfigureConnectedAnchor)
    d.connectedAnchor = b ? j.connectedAnchor * b->transform().lossyScale() : j.connectedAnchor;
  d.enableCollision = j.enableCollision;
  d.breakForce = j.breakForce;
  d.breakTorque = j.breakTorque;
  j.joint_ = world_.CreateJoint(d);
  j.pending_ = false;
}

// Comparing the few watched materials first keeps the usual step, with no edits, from visiting
// each collider.
void PhysicsSystem::SyncMaterials() {
  bool changed = false;
  for (MaterialWatch& w : materials_)
    if (!SameMaterial(w.material->Desc(), w.seen)) {
      w.seen = w.material->Desc();
      changed = true;
    }
  if (!changed) return;
  for (Collider* c : colliders_) {
    // A collider outside the world reads its material when it is attached.
    if (!c->collider_) continue;
    const PhysicsMaterialDesc m = c->material_ ? c->material_->Desc() : PhysicsMaterialDesc{};
    if (!SameMaterial(m, c->seenMaterial_)) {
      world_.SetColliderMaterial(c->collider_, m);
      c->seenMaterial_ = m;
    }
  }
}

// The order matters: the world has to see game code's changes before it steps, and poses are
// written back before the callbacks, so those find the transforms where the step left them.
void PhysicsSystem::PhysicsStep(float) {
  SyncTransforms();
  SyncMaterials();
  world_.Step();
  WriteBack();
  Dispatch();
}

void PhysicsSystem::WriteBack() {
  // A kinematic body that game code did not move with MovePosition/MoveRotation went where its
  // object was: writing that pose back would undo a move of its parent in this write-back. A move
  // is reached in the step after the one it was asked in, so both steps write back.
  for (Rigidbody* rb : bodies_) {
    // A move asked before step 1 makes movedLastStep_ true in the write-backs of steps 1 and 2 and
    // false in step 3. This loop has to run before the early return below, or the flags would not
    // advance while all bodies sleep.
    rb->movedLastStep_ = rb->moveRequested_ || rb->movePending_;
    rb->movePending_ = rb->moveRequested_;
    rb->moveRequested_ = false;
  }
  if (world_.awakeBodyCount() == 0) return;  // every pose is where the last write left it
  // A member is reused so that its storage survives from step to step.
  std::vector<Moving>& moving = moving_;
  moving.clear();
  bool ordered = true;  // by depth already (bodies in one level of the hierarchy: nearly always)
  for (size_t i = 0; i < bodies_.size(); ++i) {
    Rigidbody* rb = bodies_[i];
    // Skipped kinematic bodies keep the pose of their object, which is where the last sync sent
    // them.
    if (rb->isKinematic_ && !rb->movedLastStep_) continue;
    if (rb->body_ && !world_.IsSleeping(rb->body_)) {
      const int depth = Depth(rb->transform());
      ordered = ordered && (moving.empty() || moving.back().depth <= depth);
      // The index breaks ties between equal depths, because std::sort does not keep the order of
      // equal elements.
      moving.push_back({depth, i, rb});
    }
  }
  // Parents first, so a child's own pose is the one that stays.
  if (!ordered)
    std::sort(moving.begin(), moving.end(),
              [](const Moving& x, const Moving& y) { return std::tie(x.depth, x.order) < std::tie(y.depth, y.order); });
  // A body's write changes no transform written before it (those are its ancestors or in other
  // branches), so each has seen its pose once written.
  for (const Moving& it : moving) {
    const Pose p = world_.GetPose(it.rb->body_);
    Transform& t = it.rb->transform();
    t.SetPositionAndRotation(p.position, p.rotation);
    // Marks the write as seen; otherwise the next SyncBody() would take it for a move by game code
    // and send the pose back as a teleport.
    it.rb->seenVersion_ = t.version();
  }
  // The poses written here are no teleports: when every body and collider has seen its transform
  // (none sits below a moved body without moving itself), the next sync need not look again.
  bool allSeen = true;
  for (Collider* c : colliders_) {
    const uint64_t version = c->transform().version();
    // Moving an awake owner raises the versions of the colliders below it, although their place on
    // the body is unchanged. A collider without an awake owner keeps its old version and, if that
    // differs, forces a full look at the next sync.
    if (c->owner_ && !world_.IsSleeping(c->owner_->body_)) c->seenVersion_ = version;
    allSeen = allSeen && version == c->seenVersion_;
  }
  for (size_t i = 0; i < bodies_.size() && allSeen; ++i) allSeen = bodies_[i]->transform().version() == bodies_[i]->seenVersion_;
  // With this counter up to date, the next SyncTransforms() can skip its body and collider loops,
  // unless something moves in between.
  if (allSeen) syncedTransforms_ = Transform::latestVersion();
}

// Puts interpolating bodies at a pose between steps for drawing. The world's own pose is not
// touched, and the next write-back replaces what is written here for bodies still awake.
void PhysicsSystem::PreRender(float interpolation) {
  for (Rigidbody* rb : bodies_) {
    if (!rb->body_ || !rb->interpolate_ || world_.IsSleeping(rb->body_)) continue;
    if (rb->isKinematic_ && !rb->movedLastStep_) continue;  // it follows its object
    const Pose p = world_.InterpolatedPose(rb->body_, interpolation);
    rb->transform().SetPositionAndRotation(p.position, p.rotation);
    // Without this the drawn pose would be taken for a move and fed back into the simulation.
    rb->seenVersion_ = rb->transform().version();
  }
}

void PhysicsSystem::SceneUnloading() {}

// Combines the hook bits of all components that could receive the collider's contacts. The result
// is cached on the collider until a component instance is added or removed, or the collider comes
// under another body, so a resting contact costs two comparisons per step.
uint8_t PhysicsSystem::ReceiverHooks(Collider& c, const Rigidbody* body) {
  const uint64_t now = Component::instanceChanges();
  if (c.receiversSeen_ == now && c.receiverBody_ == body) return c.receiverHooks_;
  uint8_t hooks = 0;
  for (auto& comp : c.sceneObject().components()) hooks |= comp->contactHooks();
  if (body && &body->sceneObject() != &c.sceneObject())
    for (auto& comp : body->sceneObject().components()) hooks |= comp->contactHooks();
  c.receiverHooks_ = hooks;
  c.receiverBody_ = body;
  c.receiversSeen_ = now;
  return hooks;
}

// Components on the collider's object and, when different, on the body's object, that listen.
void PhysicsSystem::CollectReceivers(Collider& c, Rigidbody* body, uint8_t hooks) {
  receivers_.clear();
  auto addFrom = [&](SceneObject& o) {
    for (auto& comp : o.components())
      if (comp->contactHooks() & hooks) receivers_.emplace_back(comp.get());
  };
  addFrom(c.sceneObject());
  // A body on the collider's own object is left out, or its components would get each callback
  // twice.
  if (body && &body->sceneObject() != &c.sceneObject()) addFrom(body->sceneObject());
}

void PhysicsSystem::Dispatch() {
  // The same contacts as last step to the same components: when none of them listened then, none
  // does now.
  if (world_.contactsRepeated() && lastDispatchSilent_ && Component::instanceChanges() == dispatchedComponents_) return;
  // Taken before the callbacks run, so a component added by one of them changes the counter and
  // the next step does not use the shortcut.
  dispatchedComponents_ = Component::instanceChanges();
  bool silent = true;
  // The world's event lists stay as they are until its next step, which no callback takes.
  const std::span<const ContactEvent> events = world_.contactEvents();
  const std::span<const ContactPoint> points = world_.contactPoints();
  // The spans above are good only for this step; the loop stops if the count ever differs.
  const int64_t step = world_.stepCount();
  dispatching_ = true;
  for (const ContactEvent& e : events) {
    if (world_.stepCount() != step) break;
    const uint8_t hooks = e.trigger ? kTriggerHooks : kCollisionHooks;
    // Each event is told twice, once from each collider's point of view, with self and other
    // exchanged.
    for (int side = 0; side < 2; ++side) {
      const ColliderId selfId = side == 0 ? e.colliderA : e.colliderB;
      const ColliderId otherId = side == 0 ? e.colliderB : e.colliderA;
      // Either collider may have gone in an earlier callback (then neither side hears of it; a
      // side that does not listen need not look at the other).
      auto* self = static_cast<Collider*>(world_.ColliderUser(selfId));
      if (!self) break;
      auto* selfBody = static_cast<Rigidbody*>(world_.BodyUser(world_.BodyOf(selfId)));
      // Asked before the other collider is looked up, as most of the cost lies in building lists
      // that nobody would read.
      if (!(ReceiverHooks(*self, selfBody) & hooks)) continue;
      auto* other = static_cast<Collider*>(world_.ColliderUser(otherId));
      if (!other) break;
      // Set before the receivers are checked for being enabled, so one that is disabled now and
      // enabled later is not lost to the shortcut at the top.
      silent = false;
      auto* otherBody = static_cast<Rigidbody*>(world_.BodyUser(world_.BodyOf(otherId)));
      // A handle goes empty when its collider is destroyed, which a raw pointer could not show to
      // the receivers still to be called.
      const Handle<Collider> otherHandle(other);
      CollectReceivers(*self, selfBody, hooks);
      // Callbacks may add or remove components: deliver to the list as it was.
      const std::vector<Handle<Component>> receivers = receivers_;
      if (e.trigger) {
        for (const Handle<Component>& h : receivers) {
          Component* comp = h.get();
          Collider* o = otherHandle.get();
          // Checked again for each receiver, because the one before it may have destroyed or
          // disabled it, or destroyed the other collider.
          if (!comp || !o || !comp->isActiveAndEnabled()) continue;
          if (e.phase == ContactPhase::Enter) comp->OnTriggerEnter(*o);
          else if (e.phase == ContactPhase::Stay) comp->OnTriggerStay(*o);
          else comp->OnTriggerExit(*o);
        }
        continue;
      }
      Collision collision;
      collision.collider = other;
      collision.rigidbody = otherBody;
      collision.sceneObject = otherBody ? &otherBody->sceneObject() : &other->sceneObject();
      const float sign = side == 0 ? 1.0f : -1.0f;  // the world's normals point towards A
      for (uint32_t i = 0; i < e.pointCount; ++i) {
        // A copy, so that turning the normal for one side leaves the world's list as it is for the
        // other. With firstPoint 4 and pointCount 2 this reads points 4 and 5; a count of 0 leaves
        // the contacts empty.
        ContactPoint p = points[e.firstPoint + i];
        p.normal *= sign;
        collision.contacts.push_back(p);
      }
      // Impulse and velocity turn with the normal: if A is told (0, 5, 0), B is told (0, -5, 0).
      collision.impulse = e.impulse * sign;
      collision.relativeVelocity = e.relativeVelocity * sign;
      for (const Handle<Component>& h : receivers) {
        Component* comp = h.get();
        if (!comp || !comp->isActiveAndEnabled() || !otherHandle) continue;
        if (e.phase == ContactPhase::Enter) comp->OnCollisionEnter(collision);
        else if (e.phase == ContactPhase::Stay) comp->OnCollisionStay(collision);
        else comp->OnCollisionExit(collision);
      }
    }
  }
  dispatching_ = false;
  // Remembered with the component counter, so that the next step can leave early if the contacts
  // repeat and nobody listened.
  lastDispatchSilent_ = silent;
}

// Turns world ids back into components through the user pointers set when the collider and body
// were created.
RaycastHit PhysicsSystem::ToHit(const QueryHit& h) const {
  RaycastHit out;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  out.collider = static_cast<Collider*>(world_.ColliderUser(h.collider));
  out.rigidbody = static_cast<Rigidbody*>(world_.BodyUser(h.body));
  return out;
}

std::optional<RaycastHit> PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
  // Syncing first lets a query see an object that was moved earlier in the same frame, without
  // waiting for a step.
  SyncTransforms();
  auto hit = world_.Raycast(origin, direction, maxDistance, layerMask, triggers);
  if (!hit) return std::nullopt;
  return ToHit(*hit);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                  uint32_t layerMask, QueryTriggers triggers) {
  SyncTransforms();
  std::vector<RaycastHit> out;
  for (const QueryHit& h : world_.RaycastAll(origin, direction, maxDistance, layerMask, triggers)) out.push_back(ToHit(h));
  return out;
}

std::vector<RaycastHit> PhysicsSystem::BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                                  const Vec3& direction, float maxDistance, uint32_t layerMask,
                                                  QueryTriggers triggers) {
  SyncTransforms();
  std::vector<RaycastHit> out;
  for (const QueryHit& h :
       world_.BoxCastAll(center, halfExtents, orientation, direction, maxDistance, layerMask, triggers))
    out.push_back(ToHit(h));
  return out;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) {
  SyncTransforms();
  std::vector<Collider*> out;
  for (ColliderId id : world_.OverlapSphere(center, radius, layerMask, triggers))
    if (auto* c = static_cast<Collider*>(world_.ColliderUser(id))) out.push_back(c);
  // Ids whose user pointer is null are left out, so the list holds no null entries.
  return out;
}

// --- Physics ---

PhysicsSystem* Physics::System() {
  // Null when no engine is current or it has no physics system; callers must test it.
  Engine* e = Engine::CurrentOrNull();
  return e ? e->GetSystem<PhysicsSystem>() : nullptr;
}

std::optional<RaycastHit> Physics::Raycast(const Vec3& o, const Vec3& d, float maxDistance, uint32_t mask,
                                           QueryTriggers t) {
  PhysicsSystem* s = Required("Raycast");
  // Without a system the query finds nothing, and the other queries below return empty lists in
  // the same way.
  return s ? s->Raycast(o, d, maxDistance, mask, t) : std::nullopt;
}
std::vector<RaycastHit> Physics::RaycastAll(const Vec3& o, const Vec3& d, float maxDistance, uint32_t mask,
                                            QueryTriggers t) {
  PhysicsSystem* s = Required("RaycastAll");
  return s ? s->RaycastAll(o, d, maxDistance, mask, t) : std::vector<RaycastHit>{};
}
std::vector<RaycastHit> Physics::BoxCastAll(const Vec3& c, const Vec3& half, const Vec3& d, const Quat& q,
                                            float maxDistance, uint32_t mask, QueryTriggers t) {
  PhysicsSystem* s = Required("BoxCastAll");
  // Direction and rotation change places here: this call takes the direction first, the system
  // takes the orientation first.
  return s ? s->BoxCastAll(c, half, q, d, maxDistance, mask, t) : std::vector<RaycastHit>{};
}
std::vector<Collider*> Physics::OverlapSphere(const Vec3& c, float r, uint32_t mask, QueryTriggers t) {
  PhysicsSystem* s = Required("OverlapSphere");
  return s ? s->OverlapSphere(c, r, mask, t) : std::vector<Collider*>{};
}
Vec3 Physics::gravity() {
  PhysicsSystem* s = System();
  // Reading works without a system and then gives the fallback of 9.81 downwards.
  return s ? s->world().gravity() : Vec3(0, -9.81f, 0);
}
void Physics::SetGravity(const Vec3& g) {
  if (PhysicsSystem* s = Required("SetGravity")) s->world().SetGravity(g);
}
void Physics::SyncTransforms() {
  if (PhysicsSystem* s = System()) s->SyncTransforms();
}

// Lists the concrete component types; the bases Collider and Joint are not registered themselves.
void RegisterPhysicsTypes() {
  RegisterComponentType<Rigidbody>();
  RegisterComponentType<BoxCollider>();
  RegisterComponentType<SphereCollider>();
  RegisterComponentType<CapsuleCollider>();
  RegisterComponentType<MeshCollider>();
  RegisterComponentType<FixedJoint>();
  RegisterComponentType<HingeJoint>();
  RegisterComponentType<CharacterJoint>();
  RegisterComponentType<SpringJoint>();
}

}  // namespace engine
