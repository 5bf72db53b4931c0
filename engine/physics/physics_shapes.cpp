// Colliders and their shapes: the Bullet shape made from each description (with the sizes clamped
// and the meshes checked), the trigger object that carries a trigger collider, and the collider
// calls (enable, trigger, layer, shape, material, bounds, closest point).
#include "engine/physics/physics_world_impl.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace engine {

// Boxes, spheres and capsules with bad sizes are clamped and still made; hulls and triangle meshes
// with bad data give null, which callers treat as failure. Only the triangle mesh case writes to
// c, because its Bullet shape reads corners and indices from buffers that the record has to own.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(ColliderRec& c, const ShapeDesc& s) {
  std::unique_ptr<btCollisionShape> shape;
  switch (s.kind) {
    case ShapeKind::Box: {
      Vec3 h = s.halfExtents;
      // Finite() is asked first because every comparison with NaN is false, so a NaN extent would
      // pass the three size tests.
      if (!Finite(h) || h.x < kMinExtent || h.y < kMinExtent || h.z < kMinExtent) {
        Log::Warning("physics: box half extents ({}, {}, {}) below {} m; clamped", h.x, h.y, h.z, kMinExtent);
        // A finite box is raised axis by axis, so (2, 0, 1) becomes (2, kMinExtent, 1). One
        // non-finite component replaces the whole vector with the minimum.
        h = glm::max(Finite(h) ? h : Vec3(kMinExtent), Vec3(kMinExtent));
      }
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      // Bullet takes the box margin out of the half extents, so it has to stay well below the
      // thinnest one. With half extents (1, 1, 0.05) the margin is at most 0.01.
      box->setMargin(std::min(kBoxMargin, 0.2f * std::min({h.x, h.y, h.z})));
      shape = std::move(box);
      break;
    }
    case ShapeKind::Sphere: {
      float r = s.radius;
      // Written as a negated >= so that NaN is caught as well; isfinite() then catches positive
      // infinity.
      if (!(r >= kMinExtent) || !std::isfinite(r)) {
        Log::Warning("physics: sphere radius {} below {} m; clamped", r, kMinExtent);
        r = kMinExtent;
      }
      shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ShapeKind::Capsule: {
      float r = s.radius;
      if (!(r >= kMinExtent) || !std::isfinite(r)) {
        Log::Warning("physics: capsule radius {} below {} m; clamped", r, kMinExtent);
        r = kMinExtent;
      }
      // Bullet wants the length of the straight part without the two caps. Height 2 with radius
      // 0.5 gives 1; height 0.8 with radius 0.5 gives 0, which is a sphere. The clamped radius is
      // used here, not the one in the description.
      const float cylinder = std::isfinite(s.height) ? std::max(0.0f, s.height - 2.0f * r) : 0.0f;
      // Axis 0 is X and 2 is Z; any other value falls through to the upright Y capsule.
      if (s.axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (s.axis == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else
        shape = std::make_unique<btCapsuleShape>(r, cylinder);
      break;
    }
    case ShapeKind::ConvexMesh: {
      shape = MakeHull(s.vertices);
      if (!shape) return nullptr;
      break;
    }
    case ShapeKind::TriangleMesh: {
      if (s.vertices.size() < 3 || s.indices.size() < 3 || s.indices.size() % 3 != 0) {
        Log::Error("physics: triangle mesh needs at least one triangle ({} corners, {} indices)",
                   s.vertices.size(), s.indices.size());
        return nullptr;
      }
      // Checked before anything is handed over, since Bullet reads corners through these indices
      // without a range check of its own.
      for (uint32_t i : s.indices)
        if (i >= s.vertices.size()) {
          Log::Error("physics: triangle mesh index {} out of range ({} corners)", i, s.vertices.size());
          return nullptr;
        }
      // From here on the record's buffers are overwritten, so a failure below leaves them half
      // filled. SetColliderShape() passes a temporary record for that reason.
      c.meshVertices.clear();
      c.meshIndices.assign(s.indices.begin(), s.indices.end());
      for (const Vec3& v : s.vertices) {
        if (!Finite(v)) {
          Log::Error("physics: triangle mesh has a non-finite corner");
          return nullptr;
        }
        c.meshVertices.insert(c.meshVertices.end(), {v.x, v.y, v.z});
      }
      // Bullet keeps these pointers and copies nothing: both vectors must outlive the shape and
      // must not grow afterwards. Six indices over four corners are passed as 2 triangles and 4
      // vertices, each three tightly packed values.
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          int(c.meshIndices.size() / 3), c.meshIndices.data(), int(3 * sizeof(int)), int(s.vertices.size()),
          c.meshVertices.data(), int(3 * sizeof(btScalar)));
      // The shape builds its bounding tree here and keeps a pointer to meshArray, so the array has
      // to be destroyed after it.
      shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      break;
    }
  }
  return shape;
}

// Shared by convex mesh colliders and by SolidShape(). Fewer than four points cannot enclose a
// volume, so they are refused with null, as is a non-finite point.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeHull(const std::vector<Vec3>& vertices) {
  if (vertices.size() < 4) {
    Log::Error("physics: convex mesh needs at least 4 points, got {}", vertices.size());
    return nullptr;
  }
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vec3& v : vertices) {
    if (!Finite(v)) {
      Log::Error("physics: convex mesh has a non-finite point");
      return nullptr;
    }
    // Passing false puts off the bounding box update; recalcLocalAabb() does it once after the
    // loop instead of once per point.
    hull->addPoint(ToBt(v), false);
  }
  hull->recalcLocalAabb();
  btVector3 lo, hi;
  hull->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 size = hi - lo;
  if (size.x() < kMinExtent || size.y() < kMinExtent || size.z() < kMinExtent) {
    Log::Error("physics: convex mesh is flat ({} x {} x {} m)", size.x(), size.y(), size.z());
    return nullptr;
  }
  hull->setMargin(kConvexMargin);
  return hull;
}

// Picks the shape a collider adds to its body. Bullet's tree-based triangle mesh is meant for
// bodies that do not move dynamically, so a dynamic body gets a convex hull instead. The kind of
// body is tested on each call, so one that turns kinematic gets its triangles back while the hull
// stays cached.
btCollisionShape* PhysicsWorld::Impl::SolidShape(ColliderRec& c, const BodyRec& b) {
  if (c.desc.shape.kind != ShapeKind::TriangleMesh || !IsDynamic(b)) return c.shape.get();
  if (!c.dynamicHull) {
    Log::Warning("physics: a triangle mesh collider on a dynamic body acts as its convex hull");
    c.dynamicHull = MakeHull(c.desc.shape.vertices);
    if (!c.dynamicHull) return c.shape.get();
    // The hull carries the same tags as the triangle shape, so a contact on either leads to the
    // same collider.
    TagShape(*c.dynamicHull, c);
  }
  return c.dynamicHull.get();
}

// Takes the collider index from the trigger object, which must therefore exist already. The
// pointer to the surface stays good because records are held by pointer and do not move when the
// list grows.
void PhysicsWorld::Impl::TagShape(btCollisionShape& s, ColliderRec& c) {
  s.setUserIndex(kShapeCollider);
  s.setUserIndex2(c.triggerObject->getUserIndex3());
  s.setUserPointer(&c.surface);
}

// Gives an empty id for an unknown body, a non-finite pose or an unusable shape. A layer out of
// range is only replaced by 0.
ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDesc& descIn) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(bodyId, "AddCollider");
  if (!b) return {};
  ColliderDesc desc = descIn;
  if (!Finite(desc.localPose)) {
    Log::Error("physics: collider pose is not finite; collider not added");
    return {};
  }
  if (desc.layer < 0 || desc.layer > 31) {
    Log::Warning("physics: collider layer {} outside 0..31; using 0", desc.layer);
    desc.layer = 0;
  }
  desc.localPose.rotation = ToQuat(ToBt(desc.localPose.rotation));
  const uint32_t index = TakeSlot(w.colliders, w.freeColliders);
  ColliderRec& c = *w.colliders[index];
  c.shape = w.MakeShape(c, desc.shape);
  if (!c.shape) {
    // The slot was taken before the shape was known to work, so it goes back to the free list.
    c.alive = false;
    w.freeColliders.push_back(index);
    return {};
  }
  c.alive = true;
  c.body = bodyId.index;
  c.desc = desc;
  c.surface = ToSurface(desc.material);
  // Tagged by hand because TagShape() reads the index from triggerObject, which is made only
  // below.
  for (btCollisionShape* s : {c.shape.get(), c.dynamicHull.get()}) {
    if (!s) continue;
    s->setUserIndex(kShapeCollider);
    s->setUserIndex2(int(index));
    s->setUserPointer(&c.surface);
  }
  // Made for each collider, trigger or not, so that SetColliderTrigger() only has to flip a flag.
  // It is not put into the world here.
  c.triggerObject = std::make_unique<btCollisionObject>();
  c.triggerObject->setCollisionShape(c.shape.get());
  // Overlaps are reported but push nothing. Deactivation is off because Bullet skips pairs in
  // which both objects are inactive.
  c.triggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
  c.triggerObject->forceActivationState(DISABLE_DEACTIVATION);
  c.triggerObject->setUserIndex(int(bodyId.index));
  c.triggerObject->setUserIndex2(kObjectTrigger);
  c.triggerObject->setUserIndex3(int(index));
  c.triggerObject->setUserPointer(&c.surface);
  b->colliders.push_back(index);
  ++w.liveColliders;
  // The body's combined shape is brought up to date later by FlushDirty(), so several colliders
  // added in a row can share one rebuild.
  w.MarkDirty(bodyId.index);
  return ColliderId{index, c.generation};
}

void PhysicsWorld::RemoveCollider(ColliderId id) {
  Impl& w = *impl_;
  ColliderRec* c = w.Collider(id);
  if (!c) return;
  BodyRec& b = *w.bodies[c->body];
  w.QueryBoxesChanged();
  w.ForgetPairs(id.index);
  std::erase(b.colliders, id.index);
  // Rebuild now: the body's shape must not keep pointing at this collider's shape.
  w.Rebuild(c->body);
  // The Bullet world holds a plain pointer to the trigger object, so it has to be taken out before
  // it is destroyed.
  if (c->triggerInWorld) {
    w.world.removeCollisionObject(c->triggerObject.get());
    --w.triggersInWorld;
  }
  c->triggerInWorld = false;
  c->alive = false;
  // Users go before what they use: the trigger object before its shape, and the shape before the
  // vertex array it reads.
  c->triggerObject.reset();
  c->shape.reset();
  c->dynamicHull.reset();
  c->meshArray.reset();
  w.freeColliders.push_back(id.index);
  --w.liveColliders;
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->Collider(id) != nullptr; }

BodyId PhysicsWorld::BodyOf(ColliderId id) const {
  ColliderRec* c = impl_->Collider(id);
  return c ? impl_->IdOf(c->body) : BodyId{};
}

void* PhysicsWorld::ColliderUser(ColliderId id) const {
  ColliderRec* c = impl_->Collider(id);
  return c ? c->desc.user : nullptr;
}

// Points into the live record, so it must not be kept past the collider's removal. Sizes are as
// they were asked for; the clamping in MakeShape() does not show here.
const ColliderDesc* PhysicsWorld::Desc(ColliderId id) const {
  ColliderRec* c = impl_->Collider(id);
  return c ? &c->desc : nullptr;
}

// An unchanged flag returns early and spares the body a rebuild.
void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  ColliderRec* c = impl_->Collider(id);
  if (!c || c->desc.enabled == enabled) return;
  c->desc.enabled = enabled;
  impl_->MarkDirty(c->body);
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
  ColliderRec* c = impl_->Collider(id);
  if (!c || c->desc.isTrigger == isTrigger) return;
  c->desc.isTrigger = isTrigger;
  impl_->MarkDirty(c->body);
}

// A bad layer is refused and the old one stays, unlike in AddCollider(). The range matches the
// bits of a 32-bit layer mask.
void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  ColliderRec* c = impl_->Collider(id);
  if (!c) return;
  if (layer < 0 || layer > 31) {
    Log::Warning("physics: collider layer {} outside 0..31", layer);
    return;
  }
  if (c->desc.layer == layer) return;
  c->desc.layer = layer;
  impl_->MarkDirty(c->body);
}

void PhysicsWorld::SetColliderShape(ColliderId id, const ShapeDesc& shape, const Pose& localPose) {
  Impl& w = *impl_;
  ColliderRec* c = w.Collider(id);
  if (!c) return;
  if (!Finite(localPose)) {
    Log::Warning("physics: collider pose is not finite; shape unchanged");
    return;
  }
  // The new shape is built in a temporary record, so a failure leaves the old collider whole.
  ColliderRec fresh;
  std::unique_ptr<btCollisionShape> made = w.MakeShape(fresh, shape);
  if (!made) return;
  // Detach the old shape from the body before it goes.
  BodyRec& b = *w.bodies[c->body];
  w.RemoveFromWorld(b);
  // The body and its compound hold plain pointers to the old shape; both let go before it is
  // destroyed below.
  b.rb->setCollisionShape(b.empty.get());
  b.compound.reset();
  c->shape = std::move(made);
  // MakeShape() makes no hull, so this drops the old one and SolidShape() builds another from the
  // new points when needed.
  c->dynamicHull = std::move(fresh.dynamicHull);
  c->meshArray = std::move(fresh.meshArray);
  c->meshIndices = std::move(fresh.meshIndices);
  c->meshVertices = std::move(fresh.meshVertices);
  // The vertex array points into the moved buffers, which keep their storage.
  for (btCollisionShape* s : {c->shape.get(), c->dynamicHull.get()}) {
    if (!s) continue;
    s->setUserIndex(kShapeCollider);
    s->setUserIndex2(int(id.index));
    s->setUserPointer(&c->surface);
  }
  // Until this line the trigger object still points at the shape just destroyed.
  c->triggerObject->setCollisionShape(c->shape.get());
  c->desc.shape = shape;
  c->desc.localPose = Pose{localPose.position, ToQuat(ToBt(localPose.rotation))};
  w.MarkDirty(c->body);
  // Flushed at once because the body has been left with its empty shape and out of the world.
  w.FlushDirty();
}

// Needs no rebuild: the shapes point at c->surface, which is changed in place. The body's own
// surface follows its first solid collider, so with solids {3, 7} a change to 7 copies 3's surface
// again and then refreshes the mixed values.
void PhysicsWorld::SetColliderMaterial(ColliderId id, const PhysicsMaterialDesc& material) {
  ColliderRec* c = impl_->Collider(id);
  if (!c) return;
  c->desc.material = material;
  c->surface = ToSurface(material);
  BodyRec& b = *impl_->bodies[c->body];
  if (!b.solids.empty()) {
    b.surface = impl_->colliders[b.solids[0]]->surface;
    impl_->RefreshMixedMaterials(b);
  }
}

// Pending changes are flushed first so the box matches the latest setters. A disabled collider or
// body has no bounds.
std::optional<std::pair<Vec3, Vec3>> PhysicsWorld::ColliderBounds(ColliderId id) const {
  impl_->FlushDirty();
  ColliderRec* c = impl_->Collider(id);
  if (!c || !c->desc.enabled || !impl_->bodies[c->body]->enabled) return std::nullopt;
  btVector3 lo, hi;
  c->shape->getAabb(impl_->ColliderWorld(*c), lo, hi);
  return std::make_pair(ToVec(lo), ToVec(hi));
}

Vec3 PhysicsWorld::ClosestPoint(ColliderId id, const Vec3& point) const {
  impl_->FlushDirty();
  ColliderRec* c = impl_->Collider(id);
  if (!c) return point;
  const btTransform world = impl_->ColliderWorld(*c);
  // The pair detector below needs convex shapes, so a triangle mesh is answered from its bounding
  // box. For a box from (0, 0, 0) to (2, 2, 2), the point (5, 1, 1) gives (2, 1, 1), which need
  // not lie on a triangle.
  if (!c->shape->isConvex()) {
    btVector3 lo, hi;
    c->shape->getAabb(world, lo, hi);
    return glm::clamp(point, ToVec(lo), ToVec(hi));
  }
  // A sphere of radius zero stands for the point, which turns the question into a distance between
  // two convex shapes.
  btSphereShape probe(0);
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&probe, static_cast<const btConvexShape*>(c->shape.get()), &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(point));
  input.m_transformB = world;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  // A point inside or touching the shape is its own closest point.
  if (!out.m_hasResult || out.m_distance <= 0) return point;
  // Bullet reports the point on the second shape of the pair, which here is the collider.
  return ToVec(out.m_pointInWorld);
}

}  // namespace engine
