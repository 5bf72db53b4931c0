/*
 * Wraps a Box2D world in slot arrays of bodies and colliders that callers reach through ids
 * checked by generation. Fixtures carry their collider's slot as user data, which is how Box2D
 * callbacks get back to the records. A step turns pending moves into velocities or teleports,
 * advances Box2D, then gathers the touching pairs and compares them with the previous step's to
 * produce enter, stay and exit events. Trigger pairs come from separate overlap queries instead of
 * Box2D contacts. Poses cross the public calls in degrees, while Box2D and the stored move targets
 * use radians.
 */
#include "engine/physics2d/physics2d_world.h"

#include "engine/core/slots.h"
#include "engine/core/log.h"
#include "engine/physics2d/polygon2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace engine {

namespace {

b2Vec2 ToB2(const Vec2& v) { return {v.x, v.y}; }
Vec2 ToVec(const b2Vec2& v) { return {v.x, v.y}; }
bool Finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
b2BodyType ToB2(BodyKind k) {
  switch (k) {
    case BodyKind::Static: return b2_staticBody;
    case BodyKind::Kinematic: return b2_kinematicBody;
    case BodyKind::Dynamic: return b2_dynamicBody;
  }
  return b2_dynamicBody;
}

// An id resolves only while the slot is alive and the generations match. A disabled collider stays
// alive and keeps its id and description, so its fixtures can be rebuilt from desc later.
struct Collider2DRec {
  uint32_t generation = 0;
  bool alive = false;
  bool enabled = true;
  uint32_t body = 0;
  Collider2DDesc desc;
  std::vector<b2Fixture*> fixtures;  // one per convex piece; none while disabled or shapeless
};

// The b2Body belongs to the b2World; this pointer is null once the body is destroyed, so check
// alive before following it. The colliders are stored as slot indices.
struct Body2DRec {
  uint32_t generation = 0;
  bool alive = false;
  Body2DDesc desc;
  b2Body* body = nullptr;
  std::vector<uint32_t> colliders;
  // Requests wait here until the next Step consumes them. Position and angle are separate, so a
  // body can be asked to move, turn or both, and a later request replaces an earlier one.
  std::optional<Vec2> movePosition;
  std::optional<float> moveAngle;  // radians
  bool moved = false;              // a kinematic move ran in this step
  Vec2 velocityBefore{0.0f};       // for the relative velocity of this step's contacts
};

// Members compare in declaration order, so trigger pairs sort before solid ones, then by slot. The
// generations are part of the key so that a reused slot is not mistaken for the collider that held
// it before.
struct PairKey {
  int kind = 0;  // 0 trigger, 1 solid
  uint32_t a = 0, ga = 0, b = 0, gb = 0;
  auto operator<=>(const PairKey&) const = default;
};

struct Touch2D {
  PairKey key;
  Body2DId bodyA, bodyB;
  std::vector<Contact2DPoint> points;
  Vec2 impulse{0.0f};
  Vec2 relativeVelocity{0.0f};
};

}  // namespace

// Registers its own address with the b2World as filter and listener, so it must not be moved or
// copied; the owning class keeps it behind a unique_ptr.
struct Physics2DWorld::Impl : b2ContactFilter, b2ContactListener {
  Physics2DSettings settings;
  LayerTable layers;
  b2World world;
  std::vector<std::unique_ptr<Body2DRec>> bodies;
  std::vector<std::unique_ptr<Collider2DRec>> colliders;
  std::vector<uint32_t> freeBodies, freeColliders;
  std::unordered_map<const b2Contact*, std::array<float, b2_maxManifoldPoints>> impulses;  // lookup only
  // The touches of the last step, sorted by key. Gather's comparison depends on that order.
  std::vector<Touch2D> previous;
  std::vector<Contact2DEvent> events;
  std::vector<Contact2DPoint> points;

  explicit Impl(const Physics2DSettings& s) : settings(s), world(ToB2(s.gravity)) {
    // Written as a negated comparison so that NaN is refused too. Step divides by this value.
    if (!(settings.fixedStep > 0.0f)) {
      Log::Error("physics2d: fixed step {} s is not positive; using 0.02 s", settings.fixedStep);
      settings.fixedStep = 0.02f;
    }
    world.SetContactFilter(this);
    world.SetContactListener(this);
  }

  // Undoes the offset of one added in MakeFixtures: slot 0 is stored as 1, which leaves 0 to mean
  // no user data.
  static uint32_t IndexOf(b2Fixture* f) { return uint32_t(f->GetUserData().pointer - 1); }

  // Triggers are found by our own overlap pass, so Box2D only pairs solids on colliding layers.
  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    // The layers are read from the collider records, so a changed layer or matrix reaches existing
    // contacts only after Refilter makes Box2D ask again.
    if (fa->IsSensor() || fb->IsSensor()) return false;
    return layers.Collides(colliders[IndexOf(fa)]->desc.layer, colliders[IndexOf(fb)]->desc.layer);
  }
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {
    // A contact can be reported more than once in a step; the last report replaces the earlier
    // one. Points beyond the count are zeroed so no stale value is left in the slot.
    auto& slot = impulses[contact];
    for (int i = 0; i < b2_maxManifoldPoints; ++i) slot[size_t(i)] = i < impulse->count ? impulse->normalImpulses[i] : 0.0f;
  }

  // Gives null for an index out of range, a freed slot or an older generation. The queries on a
  // body use this quietly, while the setters go through Warned and log.
  Body2DRec* Body(Body2DId id) const {
    if (id.index >= bodies.size()) return nullptr;
    Body2DRec* b = bodies[id.index].get();
    return b && b->alive && b->generation == id.generation ? b : nullptr;
  }
  Body2DRec* Warned(Body2DId id, const char* what) const {
    Body2DRec* b = Body(id);
    if (!b) Log::Warning("physics2d: {} on a body that does not exist", what);
    return b;
  }
  Collider2DRec* Collider(Collider2DId id) const {
    if (id.index >= colliders.size()) return nullptr;
    Collider2DRec* c = colliders[id.index].get();
    return c && c->alive && c->generation == id.generation ? c : nullptr;
  }
  Body2DId BodyIdOf(uint32_t index) const { return {index, bodies[index]->generation}; }
  // Whether queries see the collider.
  bool Queryable(const Collider2DRec& c, uint32_t mask, QueryTriggers triggers) const {
    // The alive test has to come first, because a dead collider's body may already have a null
    // b2Body. An empty fixture list covers disabled colliders. The mask has one bit per layer: a
    // collider on layer 3 passes when the mask contains 8. Layers are kept within 0..31, so the
    // shift is defined.
    return c.alive && !c.fixtures.empty() && bodies[c.body]->body->IsEnabled() &&
           !(c.desc.isTrigger && triggers == QueryTriggers::Ignore) && ((mask >> c.desc.layer) & 1u);
  }

  // The mass is set by hand or follows the fixtures; Box2D resets it on every fixture change.
  static void ApplyMass(Body2DRec& b) {
    // Without a mass set by hand, the values Box2D derived from the fixtures stand.
    if (!b.desc.mass || b.desc.kind != BodyKind::Dynamic) return;
    b2MassData auto_;
    // Starts again from the density-based mass, so repeated calls do not scale values that were
    // already scaled. The inertia follows the mass ratio: fixtures giving mass 2 and inertia 4
    // with a set mass of 6 yield inertia 12. The centre of mass is kept, and fixtures without mass
    // give zero inertia.
    b.body->ResetMassData();
    b.body->GetMassData(&auto_);
    b2MassData m = auto_;
    m.mass = *b.desc.mass;
    m.I = auto_.mass > 0.0f ? auto_.I * (*b.desc.mass / auto_.mass) : 0.0f;
    b.body->SetMassData(&m);
  }

  // The convex pieces of a collider in its body's frame; false (with an error) when none.
  static bool BuildPieces(const Collider2DDesc& d, std::vector<std::vector<Vec2>>& pieces) {
    // One refused path rejects the whole collider. On failure the list may already hold pieces of
    // earlier paths, so the caller must discard it.
    pieces.clear();
    for (size_t i = 0; i < d.paths.size(); ++i) {
      std::vector<std::vector<Vec2>> part;
      std::string error;
      if (!DecomposeOutline(d.paths[i], part, error)) {
        Log::Error("physics2d: polygon path {} refused: {}", i, error);
        return false;
      }
      pieces.insert(pieces.end(), part.begin(), part.end());
    }
    if (pieces.empty()) Log::Error("physics2d: polygon has no paths");
    return !pieces.empty();
  }

  // Expects c.body and c.desc to be filled in and the fixture list to be empty, since it appends.
  // Every check runs before the first fixture is created, so a false result leaves the Box2D body
  // unchanged.
  bool MakeFixtures(uint32_t index) {
    Collider2DRec& c = *colliders[index];
    Body2DRec& b = *bodies[c.body];
    const Collider2DDesc& d = c.desc;
    std::vector<b2PolygonShape> polygons;
    b2CircleShape circle;
    switch (d.kind) {
      case Shape2DKind::Box: {
        // The negated comparison also refuses NaN sizes; the Finite tests then catch infinities.
        if (!(d.size.x > 0.001f && d.size.y > 0.001f) || !Finite(d.size) || !Finite(d.offset) ||
            !std::isfinite(d.angle)) {
          Log::Error("physics2d: box size ({}, {}) must be above 1 mm", d.size.x, d.size.y);
          return false;
        }
        // Box2D takes half extents, so a 2 by 1 box passes 1 and 0.5. Offset and angle are in the
        // body's frame.
        polygons.emplace_back().SetAsBox(0.5f * d.size.x, 0.5f * d.size.y, ToB2(d.offset), d.angle * math::kDeg2Rad);
        break;
      }
      case Shape2DKind::Circle:
        if (!(d.radius > 0.0005f) || !std::isfinite(d.radius) || !Finite(d.offset)) {
          Log::Error("physics2d: circle radius {} must be above 0.5 mm", d.radius);
          return false;
        }
        circle.m_radius = d.radius;
        circle.m_p = ToB2(d.offset);
        break;
      case Shape2DKind::Polygon: {
        std::vector<std::vector<Vec2>> pieces;
        if (!BuildPieces(d, pieces)) return false;
        for (const auto& piece : pieces) {
          std::vector<b2Vec2> pts;
          for (const Vec2& p : piece) pts.push_back(ToB2(p));
          // Box2D accepts at most b2_maxPolygonVertices points per polygon, so the pieces from the
          // decomposition must stay within that.
          polygons.emplace_back().Set(pts.data(), int32(pts.size()));
        }
        break;
      }
    }
    b2FixtureDef fd;
    // With 0 as the first argument, std::max turns a NaN density into 0 as well as a negative one.
    // The same holds for friction.
    fd.density = std::max(0.0f, d.density);
    fd.friction = std::max(0.0f, d.friction);
    fd.restitution = std::clamp(d.bounciness, 0.0f, 1.0f);
    fd.isSensor = d.isTrigger;
    fd.userData.pointer = uintptr_t(index) + 1;
    if (d.kind == Shape2DKind::Circle) {
      // CreateFixture clones the shape, so pointing at these local shapes is enough.
      fd.shape = &circle;
      c.fixtures.push_back(b.body->CreateFixture(&fd));
    }
    for (const b2PolygonShape& polygon : polygons) {
      fd.shape = &polygon;
      c.fixtures.push_back(b.body->CreateFixture(&fd));
    }
    // Must follow the last CreateFixture, because each fixture with density makes Box2D recompute
    // the mass and drop the one set by hand.
    ApplyMass(b);
    return true;
  }

  // Leaves the stored touches alone, so pairs that end because of this are reported as Exit by the
  // next Gather. The body must still exist, as its fixtures are destroyed one by one and its mass
  // is recomputed.
  void DropFixtures(Collider2DRec& c) {
    if (c.fixtures.empty()) return;
    Body2DRec& b = *bodies[c.body];
    for (b2Fixture* f : c.fixtures) b.body->DestroyFixture(f);
    c.fixtures.clear();
    ApplyMass(b);
  }

  // Erases the pairs from the last step, so no Exit event is sent for them. Used when a collider
  // or body is going away or its body is disabled. Erasing keeps the remaining pairs in sorted
  // order.
  void Forget(uint32_t colliderIndex) {
    std::erase_if(previous, [&](const Touch2D& t) { return t.key.a == colliderIndex || t.key.b == colliderIndex; });
  }

  Touch2D MakeTouch(int kind, uint32_t ia, uint32_t ib) const {
    Touch2D t;
    t.key.kind = kind;
    // Ordering the slots gives a pair the same key whichever side found it, so it can be matched
    // across steps.
    if (ia > ib) std::swap(ia, ib);
    t.key.a = ia;
    t.key.ga = colliders[ia]->generation;
    t.key.b = ib;
    t.key.gb = colliders[ib]->generation;
    t.bodyA = BodyIdOf(colliders[ia]->body);
    t.bodyB = BodyIdOf(colliders[ib]->body);
    // Velocity of B as seen from A, from the linear velocities before the solver ran: A at (1, 0)
    // and B at (3, 0) give (2, 0). Spin is not included.
    t.relativeVelocity = bodies[t.bodyB.index]->velocityBefore - bodies[t.bodyA.index]->velocityBefore;
    return t;
  }

  // Triggers overlap any enabled fixture of another body on a colliding layer, whatever the kinds.
  struct OverlapQuery : b2QueryCallback {
    Impl& w;
    b2Fixture* self;
    std::vector<Touch2D>& out;
    OverlapQuery(Impl& world, b2Fixture* f, std::vector<Touch2D>& o) : w(world), self(f), out(o) {}
    bool ReportFixture(b2Fixture* other) override {
      // Returning true tells Box2D to continue the query, so every skip here returns true.
      if (other == self || other->GetBody() == self->GetBody()) return true;
      const uint32_t a = IndexOf(self), b = IndexOf(other);
      // Two triggers each run a query and would find each other twice. With slots 2 and 5, the
      // query from 5 drops the pair and the one from 2 keeps it.
      if (other->IsSensor() && b < a) return true;  // the pair is found from the other side
      if (!w.layers.Collides(w.colliders[a]->desc.layer, w.colliders[b]->desc.layer)) return true;
      // The tree query compares only bounding boxes, so the real shapes are tested here. Child
      // index 0 suffices because circles and polygons have a single child.
      if (b2TestOverlap(self->GetShape(), 0, other->GetShape(), 0, self->GetBody()->GetTransform(),
                        other->GetBody()->GetTransform()))
        out.push_back(w.MakeTouch(0, a, b));
      return true;
    }
  };

  // Collects trigger overlaps and solid contacts, merges them into one touch per collider pair,
  // then walks them beside the previous step's list to emit events. Runs after the Box2D step and
  // after kinematic moves have landed, so triggers are tested at the final poses.
  void Gather() {
    std::vector<Touch2D> current;
    for (size_t i = 0; i < colliders.size(); ++i) {
      Collider2DRec& c = *colliders[i];
      // Fixtures of a disabled body have no broad-phase proxies, so asking them for an AABB below
      // would be invalid.
      if (!c.alive || !c.desc.isTrigger || !bodies[c.body]->body->IsEnabled()) continue;
      for (b2Fixture* f : c.fixtures) {
        OverlapQuery q(*this, f, current);
        world.QueryAABB(&q, f->GetAABB(0));
      }
    }
    for (b2Contact* contact = world.GetContactList(); contact; contact = contact->GetNext()) {
      // Box2D keeps a contact for fixtures whose bounding boxes merely overlap; only those that
      // really touch count.
      if (!contact->IsTouching() || !contact->IsEnabled()) continue;
      b2Fixture* fa = contact->GetFixtureA();
      b2Fixture* fb = contact->GetFixtureB();
      if (fa->IsSensor() || fb->IsSensor()) continue;
      const uint32_t ia = IndexOf(fa), ib = IndexOf(fb);
      Touch2D t = MakeTouch(1, ia, ib);
      b2WorldManifold wm;
      contact->GetWorldManifold(&wm);
      // Box2D's normal points from its A to its B; ours points towards our A.
      const float sign = t.key.a == ia ? -1.0f : 1.0f;
      // Box2D may order the fixtures either way, while the key orders them by slot. If its A is
      // slot 7 and its B is slot 3, our A is slot 3, the normal already points there and the sign
      // stays +1.
      const Vec2 normal = ToVec(wm.normal) * sign;
      // Box2D reports impulses only for contacts it solved this step. A pair resting asleep still
      // touches but has no entry, so its impulse is 0.
      auto found = impulses.find(contact);
      for (int p = 0; p < contact->GetManifold()->pointCount; ++p) {
        Contact2DPoint cp;
        cp.point = ToVec(wm.points[p]);
        cp.normal = normal;
        cp.impulse = found == impulses.end() ? 0.0f : found->second[size_t(p)];
        // The normal points towards A, so the sum is the push on A.
        t.impulse += normal * cp.impulse;
        t.points.push_back(cp);
      }
      current.push_back(std::move(t));
    }
    // Colliders of several pieces touch through several fixture pairs: one touch per collider pair.
    std::stable_sort(current.begin(), current.end(), [](const Touch2D& x, const Touch2D& y) { return x.key < y.key; });
    // Sorting put equal keys next to each other, so comparing with the last merged entry is
    // enough. A polygon of two pieces resting on the floor with two points each becomes one touch
    // with four points and the summed impulse.
    std::vector<Touch2D> merged;
    for (Touch2D& t : current) {
      if (!merged.empty() && merged.back().key == t.key) {
        merged.back().points.insert(merged.back().points.end(), t.points.begin(), t.points.end());
        merged.back().impulse += t.impulse;
      } else {
        merged.push_back(std::move(t));
      }
    }
    current.swap(merged);
    events.clear();
    points.clear();
    // Events refer to their points by range in the shared array: if it holds 4 points and this
    // touch adds 2, firstPoint is 4 and pointCount is 2. An exit is emitted without points and
    // keeps the relative velocity of the last step in which the pair touched.
    auto emit = [&](const Touch2D& t, ContactPhase phase, bool withPoints) {
      Contact2DEvent e;
      e.phase = phase;
      e.trigger = t.key.kind == 0;
      e.colliderA = {t.key.a, t.key.ga};
      e.colliderB = {t.key.b, t.key.gb};
      e.bodyA = t.bodyA;
      e.bodyB = t.bodyB;
      e.firstPoint = uint32_t(points.size());
      e.relativeVelocity = t.relativeVelocity;
      if (withPoints) {
        points.insert(points.end(), t.points.begin(), t.points.end());
        e.impulse = t.impulse;
      }
      e.pointCount = uint32_t(points.size()) - e.firstPoint;
      events.push_back(e);
    };
    // Merges two sorted lists. With previous pairs 1-2 and 1-3 and current pairs 1-3 and 1-4, it
    // emits Exit for 1-2, Stay for 1-3 and Enter for 1-4. Previous pairs left over after the loop
    // are exits as well.
    size_t pi = 0;
    for (const Touch2D& t : current) {
      while (pi < previous.size() && previous[pi].key < t.key) emit(previous[pi++], ContactPhase::Exit, false);
      const bool stays = pi < previous.size() && previous[pi].key == t.key;
      if (stays) ++pi;
      emit(t, stays ? ContactPhase::Stay : ContactPhase::Enter, true);
    }
    while (pi < previous.size()) emit(previous[pi++], ContactPhase::Exit, false);
    previous.swap(current);
  }
};

Physics2DWorld::Physics2DWorld(const Physics2DSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
Physics2DWorld::~Physics2DWorld() = default;

LayerTable& Physics2DWorld::layers() { return impl_->layers; }
// Call this after editing the table from layers(), so solid contacts are filtered again. Trigger
// pairs need no such call, since they read the matrix in every Gather.
void Physics2DWorld::ApplyLayerMatrix() {
  for (auto& c : impl_->colliders)
    if (c && c->alive)
      for (b2Fixture* f : c->fixtures) f->Refilter();
}
Vec2 Physics2DWorld::gravity() const { return ToVec(impl_->world.GetGravity()); }
void Physics2DWorld::SetGravity(const Vec2& g) {
  if (!Finite(g)) return;
  impl_->world.SetGravity(ToB2(g));
  // Sleeping bodies are not simulated and would hang in place under the new gravity.
  for (auto& b : impl_->bodies)
    if (b && b->alive) b->body->SetAwake(true);
}

// The order matters: moves are applied first, then velocities are recorded, then Box2D steps, then
// kinematic moves are finished and events gathered.
void Physics2DWorld::Step() {
  Impl& w = *impl_;
  const float dt = w.settings.fixedStep;
  for (auto& bp : w.bodies) {
    if (!bp || !bp->alive) continue;
    Body2DRec& b = *bp;
    b.moved = false;
    if (!b.movePosition && !b.moveAngle) continue;
    const b2Vec2 pos = b.body->GetPosition();
    const float angle = b.body->GetAngle();
    // When only one half was requested, the other keeps its current value.
    const b2Vec2 target = b.movePosition ? ToB2(*b.movePosition) : pos;
    const float targetAngle = b.moveAngle ? *b.moveAngle : angle;
    if (b.desc.kind == BodyKind::Kinematic) {
      // Takes the short way round: from 350 to 10 degrees the raw difference is -340, and the
      // remainder makes it a turn of +20.
      float turn = std::remainder(targetAngle - angle, 2.0f * b2_pi);
      // Reaches the target in exactly one step, so 1 unit at a step of 0.02 s means 50 units per
      // second. Moving by velocity lets Box2D push the bodies in the way, which a teleport would
      // not. The request is kept, since the target is needed again after the step.
      b.body->SetLinearVelocity((1.0f / dt) * (target - pos));
      b.body->SetAngularVelocity(turn / dt);
      b.moved = true;
    } else {
      // Other kinds are placed directly on the target, and the request is finished at once. The
      // velocity is left as it was.
      b.body->SetTransform(target, targetAngle);
      b.body->SetAwake(true);
      b.movePosition.reset();
      b.moveAngle.reset();
    }
  }
  // Taken after the moves are set, so a moving kinematic body counts with its move velocity, and
  // before the solver changes velocities on impact.
  for (auto& bp : w.bodies)
    if (bp && bp->alive) bp->velocityBefore = ToVec(bp->body->GetLinearVelocity());
  // Box2D may free contacts and reuse their addresses, so entries from the last step must not
  // survive.
  w.impulses.clear();
  w.world.Step(dt, w.settings.velocityIterations, w.settings.positionIterations);
  for (auto& bp : w.bodies) {
    if (!bp || !bp->alive || !bp->moved) continue;
    Body2DRec& b = *bp;
    // Land exactly on the target and stop: a move lasts one step.
    const b2Vec2 target = b.movePosition ? ToB2(*b.movePosition) : b.body->GetPosition();
    const float angle = b.moveAngle ? *b.moveAngle : b.body->GetAngle();
    // Integration can miss the target through rounding or Box2D's limit on movement per step, so
    // the pose is set outright. Zeroing the velocity also ends one set earlier with SetVelocity.
    b.body->SetTransform(target, angle);
    b.body->SetLinearVelocity(b2Vec2(0, 0));
    b.body->SetAngularVelocity(0);
    b.movePosition.reset();
    b.moveAngle.reset();
  }
  w.Gather();
}

Body2DId Physics2DWorld::CreateBody(const Body2DDesc& descIn) {
  Impl& w = *impl_;
  Body2DDesc desc = descIn;
  if (!Finite(desc.position) || !std::isfinite(desc.angle)) {
    Log::Error("physics2d: body pose is not finite; body not created");
    return {};
  }
  if (desc.layer < 0 || desc.layer > 31) {
    Log::Warning("physics2d: layer {} outside 0..31; using 0", desc.layer);
    desc.layer = 0;
  }
  // A pose that is not finite was refused above, so no slot is taken for a body that will not
  // exist.
  const uint32_t index = TakeSlot(w.bodies, w.freeBodies);
  Body2DRec& b = *w.bodies[index];
  b.alive = true;
  b.desc = desc;
  b2BodyDef def;
  def.type = ToB2(desc.kind);
  def.position = ToB2(desc.position);
  def.angle = desc.angle * math::kDeg2Rad;
  def.gravityScale = desc.gravityScale;
  def.linearDamping = std::max(0.0f, desc.drag);
  def.angularDamping = std::max(0.0f, desc.angularDrag);
  def.fixedRotation = desc.fixedRotation;
  def.bullet = desc.continuous;
  if (b.desc.mass && !(*b.desc.mass > 0.0f && std::isfinite(*b.desc.mass))) {
    Log::Warning("physics2d: mass {} is not positive; using area x density", *b.desc.mass);
    b.desc.mass.reset();
  }
  // A mass set by hand is not applied yet; MakeFixtures applies it once a collider is added.
  b.body = w.world.CreateBody(&def);
  return {index, b.generation};
}

void Physics2DWorld::DestroyBody(Body2DId id) {
  Impl& w = *impl_;
  Body2DRec* b = w.Body(id);
  if (!b) return;
  // Box2D destroys the fixtures along with the body, so only the lists are cleared here. The pairs
  // are forgotten first, so a destroyed body causes no Exit events.
  for (uint32_t ci : b->colliders) {
    w.Forget(ci);
    w.colliders[ci]->alive = false;
    w.colliders[ci]->fixtures.clear();
    w.freeColliders.push_back(ci);
  }
  b->colliders.clear();
  w.world.DestroyBody(b->body);
  b->body = nullptr;
  b->alive = false;
  w.freeBodies.push_back(id.index);
}

bool Physics2DWorld::IsValid(Body2DId id) const { return impl_->Body(id) != nullptr; }
void* Physics2DWorld::BodyUser(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  return b ? b->desc.user : nullptr;
}

void Physics2DWorld::SetKind(Body2DId id, BodyKind kind) {
  Body2DRec* b = impl_->Warned(id, "SetKind");
  if (!b || b->desc.kind == kind) return;
  if (kind == BodyKind::Static || b->desc.kind == BodyKind::Static) {
    Log::Warning("physics2d: a body cannot switch to or from static");
    return;
  }
  b->desc.kind = kind;
  b->body->SetType(ToB2(kind));
  // SetType recomputes the mass from the fixtures, so a mass set by hand has to be put back.
  Impl::ApplyMass(*b);
  b->body->SetAwake(true);
}

void Physics2DWorld::SetLayer(Body2DId id, int layer) {
  Body2DRec* b = impl_->Warned(id, "SetLayer");
  if (!b || layer < 0 || layer > 31) return;
  b->desc.layer = layer;
  // Overwrites the layer of each collider on the body, including one given its own through
  // SetColliderLayer.
  for (uint32_t ci : b->colliders) {
    Collider2DRec& c = *impl_->colliders[ci];
    c.desc.layer = layer;
    for (b2Fixture* f : c.fixtures) f->Refilter();
  }
}

Vec2 Physics2DWorld::Position(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  return b ? ToVec(b->body->GetPosition()) : Vec2(0.0f);
}
float Physics2DWorld::Angle(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  return b ? b->body->GetAngle() * math::kRad2Deg : 0.0f;
}
// Teleports the body and keeps its velocity. Pending moves are dropped, or the next Step would
// pull it back to an old target.
void Physics2DWorld::SetPose(Body2DId id, const Vec2& position, float angleDegrees) {
  Body2DRec* b = impl_->Warned(id, "SetPose");
  if (!b || !Finite(position) || !std::isfinite(angleDegrees)) return;
  b->body->SetTransform(ToB2(position), angleDegrees * math::kDeg2Rad);
  b->body->SetAwake(true);
  b->movePosition.reset();
  b->moveAngle.reset();
}
// Only stores the target; the body moves in the next Step, by velocity if kinematic and by
// teleport otherwise.
void Physics2DWorld::MovePosition(Body2DId id, const Vec2& position) {
  Body2DRec* b = impl_->Warned(id, "MovePosition");
  if (b && Finite(position)) b->movePosition = position;
}
void Physics2DWorld::MoveRotation(Body2DId id, float angleDegrees) {
  Body2DRec* b = impl_->Warned(id, "MoveRotation");
  if (b && std::isfinite(angleDegrees)) b->moveAngle = angleDegrees * math::kDeg2Rad;
}
Vec2 Physics2DWorld::Velocity(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  return b ? ToVec(b->body->GetLinearVelocity()) : Vec2(0.0f);
}
void Physics2DWorld::SetVelocity(Body2DId id, const Vec2& v) {
  Body2DRec* b = impl_->Warned(id, "SetVelocity");
  if (b && Finite(v) && b->desc.kind != BodyKind::Static) b->body->SetLinearVelocity(ToB2(v));
}
float Physics2DWorld::AngularVelocity(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  return b ? b->body->GetAngularVelocity() * math::kRad2Deg : 0.0f;
}
void Physics2DWorld::SetAngularVelocity(Body2DId id, float degreesPerSecond) {
  Body2DRec* b = impl_->Warned(id, "SetAngularVelocity");
  // Box2D keeps a set angular velocity on a body with fixed rotation; ours does not turn.
  if (b && std::isfinite(degreesPerSecond) && b->desc.kind != BodyKind::Static && !b->desc.fixedRotation)
    b->body->SetAngularVelocity(degreesPerSecond * math::kDeg2Rad);
}
void Physics2DWorld::SetGravityScale(Body2DId id, float scale) {
  Body2DRec* b = impl_->Warned(id, "SetGravityScale");
  if (!b || !std::isfinite(scale)) return;
  b->desc.gravityScale = scale;
  b->body->SetGravityScale(scale);
  b->body->SetAwake(true);
}
float Physics2DWorld::Mass(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  return b ? b->body->GetMass() : 0.0f;
}
void Physics2DWorld::SetMass(Body2DId id, std::optional<float> kg) {
  Body2DRec* b = impl_->Warned(id, "SetMass");
  if (!b) return;
  if (kg && !(*kg > 0.0f && std::isfinite(*kg))) {
    Log::Warning("physics2d: mass {} is not positive; unchanged", *kg);
    return;
  }
  b->desc.mass = kg;
  // Passing no mass returns the body to the density-based one. The reset is needed for that case,
  // because ApplyMass then returns without doing anything.
  b->body->ResetMassData();
  Impl::ApplyMass(*b);
}
void Physics2DWorld::SetDrag(Body2DId id, float perSecond) {
  Body2DRec* b = impl_->Warned(id, "SetDrag");
  if (!b || !std::isfinite(perSecond)) return;
  b->desc.drag = std::max(0.0f, perSecond);
  b->body->SetLinearDamping(b->desc.drag);
}
void Physics2DWorld::SetAngularDrag(Body2DId id, float perSecond) {
  Body2DRec* b = impl_->Warned(id, "SetAngularDrag");
  if (!b || !std::isfinite(perSecond)) return;
  b->desc.angularDrag = std::max(0.0f, perSecond);
  b->body->SetAngularDamping(b->desc.angularDrag);
}
void Physics2DWorld::SetFixedRotation(Body2DId id, bool fixed) {
  Body2DRec* b = impl_->Warned(id, "SetFixedRotation");
  if (!b || b->desc.fixedRotation == fixed) return;
  b->desc.fixedRotation = fixed;
  b->body->SetFixedRotation(fixed);  // resets the mass data
  Impl::ApplyMass(*b);
}
void Physics2DWorld::SetContinuous(Body2DId id, bool continuous) {
  Body2DRec* b = impl_->Warned(id, "SetContinuous");
  if (!b) return;
  b->desc.continuous = continuous;
  // A Box2D bullet is also swept against other dynamic bodies, not just against static ones.
  b->body->SetBullet(continuous);
}
void Physics2DWorld::SetBodyEnabled(Body2DId id, bool enabled) {
  Body2DRec* b = impl_->Warned(id, "SetBodyEnabled");
  if (!b || b->body->IsEnabled() == enabled) return;
  // Forgetting the pairs means no Exit is sent on disabling. If the bodies still touch after
  // enabling, the pair starts again with Enter.
  if (!enabled)
    for (uint32_t ci : b->colliders) impl_->Forget(ci);
  b->body->SetEnabled(enabled);
}
void Physics2DWorld::AddForce(Body2DId id, const Vec2& force, ForceMode mode) {
  Body2DRec* b = impl_->Warned(id, "AddForce");
  if (!b || !Finite(force) || b->desc.kind != BodyKind::Dynamic) return;
  // Box2D takes forces and impulses, so the two modes that ignore mass multiply by it. At 2 kg, a
  // VelocityChange of (0, 5) becomes an impulse of (0, 10), which changes the velocity by 5.
  const float m = b->body->GetMass();
  switch (mode) {
    case ForceMode::Force: b->body->ApplyForceToCenter(ToB2(force), true); break;
    case ForceMode::Acceleration: b->body->ApplyForceToCenter(m * ToB2(force), true); break;
    case ForceMode::Impulse: b->body->ApplyLinearImpulseToCenter(ToB2(force), true); break;
    case ForceMode::VelocityChange: b->body->ApplyLinearImpulseToCenter(m * ToB2(force), true); break;
  }
}
void Physics2DWorld::AddTorque(Body2DId id, float torque, ForceMode mode) {
  Body2DRec* b = impl_->Warned(id, "AddTorque");
  if (!b || !std::isfinite(torque) || b->desc.kind != BodyKind::Dynamic) return;
  // Acceleration and VelocityChange take degrees and are scaled by inertia: 90 with inertia 2
  // passes about 3.14. Force and Impulse go to Box2D unconverted.
  const float inertia = b->body->GetInertia();
  switch (mode) {
    case ForceMode::Force: b->body->ApplyTorque(torque, true); break;
    case ForceMode::Acceleration: b->body->ApplyTorque(inertia * torque * math::kDeg2Rad, true); break;
    case ForceMode::Impulse: b->body->ApplyAngularImpulse(torque, true); break;
    case ForceMode::VelocityChange: b->body->ApplyAngularImpulse(inertia * torque * math::kDeg2Rad, true); break;
  }
}
bool Physics2DWorld::IsSleeping(Body2DId id) const {
  Body2DRec* b = impl_->Body(id);
  // An unknown or disabled body counts as sleeping, since it does not move.
  return !b || !b->body->IsEnabled() || !b->body->IsAwake();
}
void Physics2DWorld::WakeUp(Body2DId id) {
  if (Body2DRec* b = impl_->Warned(id, "WakeUp")) b->body->SetAwake(true);
}
void Physics2DWorld::Sleep(Body2DId id) {
  if (Body2DRec* b = impl_->Warned(id, "Sleep")) b->body->SetAwake(false);
}

Collider2DId Physics2DWorld::AddCollider(Body2DId bodyId, const Collider2DDesc& desc) {
  Impl& w = *impl_;
  Body2DRec* b = w.Warned(bodyId, "AddCollider");
  if (!b) return {};
  const uint32_t index = TakeSlot(w.colliders, w.freeColliders);
  Collider2DRec& c = *w.colliders[index];
  // MakeFixtures reads the body and description through the slot, so both are set before the call.
  // The collider becomes alive only if that succeeds; otherwise the slot goes back to the free
  // list.
  c.body = bodyId.index;
  c.desc = desc;
  // A layer outside 0..31 means the collider takes its body's layer.
  if (c.desc.layer < 0 || c.desc.layer > 31) c.desc.layer = b->desc.layer;
  if (!w.MakeFixtures(index)) {
    w.freeColliders.push_back(index);
    return {};
  }
  c.alive = true;
  b->colliders.push_back(index);
  return {index, c.generation};
}

void Physics2DWorld::RemoveCollider(Collider2DId id) {
  Impl& w = *impl_;
  Collider2DRec* c = w.Collider(id);
  if (!c) return;
  // A removed collider sends no Exit. The fixtures go while the body link is still in use, before
  // the slot is released.
  w.Forget(id.index);
  w.DropFixtures(*c);
  std::erase(w.bodies[c->body]->colliders, id.index);
  c->alive = false;
  w.freeColliders.push_back(id.index);
}

bool Physics2DWorld::IsValid(Collider2DId id) const { return impl_->Collider(id) != nullptr; }
void* Physics2DWorld::ColliderUser(Collider2DId id) const {
  Collider2DRec* c = impl_->Collider(id);
  return c ? c->desc.user : nullptr;
}
// Unlike removal, disabling keeps the stored pairs, so the next Step reports them as Exit. A
// collider disabled and enabled again between two steps reports Stay if it still touches.
void Physics2DWorld::SetColliderEnabled(Collider2DId id, bool enabled) {
  Collider2DRec* c = impl_->Collider(id);
  if (!c || c->enabled == enabled) return;
  c->enabled = enabled;
  if (enabled)
    impl_->MakeFixtures(id.index);
  else
    impl_->DropFixtures(*c);
}
void Physics2DWorld::SetColliderTrigger(Collider2DId id, bool isTrigger) {
  Collider2DRec* c = impl_->Collider(id);
  if (!c || c->desc.isTrigger == isTrigger) return;
  // The kind is part of the pair key, so a lasting touch ends as the old kind with Exit and begins
  // as the new kind with Enter.
  c->desc.isTrigger = isTrigger;
  for (b2Fixture* f : c->fixtures) {
    f->SetSensor(isTrigger);
    f->Refilter();
  }
}

void Physics2DWorld::SetColliderLayer(Collider2DId id, int layer) {
  Collider2DRec* c = impl_->Collider(id);
  if (!c || layer < 0 || layer > 31 || c->desc.layer == layer) return;
  c->desc.layer = layer;
  for (b2Fixture* f : c->fixtures) f->Refilter();
}

// Replaces the whole description but keeps the user pointer and the id, so a pair that still
// touches afterwards reports Stay. If the new shape is refused, the collider stays valid without
// fixtures; the old shape is not restored.
bool Physics2DWorld::SetColliderShape(Collider2DId id, const Collider2DDesc& desc) {
  Impl& w = *impl_;
  Collider2DRec* c = w.Collider(id);
  if (!c) {
    Log::Warning("physics2d: SetColliderShape on a collider that does not exist");
    return false;
  }
  w.DropFixtures(*c);
  void* user = c->desc.user;
  c->desc = desc;
  c->desc.user = user;
  if (c->desc.layer < 0 || c->desc.layer > 31) c->desc.layer = w.bodies[c->body]->desc.layer;
  // A disabled collider only stores the description. Its shape is checked and built when it is
  // enabled.
  if (!c->enabled) return true;
  const bool made = w.MakeFixtures(id.index);
  // A sleeping body would not react to its new outline.
  w.bodies[c->body]->body->SetAwake(true);
  return made;
}

// True when any piece contains the point. Layers and the trigger flag play no part, and a disabled
// collider has no pieces to test.
bool Physics2DWorld::ColliderContains(Collider2DId id, const Vec2& point) const {
  Collider2DRec* c = impl_->Collider(id);
  if (!c || !Finite(point) || !impl_->bodies[c->body]->body->IsEnabled()) return false;
  for (b2Fixture* f : c->fixtures)
    if (f->TestPoint(ToB2(point))) return true;
  return false;
}

Body2DId Physics2DWorld::BodyOf(Collider2DId id) const {
  Collider2DRec* c = impl_->Collider(id);
  return c ? impl_->BodyIdOf(c->body) : Body2DId{};
}

Collider2DId Physics2DWorld::OverlapPoint(const Vec2& point, uint32_t layerMask, QueryTriggers triggers) const {
  const Impl& w = *impl_;
  // Scans by slot instead of asking the tree, so the lowest matching slot wins on every call.
  for (size_t i = 0; i < w.colliders.size(); ++i) {
    const Collider2DRec& c = *w.colliders[i];
    if (!w.Queryable(c, layerMask, triggers)) continue;
    for (b2Fixture* f : c.fixtures)
      if (f->TestPoint(ToB2(point))) return {uint32_t(i), c.generation};
  }
  return {};
}

std::vector<Collider2DId> Physics2DWorld::OverlapCircle(const Vec2& center, float radius, uint32_t layerMask,
                                                        QueryTriggers triggers) const {
  const Impl& w = *impl_;
  std::vector<Collider2DId> out;
  if (!Finite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) {
    Log::Error("physics2d: OverlapCircle needs a finite centre and a radius >= 0");
    return out;
  }
  b2CircleShape circle;
  // A radius of 0 is allowed and becomes a tiny circle, which makes the query act like a point
  // test.
  circle.m_radius = std::max(radius, 1e-6f);
  circle.m_p.SetZero();
  b2Transform at;
  at.Set(ToB2(center), 0.0f);
  struct Query : b2QueryCallback {
    const Impl& w;
    const b2CircleShape& circle;
    const b2Transform& at;
    uint32_t mask;
    QueryTriggers triggers;
    std::vector<uint32_t> found;
    Query(const Impl& world, const b2CircleShape& c, const b2Transform& t, uint32_t m, QueryTriggers q)
        : w(world), circle(c), at(t), mask(m), triggers(q) {}
    bool ReportFixture(b2Fixture* f) override {
      const uint32_t index = Impl::IndexOf(f);
      // The tree reports fixtures whose bounding boxes overlap the query box, so the exact shapes
      // are compared here.
      if (w.Queryable(*w.colliders[index], mask, triggers) &&
          b2TestOverlap(&circle, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform()))
        found.push_back(index);
      return true;
    }
  } query(w, circle, at, layerMask, triggers);
  b2AABB box;
  box.lowerBound = ToB2(center - Vec2(circle.m_radius));
  box.upperBound = ToB2(center + Vec2(circle.m_radius));
  w.world.QueryAABB(&query, box);
  // A collider of several pieces can be found several times, and unique removes only neighbours.
  // Found slots 4, 1, 4 become 1, 4, which also gives results in slot order.
  std::sort(query.found.begin(), query.found.end());
  query.found.erase(std::unique(query.found.begin(), query.found.end()), query.found.end());
  for (uint32_t i : query.found) out.push_back({i, w.colliders[i]->generation});
  return out;
}

std::optional<Raycast2DHit> Physics2DWorld::Raycast(const Vec2& origin, const Vec2& direction, float maxDistance,
                                                    uint32_t layerMask, QueryTriggers triggers) const {
  const Impl& w = *impl_;
  const float length = glm::length(direction);
  // NaN must be refused here because the clamp below would not remove it. An infinite distance is
  // accepted and limited to 1e6; zero or less gives no hit without an error.
  if (!Finite(origin) || !std::isfinite(length) || !(length > 1e-12f) || std::isnan(maxDistance)) {
    Log::Error("physics2d: Raycast needs a finite origin and a non-zero direction");
    return std::nullopt;
  }
  const float distance = std::clamp(maxDistance, 0.0f, 1e6f);
  if (distance <= 0.0f) return std::nullopt;
  // A unit direction makes the fraction along the ray proportional to world distance, whatever
  // length the caller passed.
  const Vec2 dir = direction / length;
  struct Ray : b2RayCastCallback {
    const Impl& w;
    uint32_t mask;
    QueryTriggers triggers;
    std::optional<Raycast2DHit> best;
    Ray(const Impl& world, uint32_t m, QueryTriggers q) : w(world), mask(m), triggers(q) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      const uint32_t index = Impl::IndexOf(f);
      const Collider2DRec& c = *w.colliders[index];
      if (!w.Queryable(c, mask, triggers)) return -1.0f;  // ignore this fixture and go on
      // Equal fractions: the lower collider slot wins, whatever order the tree reports in.
      if (best && (fraction > best->fraction || (fraction == best->fraction && index > best->collider.index)))
        return best->fraction;
      Raycast2DHit hit;
      hit.point = ToVec(point);
      hit.normal = ToVec(normal);
      hit.fraction = fraction;
      hit.collider = {index, c.generation};
      hit.body = w.BodyIdOf(c.body);
      best = hit;
      // Clips the ray to this hit, so Box2D can skip anything farther away. If slot 5 and then
      // slot 2 report fraction 0.5, slot 2 replaces slot 5.
      return fraction;
    }
  } ray(w, layerMask, triggers);
  w.world.RayCast(&ray, ToB2(origin), ToB2(origin + dir * distance));
  // A fraction of 0.25 on a ray of 40 units gives a distance of 10.
  if (ray.best) ray.best->distance = ray.best->fraction * distance;
  return ray.best;
}

// The view points into storage that the next Step clears and refills, so callers must finish with
// it or copy it before then.
std::span<const Contact2DEvent> Physics2DWorld::contactEvents() const { return impl_->events; }
std::span<const Contact2DPoint> Physics2DWorld::contactPoints() const { return impl_->points; }

}  // namespace engine
