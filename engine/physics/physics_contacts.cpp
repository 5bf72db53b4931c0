// Contacts: which pairs may form (the broadphase filter), how two materials combine (Bullet's
// process-wide hooks, set per contact for bodies whose colliders differ), and the step's events:
// the touching pairs read from Bullet's manifolds after the solver, sorted by collider pair and
// walked against the last step's pairs into enter, stay and exit events.
#include "engine/physics/physics_world_impl.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <tuple>

namespace engine {

namespace {

// When the two modes differ, the one with the larger enum value decides, so the order of the
// enumerators is a priority. For 0.4 and 0.8, Average gives 0.6 and Multiply 0.32.
float Combine(float a, CombineMode ma, float b, CombineMode mb) {
  switch (std::max(ma, mb)) {
    case CombineMode::Average: return 0.5f * (a + b);
    case CombineMode::Minimum: return std::min(a, b);
    case CombineMode::Multiply: return a * b;
    case CombineMode::Maximum: return std::max(a, b);
  }
  return 0.5f * (a + b);
}

// The tag is checked before the cast, because a foreign object may keep something else in its user
// pointer. Null tells the callers to fall back to Bullet's rule.
const Surface* SurfaceOf(const btCollisionObject* o) {
  const int kind = o->getUserIndex2();
  if (kind != kObjectBody && kind != kObjectTrigger) return nullptr;
  return static_cast<const Surface*>(o->getUserPointer());
}

// Climbs from the touched child shape to its parents and takes the first shape tagged as a
// collider. Without such a shape it uses the body's surface, which is that of its first solid.
const Surface* SurfaceOfWrap(const btCollisionObjectWrapper* w) {
  for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent)
    if (p->getCollisionShape()->getUserIndex() == kShapeCollider)
      return static_cast<const Surface*>(p->getCollisionShape()->getUserPointer());
  return SurfaceOf(w->getCollisionObject());
}

}  // namespace

// Replaces Bullet's product rules for our objects; foreign objects keep Bullet's rule.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
  const Surface* sa = SurfaceOf(a);
  const Surface* sb = SurfaceOf(b);
  if (!sa || !sb) return std::clamp(a->getFriction() * b->getFriction(), btScalar(-10), btScalar(10));
  return Combine(sa->friction, sa->frictionCombine, sb->friction, sb->frictionCombine);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  const Surface* sa = SurfaceOf(a);
  const Surface* sb = SurfaceOf(b);
  if (!sa || !sb) return a->getRestitution() * b->getRestitution();
  return Combine(sa->bounce, sa->bounceCombine, sb->bounce, sb->bounceCombine);
}

// Per-collider materials for bodies whose colliders differ (only those carry the flag).
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                    int, int) {
  const Surface* a = SurfaceOfWrap(w0);
  const Surface* b = SurfaceOfWrap(w1);
  // Overwrites the values that the two hooks above derived from the bodies' surfaces.
  if (a && b) {
    cp.m_combinedFriction = Combine(a->friction, a->frictionCombine, b->friction, b->frictionCombine);
    cp.m_combinedRestitution = Combine(a->bounce, a->bounceCombine, b->bounce, b->bounceCombine);
  }
  return true;
}

// Both sides must accept each other's layer. Foreign objects then pair by these masks alone, while
// ours go through the further tests below.
bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                             btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
  if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const int ka = a->getUserIndex2();
  const int kb = b->getUserIndex2();
  const bool oursA = ka == kObjectBody || ka == kObjectTrigger;
  const bool oursB = kb == kObjectBody || kb == kObjectTrigger;
  if (!oursA || !oursB) return true;
  // A body's user index is its slot, so objects carrying the same one are kept from pairing with
  // each other.
  if (a->getUserIndex() == b->getUserIndex()) return false;
  // Comes before the motion test, so a trigger also pairs with static and kinematic bodies.
  if (ka == kObjectTrigger || kb == kObjectTrigger) return true;
  // Two solids need at least one dynamic side, as the solver could move neither otherwise.
  return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
}

void PhysicsWorld::Impl::ForgetPairs(uint32_t colliderIndex) {
  std::erase_if(previous, [&](const TouchingPair& t) { return t.key.a == colliderIndex || t.key.b == colliderIndex; });
}

// Compares the manifold pointers, in order, with those of the last full read. It does not look at
// the contact points, which is why GatherContacts also asks for a step at rest.
bool PhysicsWorld::Impl::SameManifolds() const {
  const int manifolds = dispatcher.getNumManifolds();
  if (size_t(manifolds) != readManifolds.size()) return false;
  for (int i = 0; i < manifolds; ++i)
    if (dispatcher.getManifoldByIndexInternal(i) != readManifolds[size_t(i)]) return false;
  return true;
}

void PhysicsWorld::Impl::RepeatContacts() {
  if (contactsRepeated) return;  // the events are already the staying pairs
  contactsRepeated = true;
  // Pairs that entered stay; pairs that left are gone (they carried no points).
  size_t kept = 0;
  // Compacts in place: Enter, Exit, Stay becomes Stay, Stay. The write position does not pass the
  // read position, and the points stay untouched, so each event's range remains valid.
  for (const ContactEvent& e : events) {
    if (e.phase == ContactPhase::Exit) continue;
    events[kept] = e;
    events[kept++].phase = ContactPhase::Stay;
  }
  events.resize(kept);
}

// Runs in three stages: read the touching manifolds into touches, sort them by pair, then merge
// them with the previous step's pairs into events. A resting step with the same manifolds skips
// all of it and repeats the last events as staying.
void PhysicsWorld::Impl::GatherContacts() {
  if (stepAtRest && SameManifolds()) {
    RepeatContacts();
    return;
  }
  contactsRepeated = false;
  touches.clear();
  scratchPoints.clear();
  const int manifolds = dispatcher.getNumManifolds();
  readManifolds.resize(size_t(manifolds));
  for (int i = 0; i < manifolds; ++i) readManifolds[size_t(i)] = dispatcher.getManifoldByIndexInternal(i);
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    // Bullet keeps a manifold while two bounding boxes overlap, even if the shapes have no
    // contact.
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const int k0 = o0->getUserIndex2();
    const int k1 = o1->getUserIndex2();
    if ((k0 != kObjectBody && k0 != kObjectTrigger) || (k1 != kObjectBody && k1 != kObjectTrigger)) continue;
    bool touching = false;
    // Bullet also holds points that are slightly apart, so at least one must lie within the
    // contact offset.
    for (int p = 0; p < count && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= settings.contactOffset;
    if (!touching) continue;
    const btManifoldPoint& first = m->getContactPoint(0);
    // The point's index names a child only when the body has a compound; for a single shape -1 is
    // passed instead. The first point stands for the whole manifold.
    ColliderRec* c0 = ColliderOfObject(o0, k0 == kObjectBody && bodies[size_t(o0->getUserIndex())]->compound ? first.m_index0 : -1);
    ColliderRec* c1 = ColliderOfObject(o1, k1 == kObjectBody && bodies[size_t(o1->getUserIndex())]->compound ? first.m_index1 : -1);
    if (!c0 || !c1) continue;
    uint32_t i0 = IndexOf(*c0), i1 = IndexOf(*c1);
    // The lower collider index becomes A, so a pair has the same key whichever way round Bullet
    // lists it. The velocity and the normals below follow the swap.
    const bool swap = i0 > i1;
    if (swap) {
      std::swap(i0, i1);
      std::swap(c0, c1);
    }
    TouchingPair t;
    t.key.kind = (k0 == kObjectTrigger || k1 == kObjectTrigger) ? 0 : 1;
    t.key.a = i0;
    t.key.ga = c0->generation;
    t.key.b = i1;
    t.key.gb = c1->generation;
    t.bodyA = IdOf(c0->body);
    t.bodyB = IdOf(c1->body);
    // B relative to A, from before the step, since the solver has already changed the current
    // velocities.
    t.relativeVelocity = VelocityBeforeStep(c1->body) - VelocityBeforeStep(c0->body);
    // Trigger pairs carry no points and no impulse.
    if (t.key.kind == 1) {
      t.firstPoint = uint32_t(scratchPoints.size());
      const float sign = swap ? -1.0f : 1.0f;  // Bullet's normal points from body1 towards body0
      for (int p = 0; p < count; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        const btVector3 normal = pt.m_normalWorldOnB * sign;
        ContactPoint cp;
        cp.point = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        cp.normal = ToVec(normal);
        cp.separation = pt.getDistance();
        cp.impulse = pt.getAppliedImpulse();
        scratchPoints.push_back(cp);
        t.impulse += normal * pt.getAppliedImpulse();
      }
      t.pointCount = uint32_t(count);
    }
    touches.push_back(t);
  }
  // A pair can have several manifolds; the first point breaks the tie and keeps their points in
  // reading order.
  std::sort(touches.begin(), touches.end(), [](const TouchingPair& x, const TouchingPair& y) {
    return std::tie(x.key, x.firstPoint) < std::tie(y.key, y.firstPoint);
  });

  // Merge walk against the last step's pairs: new ones enter, kept ones stay, lost ones exit.
  events.clear();
  points.clear();
  current.clear();
  size_t pi = 0;
  // Joins the points of all the pair's manifolds into one run: parts of 2 and 4 points give a
  // count of 6. An exit passes false because parts then belongs to another pair.
  auto emit = [&](const TouchingPair& t, ContactPhase phase, bool withParts) {
    ContactEvent e;
    e.phase = phase;
    e.trigger = t.key.kind == 0;
    e.colliderA = ColliderId{t.key.a, t.key.ga};
    e.colliderB = ColliderId{t.key.b, t.key.gb};
    e.bodyA = t.bodyA;
    e.bodyB = t.bodyB;
    e.firstPoint = uint32_t(points.size());
    btVector3 impulse(0, 0, 0);
    if (withParts)
      for (const TouchingPair* part : parts) {
        points.insert(points.end(), scratchPoints.begin() + part->firstPoint,
                      scratchPoints.begin() + part->firstPoint + part->pointCount);
        impulse += part->impulse;
      }
    e.pointCount = uint32_t(points.size()) - e.firstPoint;
    e.impulse = ToVec(impulse);
    e.relativeVelocity = ToVec(t.relativeVelocity);
    events.push_back(e);
  };
  // Both lists are sorted by key, so one pass is enough. With pairs 1 and 3 before and 2 and 3
  // now, pair 1 exits, 2 enters and 3 stays.
  for (size_t ti = 0; ti < touches.size();) {
    parts.clear();
    const TouchingPair& t = touches[ti];
    size_t end = ti;
    while (end < touches.size() && touches[end].key == t.key) parts.push_back(&touches[end++]);
    while (pi < previous.size() && previous[pi].key < t.key) emit(previous[pi++], ContactPhase::Exit, false);
    const bool stays = pi < previous.size() && previous[pi].key == t.key;
    if (stays) ++pi;
    emit(t, stays ? ContactPhase::Stay : ContactPhase::Enter, true);
    // One entry per pair is enough for the next step: an exit uses its key, bodies and velocity,
    // not its points.
    current.push_back(t);
    ti = end;
  }
  while (pi < previous.size()) emit(previous[pi++], ContactPhase::Exit, false);
  previous.swap(current);
}

// The spans view vectors that the next gathering rewrites, so callers must not hold them across a
// step.
std::span<const ContactEvent> PhysicsWorld::contactEvents() const { return impl_->events; }
std::span<const ContactPoint> PhysicsWorld::contactPoints() const { return impl_->points; }
std::span<const ContactPoint> PhysicsWorld::PointsOf(const ContactEvent& e) const {
  // The sum is made in size_t so that it does not wrap at 32 bits; a range beyond the current
  // points gives an empty span.
  if (size_t(e.firstPoint) + e.pointCount > impl_->points.size()) return {};
  return std::span<const ContactPoint>(impl_->points).subspan(e.firstPoint, e.pointCount);
}

}  // namespace engine
