// Queries: rays (nearest and all hits), box casts and sphere overlaps. Hits map Bullet's objects
// and compound children back to our colliders; a collider at a ray's origin is not reported, and
// every collider is reported once.
//
// A query only reads. Bullet's own queries walk its broadphase tree, whose boxes lag a step
// behind the bodies; bringing them up to date for a query (updateAabbs) also rebuilds parts of the
// tree and adds pairs, so the next step would find its pairs in another order and solve its
// contacts in another order. Instead every object of the world is tested in the world's order
// against its box as it is now, then narrowly by Bullet's single-object tests. The levels hold a
// few hundred objects, so the walk costs less than the tree's upkeep would.
#include "engine/physics/physics_world_impl.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine {

namespace {
// Boxes are widened by this much before the broad test, so a hit on a surface is never culled.
constexpr float kCandidateSlack = 0.01f;
}  // namespace

// Walks the world's objects in their array order and visits those that pass, from the cheapest
// test to the dearest: box against box, then mask and trigger choice, then the ray against the
// box. rayFrom and rayTo are given together or both null; with null the ray test is skipped. The
// visitor must not add or remove objects, since the loop indexes the world's own array.
template <class Visit>
void PhysicsWorld::Impl::ForEachCandidate(const btVector3& lo, const btVector3& hi, uint32_t mask, bool triggers,
                                          const btVector3* rayFrom, const btVector3* rayTo, Visit&& visit) {
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  // The cached boxes are matched to the objects by index alone. A changed count forces a rebuild,
  // but code that moves an object or swaps one for another has to set queryBoxesStale.
  if (queryBoxesStale || queryBoxes.size() != size_t(objects.size())) {
    // Until something moves, every query reads the same boxes: work them out once.
    const btVector3 slack(kCandidateSlack, kCandidateSlack, kCandidateSlack);
    queryBoxes.resize(size_t(objects.size()));
    for (int i = 0; i < objects.size(); ++i) {
      auto& [min, max] = queryBoxes[size_t(i)];
      objects[i]->getCollisionShape()->getAabb(objects[i]->getWorldTransform(), min, max);
      min -= slack;
      max += slack;
    }
    queryBoxesStale = false;
  }
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    const auto& [min, max] = queryBoxes[size_t(i)];
    if (!TestAabbAgainstAabb2(min, max, lo, hi)) continue;
    if (!ObjectMayHit(o, mask, triggers)) continue;
    if (rayFrom) {
      // btRayAabb reads param as the farthest fraction to accept and overwrites it, so it starts
      // at 1, the end of the ray, for each object. The point test also keeps a box that holds the
      // ray's start.
      btScalar param = 1;
      btVector3 normal;
      if (!btRayAabb(*rayFrom, *rayTo, min, max, param, normal) && !TestPointAgainstAabb2(min, max, *rayFrom)) continue;
    }
    visit(o);
  }
}

// Tests a probe that is not part of the world against each candidate, and the contacts go to the
// callback. The probe's shape and transform must be set before the call.
void PhysicsWorld::Impl::ContactTest(btCollisionObject& probe, uint32_t mask, bool triggers,
                                     btCollisionWorld::ContactResultCallback& out) {
  btVector3 lo, hi;
  probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo, hi);
  ForEachCandidate(lo, hi, mask, triggers, nullptr, nullptr,
                   [&](btCollisionObject* o) { world.contactPairTest(&probe, o, out); });
}

// Maps a compound child to its collider, relying on b.solids having the order of the compound's
// children. With solids {4, 9}, child 1 gives collider 9; child -1 gives the first mesh among them
// or, without a mesh, collider 4. A single solid is returned whatever the child index says, and a
// body without solids gives null.
ColliderRec* PhysicsWorld::Impl::SolidCollider(const BodyRec& b, int child) const {
  if (b.solids.empty()) return nullptr;
  if (b.solids.size() == 1) return colliders[b.solids[0]].get();
  if (child >= 0 && child < int(b.solids.size())) return colliders[b.solids[size_t(child)]].get();
  // A triangle of a mesh child hides the child index: take the first mesh child.
  for (uint32_t ci : b.solids)
    if (colliders[ci]->desc.shape.kind == ShapeKind::TriangleMesh) return colliders[ci].get();
  return colliders[b.solids[0]].get();
}

// The second user index tells the kind of object, which decides where the slot is kept: the third
// user index holds a trigger's collider, the first a body. Objects of other kinds give null, and
// the callers ignore them.
ColliderRec* PhysicsWorld::Impl::ColliderOfObject(const btCollisionObject* o, int child) const {
  const int kind = o->getUserIndex2();
  if (kind == kObjectTrigger) return colliders[size_t(o->getUserIndex3())].get();
  if (kind == kObjectBody) return SolidCollider(*bodies[size_t(o->getUserIndex())], child);
  return nullptr;
}

// Climbs from the shape that was hit through its parent wrappers to the nearest shape tagged as a
// collider, so a part nested inside a collider's shape still leads to it. Without a tag the object
// itself decides, with no child index to go by.
ColliderRec* PhysicsWorld::Impl::ColliderOfWrap(const btCollisionObjectWrapper* w) const {
  for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent) {
    const btCollisionShape* s = p->getCollisionShape();
    if (s->getUserIndex() == kShapeCollider) return colliders[size_t(s->getUserIndex2())].get();
  }
  return ColliderOfObject(w->getCollisionObject(), -1);
}

// The coarse filter for whole objects. A body passes when it shares a single layer bit with the
// mask, though others of its colliders may lie on layers outside it, so the collectors still ask
// ColliderMatches about the collider that was hit.
bool PhysicsWorld::Impl::ObjectMayHit(const btCollisionObject* o, uint32_t mask, bool triggers) const {
  const int kind = o->getUserIndex2();
  if (kind == kObjectTrigger) {
    if (!triggers) return false;
    const ColliderRec& c = *colliders[size_t(o->getUserIndex3())];
    // Clamping keeps the shift within 32 bits; a layer of 40 would count as 31.
    return (mask >> std::clamp(c.desc.layer, 0, 31)) & 1u;
  }
  if (kind == kObjectBody) return (bodies[size_t(o->getUserIndex())]->queryLayers & mask) != 0;
  return false;
}

bool PhysicsWorld::Impl::ColliderMatches(const ColliderRec& c, uint32_t mask, bool triggers) const {
  if (c.desc.isTrigger && !triggers) return false;
  return (mask >> std::clamp(c.desc.layer, 0, 31)) & 1u;
}

// Expects a normal in world space. A zero normal is passed on as it is, since normalising it would
// divide by zero.
QueryHit PhysicsWorld::Impl::MakeHit(const ColliderRec& c, const btVector3& point, const btVector3& normal,
                                     float distance) const {
  QueryHit hit;
  hit.point = ToVec(point);
  hit.normal = ToVec(normal.length2() > 0 ? normal.normalized() : normal);
  hit.distance = distance;
  hit.collider = ColliderId{IndexOf(c), c.generation};
  hit.body = IdOf(c.body);
  return hit;
}

// Collects ray hits, one per collider, honouring the mask, the trigger choice and the rule
// that a collider at the origin is not reported (Bullet's convex ray tests never report a
// shape containing the origin; hits at distance ~0 are the ones touching it).
struct PhysicsWorld::Impl::RayCollector : btCollisionWorld::RayResultCallback {
  const Impl& w;
  uint32_t mask;
  bool triggers;
  bool all;
  // Both ends are in world space, and length is the distance between them, which turns Bullet's
  // hit fractions into metres.
  btVector3 from, to;
  float length;
  std::vector<QueryHit> hits;
  std::vector<uint32_t> skipped;  // colliders found to contain the origin

  RayCollector(const Impl& world, uint32_t m, bool t, bool a, const btVector3& f, const btVector3& e, float len)
      : w(world), mask(m), triggers(t), all(a), from(f), to(e), length(len) {
    // With no flags set, Bullet does not filter out the back faces of triangles.
    m_flags = 0;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return w.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  // The returned fraction tells Bullet how far along the ray hits are still wanted. When all hits
  // are asked for it stays at 1, so nothing is cut off; for the nearest hit it shrinks with each
  // closer one.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ColliderRec* c = w.ColliderOfObject(r.m_collisionObject, ChildOf(r.m_localShapeInfo));
    if (!c || !w.ColliderMatches(*c, mask, triggers)) return m_closestHitFraction;
    const uint32_t index = w.IndexOf(*c);
    if (std::find(skipped.begin(), skipped.end(), index) != skipped.end()) return m_closestHitFraction;
    // A fraction of 0.25 on a ray of 40 m is a hit at 10 m.
    const float distance = r.m_hitFraction * length;
    // A hit this close means the collider touches the origin. Its index is remembered so that its
    // other surfaces, such as the far side of a mesh, are not reported later, and a hit already
    // stored for it is dropped.
    if (distance <= kRayStartTolerance) {
      skipped.push_back(index);
      std::erase_if(hits, [&](const QueryHit& h) { return h.collider.index == index; });
      return m_closestHitFraction;
    }
    // A local normal is turned by the object's rotation only; its position must not affect a
    // direction.
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    const btVector3 point = from.lerp(to, r.m_hitFraction);
    QueryHit hit = w.MakeHit(*c, point, normal, distance);
    if (all) {
      // One collider can be hit several times, for instance through several triangles of a mesh.
      // Hits at 5 m and then 3 m leave the one at 3 m.
      auto it = std::find_if(hits.begin(), hits.end(), [&](const QueryHit& h) { return h.collider == hit.collider; });
      if (it == hits.end())
        hits.push_back(hit);
      else if (hit.distance < it->distance)
        *it = hit;
      return m_closestHitFraction;
    }
    // The comparison is strict, so of two hits at the same distance the first one found stays.
    if (hits.empty() || hit.distance < hits[0].distance) {
      hits.assign(1, hit);
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
    }
    return m_closestHitFraction;
  }
};

// Checks and normalises the input of rays and box casts; dir is set only once the input has passed
// the checks. An infinite maxDistance is allowed and cut to kMaxQueryDistance, while NaN is
// refused. A negative distance fails without a warning. Zero passes, because a box cast of no
// length still reports what the box overlaps.
bool PhysicsWorld::Impl::ValidRay(const Vec3& origin, const Vec3& direction, float& maxDistance,
                                  btVector3& dir) const {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
    Log::Warning("physics: query with a non-finite origin, direction or distance");
    return false;
  }
  const float len = glm::length(direction);
  // Written as a negation so that a NaN length fails as well.
  if (!(len > 1e-12f)) {
    Log::Warning("physics: query with a zero direction");
    return false;
  }
  dir = ToBt(direction / len);
  maxDistance = std::min(maxDistance, kMaxQueryDistance);
  return maxDistance >= 0.0f;
}

// Shared by Raycast and RaycastAll. Hits come in the order the objects were walked, not by
// distance, so a caller that needs them sorted must do it.
std::vector<QueryHit> PhysicsWorld::Impl::Ray(const Vec3& origin, const Vec3& direction, float maxDistance,
                                              uint32_t mask, QueryTriggers triggers, bool all) {
  btVector3 dir;
  if (!ValidRay(origin, direction, maxDistance, dir) || maxDistance <= 0.0f) return {};
  // Has to come before the walk, which reads the objects' poses and boxes.
  FlushForQuery();
  const btVector3 from = ToBt(origin);
  const btVector3 to = from + dir * maxDistance;
  const bool withTriggers = triggers == QueryTriggers::Collide;
  RayCollector collector(*this, mask, withTriggers, all, from, to, maxDistance);
  const btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
  // The box around the segment, for the broad test: a ray from (0, 0, 0) to (5, -2, 0) gives lo
  // (0, -2, 0) and hi (5, 0, 0).
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  ForEachCandidate(lo, hi, mask, withTriggers, &from, &to, [&](btCollisionObject* o) {
    btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(), o->getWorldTransform(), collector);
  });
  // A member of a local object is not moved implicitly on return, so without std::move the vector
  // would be copied.
  return std::move(collector.hits);
}

// Colliders overlapping a probe shape at a pose (distance <= 0), each once.
struct PhysicsWorld::Impl::OverlapCollector : btCollisionWorld::ContactResultCallback {
  const Impl& w;
  const btCollisionObject* probe;
  uint32_t mask;
  bool triggers;
  std::vector<std::pair<uint32_t, btVector3>> found;  // collider index, a point of the overlap

  OverlapCollector(const Impl& world, const btCollisionObject* p, uint32_t m, bool t)
      : w(world), probe(p), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return w.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Bullet also reports near points that are still apart; a positive distance is a gap, not an
    // overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may hand over the pair in either order, so the probe is looked up by address and the
    // other side supplies both the collider and the point.
    const bool probeIsFirst = w0->getCollisionObject() == probe;
    const ColliderRec* c = w.ColliderOfWrap(probeIsFirst ? w1 : w0);
    if (!c || !w.ColliderMatches(*c, mask, triggers)) return 0;
    const uint32_t index = w.IndexOf(*c);
    // Later contacts of a collider add nothing, so the point kept is that of its first contact.
    for (auto& f : found)
      if (f.first == index) return 0;
    found.emplace_back(index, probeIsFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA());
    return 0;
  }
};

// Collects the nearest hit of each collider along a box sweep. Unlike RayCollector it keeps hits
// at distance 0, which BoxCastAll sorts out against its overlaps, and it never lowers the closest
// fraction, so a near collider does not hide those behind it.
struct PhysicsWorld::Impl::SweepCollector : btCollisionWorld::ConvexResultCallback {
  const Impl& w;
  uint32_t mask;
  bool triggers;
  float length;
  std::vector<QueryHit> hits;

  SweepCollector(const Impl& world, uint32_t m, bool t, float len) : w(world), mask(m), triggers(t), length(len) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return w.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const ColliderRec* c = w.ColliderOfObject(r.m_hitCollisionObject, ChildOf(r.m_localShapeInfo));
    if (!c || !w.ColliderMatches(*c, mask, triggers)) return m_closestHitFraction;
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Despite its name, m_hitPointLocal is in world space for a convex sweep, so only the normal
    // may need turning.
    QueryHit hit = w.MakeHit(*c, r.m_hitPointLocal, normal, r.m_hitFraction * length);
    auto it = std::find_if(hits.begin(), hits.end(), [&](const QueryHit& h) { return h.collider == hit.collider; });
    if (it == hits.end())
      hits.push_back(hit);
    else if (hit.distance < it->distance)
      *it = hit;
    return m_closestHitFraction;
  }
};

std::optional<QueryHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) const {
  // Asking for the nearest hit keeps at most one entry in the list, so the first is the answer.
  std::vector<QueryHit> hits = impl_->Ray(origin, direction, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return std::nullopt;
  return hits[0];
}

std::vector<QueryHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) const {
  return impl_->Ray(origin, direction, maxDistance, layerMask, triggers, true);
}

// Works in two passes: colliders the box overlaps at its start come first, with distance 0 and a
// normal against the direction, then those met along the way. Within the second group hits follow
// the walk, not the distance.
std::vector<QueryHit> PhysicsWorld::BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                                 const Vec3& direction, float maxDistance, uint32_t layerMask,
                                                 QueryTriggers triggers) const {
  Impl& w = *impl_;
  btVector3 dir;
  if (!w.ValidRay(center, direction, maxDistance, dir)) return {};
  if (!Finite(orientation)) {
    Log::Warning("physics: box cast orientation is not finite");
    return {};
  }
  if (!Finite(halfExtents) || halfExtents.x < kMinExtent || halfExtents.y < kMinExtent || halfExtents.z < kMinExtent) {
    Log::Warning("physics: box cast half extents ({}, {}, {}) must be at least {} m", halfExtents.x, halfExtents.y,
                 halfExtents.z, kMinExtent);
    return {};
  }
  w.FlushForQuery();
  const bool withTriggers = triggers == QueryTriggers::Collide;
  btBoxShape box(ToBt(halfExtents));
  // Keeps the collision margin to a fifth of the smallest half extent, so that it does not swallow
  // a thin box: half extents of (1, 1, 0.05) allow at most 0.2 * 0.05 = 0.01.
  box.setMargin(std::min(kBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  const btTransform start(ToBt(orientation), ToBt(center));

  // The probe and its shape live on the stack and are never added to the world, so nothing has to
  // be removed afterwards.
  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(start);
  Impl::OverlapCollector overlaps(w, &probe, layerMask, withTriggers);
  w.ContactTest(probe, layerMask, withTriggers, overlaps);

  std::vector<QueryHit> hits;
  for (auto& [index, point] : overlaps.found) {
    const ColliderRec& c = *w.colliders[index];
    hits.push_back(w.MakeHit(c, point, -dir, 0.0f));
  }
  if (maxDistance > 0.0f) {
    btTransform end = start;
    end.setOrigin(start.getOrigin() + dir * maxDistance);
    Impl::SweepCollector sweep(w, layerMask, withTriggers, maxDistance);
    btVector3 lo, hi, endLo, endHi;
    // The box keeps its orientation while it moves, so the box around its start and end bounds
    // covers the whole sweep.
    box.getAabb(start, lo, hi);
    box.getAabb(end, endLo, endHi);
    lo.setMin(endLo);
    hi.setMax(endHi);
    w.ForEachCandidate(lo, hi, layerMask, withTriggers, nullptr, nullptr, [&](btCollisionObject* o) {
      btCollisionWorld::objectQuerySingle(&box, start, end, o, o->getCollisionShape(), o->getWorldTransform(), sweep, 0.0f);
    });
    for (const QueryHit& h : sweep.hits) {
      // A collider touched at the start keeps its distance 0 entry, so the sweep does not report
      // it a second time.
      const bool atStart = std::any_of(hits.begin(), hits.end(), [&](const QueryHit& s) { return s.collider == h.collider; });
      if (!atStart) hits.push_back(h);
    }
  }
  return hits;
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) const {
  Impl& w = *impl_;
  // The negated comparison catches a NaN radius as well as a negative one; infinity passes it and
  // needs the check of its own.
  if (!Finite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) {
    Log::Warning("physics: sphere overlap needs a finite centre and a radius >= 0 (radius {})", radius);
    return {};
  }
  w.FlushForQuery();
  // A radius of 0 is allowed and asks what lies at a point; the sphere still gets a tiny size for
  // Bullet to work with.
  btSphereShape sphere(std::max(radius, 1e-6f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  const bool withTriggers = triggers == QueryTriggers::Collide;
  Impl::OverlapCollector overlaps(w, &probe, layerMask, withTriggers);
  w.ContactTest(probe, layerMask, withTriggers, overlaps);
  std::vector<ColliderId> out;
  out.reserve(overlaps.found.size());
  for (auto& f : overlaps.found) out.push_back(w.ColliderIdOf(f.first));
  // Sorting by id makes the result independent of the order of the objects in the world.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
