/*
 * Keeps the scene's Rigidbody2D and Collider2D components in step with the 2D physics world, and
 * passes contacts and query results back to game code. Components enter two lists through
 * Register; SyncTransforms then updates bodies first and colliders second, guided by versions and
 * dirty flags remembered on each component. PhysicsStep runs sync, world step, write-back to
 * transforms and callbacks in that order, and PreRender later overwrites transforms with blended
 * poses. Coordinates are turned into the simulation plane on the way in and back on the way out.
 * The static calls at the end forward to the current engine's system.
 */
#include "engine/physics2d/physics2d_system.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/rigidbody2d.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace engine {

namespace {

constexpr float kShapeTolerance = 1e-5f;  // m: smaller changes keep the collider's fixtures

bool Near(const Vec2& a, const Vec2& b) { return glm::length(a - b) <= kShapeTolerance; }
bool Near(float a, float b) { return std::fabs(a - b) <= kShapeTolerance; }

bool SameDesc(const Collider2DDesc& a, const Collider2DDesc& b) {
  if (a.kind != b.kind || a.isTrigger != b.isTrigger || a.layer != b.layer || a.density != b.density ||
      a.friction != b.friction || a.bounciness != b.bounciness)
    return false;
  switch (a.kind) {
    case Shape2DKind::Box: return Near(a.size, b.size) && Near(a.offset, b.offset) && Near(a.angle, b.angle);
    case Shape2DKind::Circle: return Near(a.radius, b.radius) && Near(a.offset, b.offset);
    case Shape2DKind::Polygon:
      if (a.paths.size() != b.paths.size()) return false;
      for (size_t i = 0; i < a.paths.size(); ++i) {
        if (a.paths[i].size() != b.paths[i].size()) return false;
        for (size_t k = 0; k < a.paths[i].size(); ++k)
          if (!Near(a.paths[i][k], b.paths[i][k])) return false;
      }
      return true;
  }
  return false;
}

// Euler angles with rounding noise snapped to zero, so that repeated write-backs do not drift.
float Snap(float a) { return (a < 1e-3f || a > 360.0f - 1e-3f) ? 0.0f : a; }

int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

BodyKind KindOf(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Dynamic: return BodyKind::Dynamic;
    case RigidbodyType2D::Kinematic: return BodyKind::Kinematic;
    case RigidbodyType2D::Static: return BodyKind::Static;
  }
  return BodyKind::Dynamic;
}

// The nearest enabled Rigidbody2D on the object or above it.
Rigidbody2D* OwnerOf(Collider2D& c) {
  for (Transform* t = &c.transform(); t; t = t->parent()) {
    SceneObject& o = t->sceneObject();
    // An inactive object is passed over and the search goes on to its parent.
    if (!o.activeInHierarchy()) continue;
    for (Rigidbody2D* rb : o.GetComponents<Rigidbody2D>())
      if (rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

// Components on the collider's object and, when different, on the body's object.
std::vector<Handle<Component>> Receivers(Collider2D& c, Rigidbody2D* body) {
  // Handles rather than pointers: a callback may destroy components later in the list, and their
  // handles then give null.
  std::vector<Handle<Component>> out;
  auto addFrom = [&](SceneObject& o) {
    for (auto& comp : o.components()) out.emplace_back(comp.get());
  };
  addFrom(c.sceneObject());
  // The object test keeps a component from getting the same event twice when body and collider
  // share an object.
  if (body && &body->sceneObject() != &c.sceneObject()) addFrom(body->sceneObject());
  return out;
}

}  // namespace

// planeInverse_ is computed from plane_, so plane_ has to be declared first in the class: members
// are initialised in declaration order.
Physics2DSystem::Physics2DSystem(Engine& engine, const Physics2DSettings& settings)
    : engine_(engine), world_(settings), plane_(glm::normalize(settings.plane)), planeInverse_(glm::inverse(plane_)) {
  planeBasis_ = glm::mat3_cast(plane_);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      // Clears the rounding noise a quaternion leaves in the matrix. For a quarter-turn plane an
      // entry such as 0.00000006 becomes 0 and 0.9999999 becomes 1, so depth does not leak into x
      // and y.
      float& e = planeBasis_[c][r];
      if (std::fabs(e) < 1e-6f) e = 0.0f;
      else if (std::fabs(std::fabs(e) - 1.0f) < 1e-6f) e = e > 0 ? 1.0f : -1.0f;
    }
  world_.layers().SetName(1, "TransparentFX");
  world_.layers().SetName(2, "Ignore Raycast");
  world_.layers().SetName(4, "Water");
  world_.layers().SetName(5, "UI");
}

Vec3 Physics2DSystem::ToPlane(const Vec3& world) const { return world * planeBasis_; }  // the transpose: the inverse
Vec3 Physics2DSystem::FromPlane(const Vec3& planePoint) const { return planeBasis_ * planePoint; }
Quat Physics2DSystem::ToPlane(const Quat& world) const { return planeInverse_ * world; }
Quat Physics2DSystem::FromPlane(const Quat& planeRotation) const { return plane_ * planeRotation; }

Vec2 Physics2DSystem::FlatPosition(const Transform& t) const {
  const Vec3 p = ToPlane(t.position());
  return {p.x, p.y};
}

float Physics2DSystem::FlatAngle(const Transform& t) const { return math::EulerAngles(ToPlane(t.rotation())).z; }

// Replaces only what the simulation knows: x, y and the z angle, all in plane space. Depth and the
// other two tilts are read from the transform and written back.
void Physics2DSystem::WriteFlatPose(Transform& t, const Vec2& p, float angleDegrees) const {
  const Vec3 e = math::EulerAngles(ToPlane(t.rotation()));
  const float depth = ToPlane(t.position()).z;
  t.SetPositionAndRotation(FromPlane(Vec3(p.x, p.y, depth)), FromPlane(math::Euler(Snap(e.x), Snap(e.y), angleDegrees)));
}

// Components in the lists can outlive the system. With system_ cleared, their OnDisable and
// OnDestroy skip the call into it, and no id of this world stays behind on them.
Physics2DSystem::~Physics2DSystem() {
  for (Rigidbody2D* rb : bodies_) {
    rb->system_ = nullptr;
    rb->body_ = {};
  }
  for (Collider2D* c : colliders_) {
    c->system_ = nullptr;
    c->collider_ = {};
    c->staticBody_ = {};
    c->owner_ = nullptr;
  }
}

// Picks up components that were enabled before this system could hear of them. It runs once, from
// the first sync; Register ignores those that OnEnable has already brought.
void Physics2DSystem::Discover() {
  discovered_ = true;
  Scene& scene = engine_.scene();
  for (Rigidbody2D* rb : scene.FindObjectsOfType<Rigidbody2D>())
    if (rb->isActiveAndEnabled()) Register(*rb);
  for (Collider2D* c : scene.FindObjectsOfType<Collider2D>())
    if (c->isActiveAndEnabled()) Register(*c);
}

void Physics2DSystem::Register(Rigidbody2D& rb) {
  if (std::find(bodies_.begin(), bodies_.end(), &rb) != bodies_.end()) return;
  rb.system_ = this;
  bodies_.push_back(&rb);
  // Colliders on or below this object may now belong to it, so the next sync looks at the whole
  // list again.
  structureDirty_ = true;
  // This body was kept through a disable. The object may have moved meanwhile, so the body is
  // teleported to the transform, not pushed.
  if (rb.body_) {
    const Transform& t = rb.transform();
    world_.SetBodyEnabled(rb.body_, true);
    world_.SetPose(rb.body_, FlatPosition(t), FlatAngle(t));
    rb.seenVersion_ = t.version();
    ResetInterpolation(rb);
  }
}

void Physics2DSystem::Unregister(Rigidbody2D& rb, bool destroyed) {
  std::erase(bodies_, &rb);
  structureDirty_ = true;
  if (!rb.body_) return;
  if (destroyed)
    DestroyBodyOf(rb);
  else
    world_.SetBodyEnabled(rb.body_, false);
}

void Physics2DSystem::DestroyBodyOf(Rigidbody2D& rb) {
  // The world drops the body's colliders with it; their components attach again at the next sync.
  for (Collider2D* c : colliders_)
    if (c->owner_ == &rb) {
      // Cleared because the ids die with the body; DetachCollider would otherwise hand a dead one
      // to RemoveCollider. staticBody_ needs no clearing, as a collider attached to an owner has
      // none.
      c->collider_ = {};
      c->owner_ = nullptr;
      c->shapeDirty_ = true;
    }
  world_.DestroyBody(rb.body_);
  rb.body_ = {};
  structureDirty_ = true;
}

void Physics2DSystem::Register(Collider2D& c) {
  if (std::find(colliders_.begin(), colliders_.end(), &c) != colliders_.end()) return;
  c.system_ = this;
  c.shapeDirty_ = true;
  colliders_.push_back(&c);
  structureDirty_ = true;
}

void Physics2DSystem::Unregister(Collider2D& c) {
  std::erase(colliders_, &c);
  DetachCollider(c);
}

void Physics2DSystem::DetachCollider(Collider2D& c) {
  // The collider goes before its static body, since destroying the body first would take the
  // collider along and leave a dead id here.
  if (c.collider_) world_.RemoveCollider(c.collider_);
  if (c.staticBody_) world_.DestroyBody(c.staticBody_);
  c.collider_ = {};
  c.staticBody_ = {};
  c.owner_ = nullptr;
  // Left dirty so that a later sync attaches it again. SyncCollider calls this in the middle of
  // its work and has to clear the flag afterwards.
  c.shapeDirty_ = true;
}

Body2DId Physics2DSystem::EnsureBody(Rigidbody2D& rb) {
  if (!rb.isActiveAndEnabled()) return rb.body_;
  if (std::find(bodies_.begin(), bodies_.end(), &rb) == bodies_.end()) Register(rb);
  // Syncs everything, not just this body, so that its colliders are attached before the caller
  // uses it.
  if (!rb.body_) SyncTransforms();
  return rb.body_;
}

void Physics2DSystem::ApplySettings(Rigidbody2D& rb) {
  if (!rb.body_) return;
  // madeAs_ is the type the world body was built with, bodyType_ the one now wanted. Dynamic to
  // Kinematic has false on both sides and goes on in place; Dynamic to Static compares false with
  // true, and the next sync builds a new body.
  if ((rb.madeAs_ == RigidbodyType2D::Static) != (rb.bodyType_ == RigidbodyType2D::Static)) {
    // Box2D bodies do not switch to or from static in place here: make the body again.
    DestroyBodyOf(rb);
    return;
  }
  world_.SetKind(rb.body_, KindOf(rb.bodyType_));
  rb.madeAs_ = rb.bodyType_;
  world_.SetGravityScale(rb.body_, rb.gravityScale_);
  world_.SetDrag(rb.body_, rb.drag_);
  world_.SetAngularDrag(rb.body_, rb.angularDrag_);
  world_.SetMass(rb.body_, rb.useAutoMass_ ? std::nullopt : std::optional<float>(rb.mass_));
  world_.SetFixedRotation(rb.body_, rb.freezeRotation_);
  world_.SetContinuous(rb.body_, rb.collisionDetection_ == CollisionDetection2D::Continuous);
}

// Makes the blend in PreRender start and end at the same pose until the next step, so a teleport
// is not drawn as a slide.
void Physics2DSystem::ResetInterpolation(Rigidbody2D& rb) {
  if (!rb.body_) return;
  rb.previousPosition_ = world_.Position(rb.body_);
  rb.previousAngle_ = world_.Angle(rb.body_);
}

// Bodies come first because colliders are expressed in their body's frame. structureDirty_ is
// cleared last: SyncBody can raise it in this same pass, and SyncCollider has to see it.
void Physics2DSystem::SyncTransforms() {
  if (!discovered_) Discover();
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
  for (size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
  structureDirty_ = false;
}

void Physics2DSystem::SyncBody(Rigidbody2D& rb) {
  Transform& t = rb.transform();
  if (!rb.body_) {
    Body2DDesc d;
    d.kind = KindOf(rb.bodyType_);
    d.position = FlatPosition(t);
    d.angle = FlatAngle(t);
    d.gravityScale = rb.gravityScale_;
    d.drag = rb.drag_;
    d.angularDrag = rb.angularDrag_;
    if (!rb.useAutoMass_) d.mass = rb.mass_;
    d.fixedRotation = rb.freezeRotation_;
    d.continuous = rb.collisionDetection_ == CollisionDetection2D::Continuous;
    d.layer = rb.sceneObject().layer();
    d.user = &rb;
    rb.body_ = world_.CreateBody(d);
    rb.madeAs_ = rb.bodyType_;
    rb.seenVersion_ = t.version();
    ResetInterpolation(rb);
    structureDirty_ = true;
    return;
  }
  // The system stores the version after its own writes, so a difference here stands for a move
  // made elsewhere.
  if (t.version() != rb.seenVersion_) {
    // Game code moved the object: kinematic bodies follow with a push, others teleport.
    const Vec2 p = FlatPosition(t);
    const float angle = FlatAngle(t);
    if (rb.bodyType_ == RigidbodyType2D::Kinematic) {
      world_.MovePosition(rb.body_, p);
      world_.MoveRotation(rb.body_, angle);
    } else {
      world_.SetPose(rb.body_, p, angle);
      ResetInterpolation(rb);
    }
    rb.seenVersion_ = t.version();
  }
}

void Physics2DSystem::SyncCollider(Collider2D& c) {
  Transform& t = c.transform();
  Rigidbody2D* owner = OwnerOf(c);
  // OwnerOf reads the hierarchy, not bodies_, so it may name a component that has not been synced
  // yet; AddCollider below needs its body.
  if (owner && !owner->body_) SyncBody(*owner);
  const uint64_t ownerVersion = owner ? owner->transform().version() : 0;
  const bool moved = t.version() != c.seenVersion_ || ownerVersion != c.seenOwnerVersion_;
  // Also true when the owner is right but the attachment is missing, as after DestroyBodyOf, or
  // when an ownerless collider has no static body yet.
  const bool ownerChanged = owner != c.owner_ || (owner && !c.collider_) || (!owner && !c.staticBody_);
  const bool layerChanged = c.sceneObject().layer() != c.seenDesc_.layer;
  if (!(structureDirty_ || moved || c.shapeDirty_ || ownerChanged || layerChanged)) return;
  // A refused shape is tried again only when something about it changes (one error, not one a step).
  if (c.shapeFailed_ && !c.shapeDirty_ && !moved && !layerChanged && owner == c.owner_) return;
  c.seenVersion_ = t.version();
  c.seenOwnerVersion_ = ownerVersion;
  c.shapeDirty_ = false;

  // Without an owner the collider's own object is the frame, and the static body made below stands
  // there. At plane position (5, 0) with offset (1, 0), unrotated and unscaled, the body is at (5,
  // 0) and the shape keeps offset (1, 0).
  const Transform& frameObject = owner ? owner->transform() : t;
  BodyFrame2D frame{&t, FlatPosition(frameObject), FlatAngle(frameObject), planeInverse_};
  Collider2DDesc d;
  if (!c.BuildShape(frame, d)) {
    DetachCollider(c);
    // DetachCollider has just raised shapeDirty_ and cleared owner_. Setting both again, along
    // with the layer, lets the next sync see no change and leave the refused shape alone.
    c.seenDesc_.layer = c.sceneObject().layer();
    c.shapeDirty_ = false;
    c.shapeFailed_ = true;
    c.owner_ = owner;
    return;
  }
  d.isTrigger = c.isTrigger_;
  d.layer = c.sceneObject().layer();
  d.density = c.density_;
  d.friction = c.friction_;
  d.bounciness = c.bounciness_;
  d.user = &c;
  if (ownerChanged || !c.collider_) {
    DetachCollider(c);
    c.shapeDirty_ = false;
    Body2DId body = owner ? owner->body_ : Body2DId{};
    if (!owner) {
      Body2DDesc sd;
      sd.kind = BodyKind::Static;
      sd.position = frame.bodyPosition;
      sd.angle = frame.bodyAngle;
      sd.layer = d.layer;
      c.staticBody_ = world_.CreateBody(sd);
      body = c.staticBody_;
    }
    c.collider_ = world_.AddCollider(body, d);
    c.shapeFailed_ = !c.collider_;
    // An empty id means the shape was refused. The static body made for it would then stand empty
    // in the world, so it goes too.
    if (!c.collider_ && c.staticBody_) {
      world_.DestroyBody(c.staticBody_);
      c.staticBody_ = {};
    }
  } else {
    // Changes the shape in place and keeps the collider's id. When only the body moved, d comes
    // out near enough to the last one and the call is skipped.
    if (!SameDesc(d, c.seenDesc_)) c.shapeFailed_ = !world_.SetColliderShape(c.collider_, d);
    if (c.staticBody_ && moved) world_.SetPose(c.staticBody_, frame.bodyPosition, frame.bodyAngle);
  }
  c.owner_ = owner;
  c.seenDesc_ = std::move(d);
}

// The step argument is not used, as world_.Step() takes none. Callbacks run last, so they find the
// transforms already at the new poses.
void Physics2DSystem::PhysicsStep(float) {
  SyncTransforms();
  std::vector<Rigidbody2D*> awake;
  for (Rigidbody2D* rb : bodies_) {
    if (!rb->body_) continue;
    if (rb->interpolate_) ResetInterpolation(*rb);
    if (!world_.IsSleeping(rb->body_)) awake.push_back(rb);
  }
  world_.Step();
  WriteBack(awake);
  Dispatch();
}

void Physics2DSystem::WriteBack(const std::vector<Rigidbody2D*>& awakeBefore) {
  struct Item {
    int depth;
    size_t order;
    Rigidbody2D* rb;
  };
  std::vector<Item> moving;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    Rigidbody2D* rb = bodies_[i];
    if (!rb->body_ || rb->madeAs_ == RigidbodyType2D::Static) continue;
    // A body that fell asleep in this step still gets the pose it fell asleep at.
    const bool wasAwake = std::find(awakeBefore.begin(), awakeBefore.end(), rb) != awakeBefore.end();
    if (wasAwake || !world_.IsSleeping(rb->body_)) moving.push_back({Depth(rb->transform()), i, rb});
  }
  // Parents first, so a child's own pose is the one that stays.
  std::sort(moving.begin(), moving.end(),
            [](const Item& x, const Item& y) { return std::tie(x.depth, x.order) < std::tie(y.depth, y.order); });
  for (const Item& it : moving) WriteFlatPose(it.rb->transform(), world_.Position(it.rb->body_), world_.Angle(it.rb->body_));
  for (const Item& it : moving) it.rb->seenVersion_ = it.rb->transform().version();
  // Colliders moved only by their body's write-back keep their shapes.
  for (Collider2D* c : colliders_)
    if (c->owner_ && std::any_of(moving.begin(), moving.end(), [&](const Item& it) { return it.rb == c->owner_; })) {
      // Otherwise the next SyncCollider would take the body's own motion for a move and build the
      // shape again every step.
      c->seenVersion_ = c->transform().version();
      c->seenOwnerVersion_ = c->owner_->transform().version();
    }
}

void Physics2DSystem::PreRender(float interpolation) {
  const float alpha = std::clamp(interpolation, 0.0f, 1.0f);
  for (Rigidbody2D* rb : bodies_) {
    if (!rb->body_ || !rb->interpolate_ || rb->madeAs_ == RigidbodyType2D::Static || world_.IsSleeping(rb->body_))
      continue;
    // A plain linear blend: from x = 2 to x = 4 at alpha 0.25 gives 2.5, and from 10 to 30 degrees
    // gives 15.
    const Vec2 p = glm::mix(rb->previousPosition_, world_.Position(rb->body_), alpha);
    const float angle = rb->previousAngle_ + (world_.Angle(rb->body_) - rb->previousAngle_) * alpha;
    WriteFlatPose(rb->transform(), p, angle);
    // Keeps the blended pose from being read back as a move by game code, which would feed a pose
    // between two steps into the body.
    rb->seenVersion_ = rb->transform().version();
  }
}

void Physics2DSystem::Dispatch() {
  // Copied because callbacks run game code that may reach the world while the loop is going.
  const std::vector<Contact2DEvent> events(world_.contactEvents().begin(), world_.contactEvents().end());
  const std::vector<Contact2DPoint> points(world_.contactPoints().begin(), world_.contactPoints().end());
  for (const Contact2DEvent& e : events) {
    for (int side = 0; side < 2; ++side) {
      const Collider2DId selfId = side == 0 ? e.colliderA : e.colliderB;
      const Collider2DId otherId = side == 0 ? e.colliderB : e.colliderA;
      // Either collider may have gone in an earlier callback.
      auto* self = static_cast<Collider2D*>(world_.ColliderUser(selfId));
      auto* other = static_cast<Collider2D*>(world_.ColliderUser(otherId));
      if (!self || !other) break;
      auto* selfBody = static_cast<Rigidbody2D*>(world_.BodyUser(world_.BodyOf(selfId)));
      auto* otherBody = static_cast<Rigidbody2D*>(world_.BodyUser(world_.BodyOf(otherId)));
      const Handle<Collider2D> otherHandle(other);
      if (e.trigger) {
        for (Handle<Component>& h : Receivers(*self, selfBody)) {
          Component* comp = h.get();
          // Asked again for each receiver, as the previous callback may have destroyed the other
          // collider.
          Collider2D* o = otherHandle.get();
          if (!comp || !o || !comp->isActiveAndEnabled()) continue;
          if (e.phase == ContactPhase::Enter) comp->OnTriggerEnter2D(*o);
          else if (e.phase == ContactPhase::Stay) comp->OnTriggerStay2D(*o);
          else comp->OnTriggerExit2D(*o);
        }
        continue;
      }
      Collision2D collision;
      collision.collider = other;
      collision.rigidbody = otherBody;
      collision.sceneObject = otherBody ? &otherBody->sceneObject() : &other->sceneObject();
      collision.ownCollider = self;
      collision.ownRigidbody = selfBody;
      const float sign = side == 0 ? 1.0f : -1.0f;  // the world's normals point towards A
      for (uint32_t i = 0; i < e.pointCount; ++i) {
        Contact2DPoint p = points[e.firstPoint + i];
        // A normal of (0, 1) reaches A's side unchanged and B's side as (0, -1); impulse and
        // relative velocity flip the same way.
        p.normal *= sign;
        collision.contacts.push_back(p);
      }
      collision.impulse = e.impulse * sign;
      collision.relativeVelocity = e.relativeVelocity * sign;
      for (Handle<Component>& h : Receivers(*self, selfBody)) {
        Component* comp = h.get();
        // collision holds a raw pointer to the other collider, so delivery stops once its handle
        // is empty.
        if (!comp || !comp->isActiveAndEnabled() || !otherHandle) continue;
        if (e.phase == ContactPhase::Enter) comp->OnCollisionEnter2D(collision);
        else if (e.phase == ContactPhase::Stay) comp->OnCollisionStay2D(collision);
        else comp->OnCollisionExit2D(collision);
      }
    }
  }
}

std::optional<RaycastHit2D> Physics2DSystem::Raycast(const Vec2& origin, const Vec2& direction, float distance,
                                                     uint32_t layerMask, QueryTriggers triggers) {
  // Synced first, so that objects moved since the last step are hit where they are now.
  SyncTransforms();
  auto hit = world_.Raycast(origin, direction, distance, layerMask, triggers);
  if (!hit) return std::nullopt;
  RaycastHit2D out;
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  out.fraction = hit->fraction;
  out.collider = static_cast<Collider2D*>(world_.ColliderUser(hit->collider));
  out.rigidbody = static_cast<Rigidbody2D*>(world_.BodyUser(hit->body));
  return out;
}

std::vector<Collider2D*> Physics2DSystem::OverlapCircleAll(const Vec2& center, float radius, uint32_t layerMask,
                                                           QueryTriggers triggers) {
  SyncTransforms();
  std::vector<Collider2D*> out;
  for (Collider2DId id : world_.OverlapCircle(center, radius, layerMask, triggers))
    if (auto* c = static_cast<Collider2D*>(world_.ColliderUser(id))) out.push_back(c);
  return out;
}

Collider2D* Physics2DSystem::OverlapPoint(const Vec2& point, uint32_t layerMask, QueryTriggers triggers) {
  SyncTransforms();
  return static_cast<Collider2D*>(world_.ColliderUser(world_.OverlapPoint(point, layerMask, triggers)));
}

// --- Physics2D ---

Physics2DSystem* Physics2D::System() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->GetSystem<Physics2DSystem>() : nullptr;
}

std::optional<RaycastHit2D> Physics2D::Raycast(const Vec2& origin, const Vec2& direction, float distance,
                                               uint32_t layerMask, QueryTriggers triggers) {
  Physics2DSystem* s = Required("Raycast");
  return s ? s->Raycast(origin, direction, distance, layerMask, triggers) : std::nullopt;
}
Collider2D* Physics2D::OverlapCircle(const Vec2& center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  Physics2DSystem* s = Required("OverlapCircle");
  if (!s) return nullptr;
  // The result is whichever collider the world lists first, which need not be the nearest to the
  // center.
  const std::vector<Collider2D*> all = s->OverlapCircleAll(center, radius, layerMask, triggers);
  return all.empty() ? nullptr : all.front();
}
std::vector<Collider2D*> Physics2D::OverlapCircleAll(const Vec2& center, float radius, uint32_t layerMask,
                                                     QueryTriggers triggers) {
  Physics2DSystem* s = Required("OverlapCircleAll");
  return s ? s->OverlapCircleAll(center, radius, layerMask, triggers) : std::vector<Collider2D*>{};
}
Collider2D* Physics2D::OverlapPoint(const Vec2& point, uint32_t layerMask, QueryTriggers triggers) {
  Physics2DSystem* s = Required("OverlapPoint");
  return s ? s->OverlapPoint(point, layerMask, triggers) : nullptr;
}
Vec2 Physics2D::gravity() {
  Physics2DSystem* s = System();
  return s ? s->world().gravity() : Vec2(0, -9.81f);
}
void Physics2D::SetGravity(const Vec2& g) {
  if (Physics2DSystem* s = Required("SetGravity")) s->world().SetGravity(g);
}
Vec3 Physics2D::WorldToPlane(const Vec3& world) {
  Physics2DSystem* s = System();
  // With no system the plane is taken to be the world's own XY plane, so coordinates pass through
  // unchanged. The three conversions below do the same.
  return s ? s->ToPlane(world) : world;
}
Vec3 Physics2D::PlaneToWorld(const Vec3& planePoint) {
  Physics2DSystem* s = System();
  return s ? s->FromPlane(planePoint) : planePoint;
}
Quat Physics2D::WorldToPlane(const Quat& world) {
  Physics2DSystem* s = System();
  return s ? s->ToPlane(world) : world;
}
Quat Physics2D::PlaneToWorld(const Quat& planeRotation) {
  Physics2DSystem* s = System();
  return s ? s->FromPlane(planeRotation) : planeRotation;
}
void Physics2D::SyncTransforms() {
  // Meant for reading the world directly after moving transforms; the queries above sync by
  // themselves.
  if (Physics2DSystem* s = System()) s->SyncTransforms();
}

void RegisterPhysics2DTypes() {
  RegisterComponentType<Rigidbody2D>();
  RegisterComponentType<BoxCollider2D>();
  RegisterComponentType<CircleCollider2D>();
  RegisterComponentType<PolygonCollider2D>();
}

}  // namespace engine
