// Bodies: creation and removal, kind, layer, mass, drag, gravity, interpolation, continuous
// collision, frozen axes, centre of mass, poses, velocities, forces and sleep; and the rebuild that
// re-forms a body's Bullet shape, mass properties and world membership from its colliders.
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/shape_volume.h"

namespace engine {

// Gives the weight of one collider when Rebuild spreads a body's mass over several. Rebuild
// divides by the sum, so the ratios between colliders matter and not the absolute size.
float bt::ShapeVolume(const ShapeDesc& s, const btCollisionShape& shape) {
  constexpr float kPi = 3.14159265f;
  switch (s.kind) {
    case ShapeKind::Box: return 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ShapeKind::Sphere: return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case ShapeKind::Capsule: {
      // The height counts both round caps. Height 2 with radius 0.5 leaves a cylinder of 1; a
      // height below the diameter clamps to 0 and the capsule weighs as a plain sphere.
      const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
      return kPi * s.radius * s.radius * cylinder + 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    }
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh: {
      // A mesh is estimated as half of its bounding box, so one that fills 2 x 1 x 1 counts as 1.
      // The tiny floor keeps a flat mesh from giving a zero weight, which would make the division
      // in Rebuild fail when it is the sole contributor.
      btVector3 lo, hi;
      shape.getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 d = hi - lo;
      return std::max(1e-9f, d.x() * d.y() * d.z() * 0.5f);
    }
  }
  return 1.0f;
}

// Takes the body, its triggers and its joints out of the simulation but keeps their records, so
// AddToWorld can put them back. The flags guard each removal, which lets Rebuild and DestroyBody
// call this on a body that is already out.
void PhysicsWorld::Impl::RemoveFromWorld(BodyRec& b) {
  QueryBoxesChanged();
  for (uint32_t j : b.joints) DetachJoint(*joints[j]);
  if (b.inWorld) {
    world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  // Goes by each collider's own flag and not by b.triggers, so a trigger object that is still in
  // the world is found even if its collider has since been disabled or turned solid.
  for (uint32_t ci : b.colliders) {
    ColliderRec& c = *colliders[ci];
    if (c.triggerInWorld) {
      world.removeCollisionObject(c.triggerObject.get());
      c.triggerInWorld = false;
      --triggersInWorld;
    }
  }
}

// Enters the body, then its triggers, then its joints. A disabled body stays out, though Rebuild
// has already formed its shape, so enabling it later needs no new shape.
void PhysicsWorld::Impl::AddToWorld(uint32_t index) {
  QueryBoxesChanged();
  BodyRec& b = *bodies[index];
  if (!b.enabled) return;
  world.addRigidBody(b.rb.get(), GroupOf(b), MaskOfLayer(b.desc.layer));
  b.inWorld = true;
  const btTransform objectT = ObjectTransform(b);
  for (uint32_t ci : b.triggers) {
    ColliderRec& c = *colliders[ci];
    // A trigger is a collision object of its own that does not follow the body, so it is placed
    // from the object's pose here and again in SyncTriggers.
    c.triggerObject->setWorldTransform(objectT * ToBt(c.desc.localPose));
    const int layer = std::clamp(c.desc.layer, 0, 31);
    // A trigger filters by its collider's layer, while the solids share the body's layer. The
    // group is one bit per layer: layer 3 gives 8. The shift is unsigned so that layer 31 does not
    // overflow.
    world.addCollisionObject(c.triggerObject.get(), int(1u << layer), MaskOfLayer(layer));
    c.triggerInWorld = true;
    ++triggersInWorld;
  }
  for (uint32_t j : b.joints) AttachJoint(*joints[j]);
}

// Re-forms the body from its current description and colliders: sort the colliders into solids and
// triggers, choose shape, centre of mass and inertia, then reapply kind, pose, material and
// continuous collision before entering the world again.
void PhysicsWorld::Impl::Rebuild(uint32_t index) {
  QueryBoxesChanged();
  BodyRec& b = *bodies[index];
  b.dirty = false;
  // Bullet holds the pose of the centre of mass, which is the object's pose times b.com. The
  // object's pose must be read before b.com changes below, or the object would jump by the
  // difference.
  const btTransform objectT = ObjectTransform(b);
  RemoveFromWorld(b);

  b.solids.clear();
  b.triggers.clear();
  b.queryLayers = 0;
  for (uint32_t ci : b.colliders) {
    ColliderRec& c = *colliders[ci];
    // Triggers and disabled colliders keep -1. A solid gets its position in b.solids, and the
    // compound below adds children in that same order, so a child index in a contact leads back to
    // the collider.
    c.childIndex = -1;
    if (!c.desc.enabled) continue;
    if (c.desc.isTrigger)
      b.triggers.push_back(ci);
    else {
      c.childIndex = int(b.solids.size());
      b.solids.push_back(ci);
      // Collects one bit for each layer used by the solids: layers 0 and 3 give 9.
      b.queryLayers |= 1u << std::clamp(c.desc.layer, 0, 31);
    }
  }

  btCollisionShape* shape = nullptr;
  const bool moving = b.desc.kind != BodyKind::Static;
  b.compound.reset();
  // Without solids the body keeps the placeholder shape and can still move. The inertia is that of
  // a 1 kg cube with 1 m sides, (1 + 1) / 12 = 1/6 per axis; zero would make Bullet treat the
  // rotation as locked.
  if (b.solids.empty()) {
    shape = b.empty.get();
    b.com = btTransform::getIdentity();
    if (b.desc.centerOfMass) b.com.setOrigin(ToBt(*b.desc.centerOfMass));
    b.unitInertia = btVector3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
  } else if (b.solids.size() == 1 && !(moving && b.desc.centerOfMass)) {
    // A single solid needs no compound: its shape is used directly and b.com takes over the
    // collider's local pose, rotation included. A chosen centre of mass on a moving body rules
    // this out, because the shape must then sit away from the body's origin.
    ColliderRec& c = *colliders[b.solids[0]];
    shape = SolidShape(c, b);
    b.com = ToBt(c.desc.localPose);
    // Bullet's concave mesh shapes do not compute an inertia, so they take the unit cube's.
    if (shape->isConvex())
      shape->calculateLocalInertia(1.0f, b.unitInertia);
    else
      b.unitInertia = btVector3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
  } else {
    // Temporary compound with the children in object space, used to find the mass properties. The
    // one the body keeps is built further down, around the centre of mass that this one yields.
    btCompoundShape placed(false, int(b.solids.size()));
    std::vector<btScalar> masses;
    float volume = 0;
    for (uint32_t ci : b.solids) {
      ColliderRec& c = *colliders[ci];
      btCollisionShape* child = SolidShape(c, b);
      placed.addChildShape(ToBt(c.desc.localPose), child);
      masses.push_back(bt::ShapeVolume(c.desc.shape, *child));
      volume += masses.back();
    }
    // Turns volumes into shares of 1 kg: 1 and 3 become 0.25 and 0.75. The inertia is then per
    // kilogram, and ApplyKind and SetMass scale it by the real mass.
    for (btScalar& m : masses) m /= volume;
    b.com = btTransform::getIdentity();
    btVector3 inertia(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f);
    // A static body skips this and keeps an identity b.com, even if a centre of mass was chosen.
    if (moving) {
      btTransform principal;
      placed.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
      b.com = principal;
      if (b.desc.centerOfMass) {
        // Parallel-axis shift of the diagonal to the chosen point (principal axes kept).
        const btVector3 d = principal.getBasis().transpose() * (ToBt(*b.desc.centerOfMass) - principal.getOrigin());
        // The distance d is in the principal axes and the mass is 1, so no mass factor appears.
        // With d = (2, 0, 0), d2 is 4 and the shift adds (0, 4, 4): turning about x is unchanged.
        const btScalar d2 = d.length2();
        inertia += btVector3(d2 - d.x() * d.x(), d2 - d.y() * d.y(), d2 - d.z() * d.z());
        b.com.setOrigin(ToBt(*b.desc.centerOfMass));
      }
    }
    b.unitInertia = inertia;
    b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
    // Bullet takes the shape's origin as the centre of mass, so the children are moved into that
    // frame. With the centre at (0, 1, 0) and no rotation, a collider at (0, 3, 0) lands at (0, 2,
    // 0).
    const btTransform toCom = b.com.inverse();
    for (uint32_t ci : b.solids) {
      ColliderRec& c = *colliders[ci];
      b.compound->addChildShape(toCom * ToBt(c.desc.localPose), SolidShape(c, b));
    }
    shape = b.compound.get();
  }

  btRigidBody& rb = *b.rb;
  rb.setCollisionShape(shape);
  // Needs b.unitInertia from above, since it sets the mass properties.
  ApplyKind(b);
  rb.setCenterOfMassTransform(objectT * b.com);
  // For a kinematic body setCenterOfMassTransform leaves the old transform here, and Bullet
  // derives the body's velocity from the difference. Setting both stops a moved centre of mass
  // from reading as motion.
  rb.setInterpolationWorldTransform(objectT * b.com);

  // Material: the first solid collider's, per collider when they differ.
  b.surface = b.solids.empty() ? Surface{} : colliders[b.solids[0]]->surface;
  RefreshMixedMaterials(b);
  ApplyContinuous(b);
  AddToWorld(index);
}

// Sets the flag that makes Bullet call OnContactAdded for this body's contacts when a solid's
// surface differs from b.surface, and clears it otherwise to spare the callback. b.surface must be
// up to date first, as Rebuild ensures.
void PhysicsWorld::Impl::RefreshMixedMaterials(BodyRec& b) {
  bool mixed = false;
  for (uint32_t ci : b.solids) mixed |= !(colliders[ci]->surface == b.surface);
  int flags = b.rb->getCollisionFlags();
  if (mixed)
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  else
    flags &= ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  b.rb->setCollisionFlags(flags);
  // Bullet's own values still count: CombinedFriction and CombinedRestitution use them when the
  // other object is not one of ours.
  b.rb->setFriction(b.surface.friction);
  b.rb->setRestitution(b.surface.bounce);
}

// Sets flags, mass, activation, gravity, axis factors and sleep thresholds for the current kind.
// Used by Rebuild and by SetKind when the shape can stay, so whatever depends on the kind has to
// be set again here.
void PhysicsWorld::Impl::ApplyKind(BodyRec& b) {
  btRigidBody& rb = *b.rb;
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  switch (b.desc.kind) {
    case BodyKind::Static:
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      break;
    case BodyKind::Kinematic:
      // A zero mass makes setMassProps raise the static flag. The flags are written after it, so
      // the kinematic body does not end up marked static too.
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Keeps the body from falling asleep. The forced call is needed because Bullet's plain
      // setActivationState cannot enter or leave every state, which also holds for the dynamic
      // case below.
      rb.forceActivationState(DISABLE_DEACTIVATION);
      break;
    case BodyKind::Dynamic:
      rb.setCollisionFlags(flags);
      rb.setMassProps(b.desc.mass, b.unitInertia * b.desc.mass);
      // A body that was kinematic still carries DISABLE_DEACTIVATION, which activate() would not
      // clear, so it could not sleep again.
      if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
      rb.activate(true);
      break;
  }
  // setMassProps changes the local inverse inertia; the world-space tensor has to be refreshed
  // from it.
  rb.updateInertiaTensor();
  // Follows the mass because Bullet stores gravity as a force, acceleration times mass.
  ApplyGravity(b);
  rb.setDamping(0, 0);  // our drag law runs before each step (see Step)
  ApplyFreeze(b);
  rb.setSleepingThresholds(b.sleepLinear, b.sleepAngular);
}

// The flag matters as much as the value: without BT_DISABLE_WORLD_GRAVITY, addRigidBody would give
// the world's gravity back to a body that must not have it.
void PhysicsWorld::Impl::ApplyGravity(BodyRec& b) {
  btRigidBody& rb = *b.rb;
  if (b.desc.kind == BodyKind::Dynamic && b.desc.useGravity) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(world.getGravity());
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
}

// Turns the freeze bits into factors of 0 or 1 per world axis, by which Bullet multiplies forces
// and impulses. Freezing x and z positions gives (0, 1, 0).
void PhysicsWorld::Impl::ApplyFreeze(BodyRec& b) {
  const uint32_t f = b.desc.freeze;
  b.rb->setLinearFactor(btVector3((f & kFreezePositionX) ? 0 : 1, (f & kFreezePositionY) ? 0 : 1,
                                  (f & kFreezePositionZ) ? 0 : 1));
  b.rb->setAngularFactor(btVector3((f & kFreezeRotationX) ? 0 : 1, (f & kFreezeRotationY) ? 0 : 1,
                                   (f & kFreezeRotationZ) ? 0 : 1));
}

// Bullet sweeps a sphere along the path when a body moves farther than the threshold in one step.
// This works for a convex shape; a compound does not count as one, so it falls through to the
// reset below.
void PhysicsWorld::Impl::ApplyContinuous(BodyRec& b) {
  btRigidBody& rb = *b.rb;
  btCollisionShape* shape = rb.getCollisionShape();
  if (b.desc.continuous && IsDynamic(b) && shape->isConvex()) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    // The smallest half extent keeps the sphere inside the box: full sizes 2 x 0.2 x 1 give 0.1.
    // The same length serves as threshold, so slower motion is left to the discrete test.
    const float r = std::max(kMinExtent, std::min({half.x(), half.y(), half.z()}));
    rb.setCcdMotionThreshold(r);
    rb.setCcdSweptSphereRadius(r);
    return;
  }
  // A zero threshold turns the sweep off in Bullet. This also clears values left from an earlier
  // shape or kind.
  rb.setCcdMotionThreshold(0);
  rb.setCcdSweptSphereRadius(0);
  // Warns once per body, since Rebuild comes through here each time. A body without solids is
  // passed over, as its colliders may still be added.
  if (b.desc.continuous && IsDynamic(b) && !b.solids.empty() && !b.continuousWarned) {
    b.continuousWarned = true;
    Log::Warning("physics: continuous collision needs a body of one convex collider without a moved centre "
                 "of mass; this body ({} colliders) uses discrete collision",
                 b.solids.size());
  }
}

// Changes the layer filter of an object that is already in the world; one without a proxy gets its
// filter when it is added.
void PhysicsWorld::Impl::Refilter(btCollisionObject* o, int group, int mask) {
  btBroadphaseProxy* proxy = o->getBroadphaseHandle();
  if (!proxy) return;
  proxy->m_collisionFilterGroup = group;
  proxy->m_collisionFilterMask = mask;
  // New filter values do not touch pairs that already exist. The refresh destroys the proxy and
  // makes a new one from the values just written, so the pairs form afresh.
  world.refreshBroadphaseProxy(o);
}

void PhysicsWorld::Impl::RefilterBody(BodyRec& b) {
  if (b.inWorld) Refilter(b.rb.get(), GroupOf(b), MaskOfLayer(b.desc.layer));
  for (uint32_t ci : b.triggers) {
    ColliderRec& c = *colliders[ci];
    const int layer = std::clamp(c.desc.layer, 0, 31);
    if (c.triggerInWorld) Refilter(c.triggerObject.get(), int(1u << layer), MaskOfLayer(layer));
  }
}

// Carries the triggers along after the body was moved by hand, and updates their boxes at once so
// that overlaps do not wait for the next step.
void PhysicsWorld::Impl::SyncTriggers(BodyRec& b) {
  if (b.triggers.empty()) return;
  QueryBoxesChanged();
  const btTransform objectT = ObjectTransform(b);
  for (uint32_t ci : b.triggers) {
    ColliderRec& c = *colliders[ci];
    c.triggerObject->setWorldTransform(objectT * ToBt(c.desc.localPose));
    if (c.triggerInWorld) world.updateSingleAabb(c.triggerObject.get());
  }
}

// A pose that is not finite is refused with an empty id; other bad values are replaced and the
// body is still made. It starts outside the world with the empty shape and is marked dirty, so
// colliders added before the next flush share one rebuild.
BodyId PhysicsWorld::CreateBody(const BodyDesc& descIn) {
  Impl& w = *impl_;
  BodyDesc desc = descIn;
  if (!Finite(desc.pose)) {
    Log::Error("physics: body pose is not finite; body not created");
    return {};
  }
  // Written as a negated test so that NaN fails it as well.
  if (desc.kind == BodyKind::Dynamic && !(desc.mass > 0.0f && std::isfinite(desc.mass))) {
    Log::Warning("physics: mass {} is not positive; using 1 kg", desc.mass);
    desc.mass = 1.0f;
  }
  if (desc.layer < 0 || desc.layer > 31) {
    Log::Warning("physics: body layer {} outside 0..31; using 0", desc.layer);
    desc.layer = 0;
  }
  desc.drag = std::max(0.0f, desc.drag);
  desc.angularDrag = std::max(0.0f, desc.angularDrag);
  const uint32_t index = TakeSlot(w.bodies, w.freeBodies);
  BodyRec& b = *w.bodies[index];
  b.alive = true;
  b.desc = desc;
  b.sleepLinear = w.settings.sleepLinearSpeed;
  b.sleepAngular = w.settings.sleepAngularSpeed;
  b.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(desc.kind == BodyKind::Dynamic ? desc.mass : 0.0f, nullptr,
                                                b.empty.get(), btVector3(0, 0, 0));
  info.m_startWorldTransform = ToBt(desc.pose);
  b.rb = std::make_unique<btRigidBody>(info);
  // These three link Bullet's object back to ours: the slot, the tag that marks it as a body, and
  // its surface. The contact code reads them, and the last is a raw pointer, so the record must
  // keep its address while the object lives.
  b.rb->setUserIndex(int(index));
  b.rb->setUserIndex2(kObjectBody);
  b.rb->setUserPointer(&b.surface);
  b.prevPose = desc.pose;
  b.dirty = false;
  w.MarkDirty(index);
  ++w.liveBodies;
  return BodyId{index, b.generation};
}

void PhysicsWorld::DestroyBody(BodyId id) {
  Impl& w = *impl_;
  BodyRec* b = w.Body(id);
  if (!b) return;
  // Joints go first because they refer to the body. The loop runs over a copy, so DestroyJoint may
  // change the body's own list.
  for (uint32_t j : std::vector<uint32_t>(b->joints)) DestroyJoint(JointId{j, w.joints[j]->generation});
  // Must come before the resets below, as Bullet holds raw pointers to these objects while they
  // are in the world.
  w.RemoveFromWorld(*b);
  for (uint32_t ci : b->colliders) {
    ColliderRec& c = *w.colliders[ci];
    // Removes the collider from the last step's pairs, so no exit event names a collider that is
    // gone.
    w.ForgetPairs(ci);
    c.alive = false;
    c.shape.reset();
    c.dynamicHull.reset();
    c.meshArray.reset();
    c.triggerObject.reset();
    w.freeColliders.push_back(ci);
    --w.liveColliders;
  }
  b->colliders.clear();
  b->rb.reset();
  b->compound.reset();
  b->alive = false;
  w.freeBodies.push_back(id.index);
  --w.liveBodies;
}

bool PhysicsWorld::IsValid(BodyId body) const { return impl_->Body(body) != nullptr; }

void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetBodyEnabled");
  if (!b || b->enabled == enabled) return;
  b->enabled = enabled;
  w.FlushDirty();
  if (enabled) {
    w.AddToWorld(id.index);
    w.SyncTriggers(*b);
    b->prevPose = Impl::ObjectPose(*b);
    if (w.IsDynamic(*b)) b->rb->activate(true);
  } else {
    w.RemoveFromWorld(*b);
  }
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->enabled;
}

void* PhysicsWorld::BodyUser(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.user : nullptr;
}

BodyKind PhysicsWorld::Kind(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.kind : BodyKind::Static;
}

// Switches between kinematic and dynamic. Rebuild treats both as moving, so shape and centre of
// mass can usually stay and the flags and mass are enough.
void PhysicsWorld::SetKind(BodyId id, BodyKind kind) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetKind");
  if (!b || b->desc.kind == kind) return;
  if (b->desc.kind == BodyKind::Static || kind == BodyKind::Static) {
    Log::Warning("physics: a body cannot switch to or from static");
    return;
  }
  // SolidShape takes the body as well as the collider, so a triangle mesh may need another shape
  // for the new kind and goes through a full rebuild.
  const bool rebuildShape = [&] {
    for (uint32_t ci : b->solids)
      if (w.colliders[ci]->desc.shape.kind == ShapeKind::TriangleMesh) return true;
    return false;
  }();
  b->desc.kind = kind;
  // Otherwise the last dynamic velocity would stay on the body and still act in its contacts.
  if (kind == BodyKind::Kinematic) {
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  b->movePosition.reset();
  b->moveRotation.reset();
  if (rebuildShape) {
    w.MarkDirty(id.index);
    w.FlushDirty();
    return;
  }
  // The collision flags must change before the pairs re-form, since the pair filter reads them.
  w.ApplyKind(*b);
  w.ApplyContinuous(*b);
  // Re-form pairs: kinematic solids do not pair with static ones.
  w.RefilterBody(*b);
}

// Changes the layer the solids collide by. Triggers keep their collider's layer, though
// RefilterBody refreshes them too.
void PhysicsWorld::SetLayer(BodyId id, int layer) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetLayer");
  if (!b) return;
  if (layer < 0 || layer > 31) {
    Log::Warning("physics: layer {} outside 0..31", layer);
    return;
  }
  if (b->desc.layer == layer) return;
  b->desc.layer = layer;
  w.FlushDirty();
  w.RefilterBody(*b);
}

int PhysicsWorld::Layer(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.layer : 0;
}

float PhysicsWorld::Mass(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.mass : 0.0f;
}

void PhysicsWorld::SetMass(BodyId id, float kg) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetMass");
  if (!b) return;
  if (!(kg > 0.0f) || !std::isfinite(kg)) {
    Log::Warning("physics: mass {} is not positive; unchanged", kg);
    return;
  }
  // Kept for a body that is not dynamic too; ApplyKind uses it once the body becomes dynamic.
  b->desc.mass = kg;
  if (b->desc.kind == BodyKind::Dynamic) {
    // The inertia grows with the mass: 3 kg on a unit inertia of 1/6 gives 0.5.
    b->rb->setMassProps(kg, b->unitInertia * kg);
    b->rb->updateInertiaTensor();
    w.ApplyGravity(*b);
  }
}

float PhysicsWorld::Drag(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.drag : 0.0f;
}

void PhysicsWorld::SetDrag(BodyId id, float perSecond) {
  BodyRec* b = impl_->Warned(id, "SetDrag");
  if (!b) return;
  // Negative values and NaN both become 0, because std::max returns its first argument when the
  // comparison fails.
  b->desc.drag = std::max(0.0f, perSecond);
}

float PhysicsWorld::AngularDrag(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.angularDrag : 0.0f;
}

void PhysicsWorld::SetAngularDrag(BodyId id, float perSecond) {
  BodyRec* b = impl_->Warned(id, "SetAngularDrag");
  if (!b) return;
  b->desc.angularDrag = std::max(0.0f, perSecond);
}

bool PhysicsWorld::UseGravity(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->desc.useGravity;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool on) {
  BodyRec* b = impl_->Warned(id, "SetUseGravity");
  if (!b) return;
  b->desc.useGravity = on;
  impl_->ApplyGravity(*b);
  // A sleeping body would otherwise hang in place with its new gravity.
  if (on && impl_->IsDynamic(*b)) b->rb->activate(true);
}

bool PhysicsWorld::Interpolates(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->desc.interpolate;
}

void PhysicsWorld::SetInterpolate(BodyId id, bool on) {
  BodyRec* b = impl_->Warned(id, "SetInterpolate");
  if (!b) return;
  b->desc.interpolate = on;
  // Starts the blend from the present pose, so InterpolatedPose does not begin at an outdated one.
  b->prevPose = Impl::ObjectPose(*b);
}

bool PhysicsWorld::Continuous(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b && b->desc.continuous;
}

void PhysicsWorld::SetContinuous(BodyId id, bool on) {
  BodyRec* b = impl_->Warned(id, "SetContinuous");
  if (!b) return;
  b->desc.continuous = on;
  // ApplyContinuous judges the current shape, so pending collider changes must be built first.
  impl_->FlushDirty();
  impl_->ApplyContinuous(*b);
}

uint32_t PhysicsWorld::Freeze(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? b->desc.freeze : 0u;
}

void PhysicsWorld::SetFreeze(BodyId id, uint32_t flags) {
  BodyRec* b = impl_->Warned(id, "SetFreeze");
  if (!b) return;
  // Drops bits that are not freeze flags.
  b->desc.freeze = flags & kFreezeAll;
  impl_->ApplyFreeze(*b);
  // Frozen axes stop at once, not only for new forces.
  b->rb->setLinearVelocity(b->rb->getLinearVelocity() * b->rb->getLinearFactor());
  b->rb->setAngularVelocity(b->rb->getAngularVelocity() * b->rb->getAngularFactor());
}

// An empty value returns to the centre computed from the colliders. The compound's children are
// placed around the centre, hence the rebuild.
void PhysicsWorld::SetCenterOfMass(BodyId id, std::optional<Vec3> local) {
  BodyRec* b = impl_->Warned(id, "SetCenterOfMass");
  if (!b) return;
  if (local && !Finite(*local)) {
    Log::Warning("physics: centre of mass must be finite");
    return;
  }
  b->desc.centerOfMass = local;
  impl_->MarkDirty(id.index);
  impl_->FlushDirty();
}

Vec3 PhysicsWorld::LocalCenterOfMass(BodyId id) const {
  // Pending collider changes can move the centre, so they are applied before reading it.
  impl_->FlushDirty();
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->com.getOrigin()) : Vec3(0.0f);
}

Vec3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
  impl_->FlushDirty();
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->rb->getCenterOfMassPosition()) : Vec3(0.0f);
}

Pose PhysicsWorld::GetPose(BodyId id) const {
  impl_->FlushDirty();
  BodyRec* b = impl_->Body(id);
  return b ? Impl::ObjectPose(*b) : Pose{};
}

// Teleports the body: velocities stay, but waiting move targets are dropped and interpolation
// restarts at the new pose.
void PhysicsWorld::SetPose(BodyId id, const Pose& pose) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetPose");
  if (!b) return;
  if (!Finite(pose)) {
    Log::Warning("physics: pose is not finite; unchanged");
    return;
  }
  w.FlushDirty();
  w.QueryBoxesChanged();
  // With the centre of mass at (0, 1, 0), an unrotated pose at (5, 0, 0) puts Bullet's transform
  // at (5, 1, 0).
  const btTransform t = ToBt(pose) * b->com;
  b->rb->setCenterOfMassTransform(t);
  // Setting both keeps Bullet from reading the jump of a kinematic body as velocity.
  b->rb->setInterpolationWorldTransform(t);
  b->movePosition.reset();
  b->moveRotation.reset();
  // Without this the next interpolated frames would slide across the whole jump.
  b->prevPose = Impl::ObjectPose(*b);
  if (w.IsDynamic(*b)) b->rb->activate(true);
  if (b->inWorld) w.world.updateSingleAabb(b->rb.get());
  w.SyncTriggers(*b);
}

// Moves a kinematic body as motion and not as a teleport; other kinds go to SetPose.
void PhysicsWorld::SetKinematicTarget(BodyId id, const Pose& pose) {
  Impl& w = *impl_;
  BodyRec* b = w.Warned(id, "SetKinematicTarget");
  if (!b) return;
  if (b->desc.kind != BodyKind::Kinematic) {
    SetPose(id, pose);
    return;
  }
  if (!Finite(pose)) {
    Log::Warning("physics: pose is not finite; unchanged");
    return;
  }
  w.QueryBoxesChanged();
  // Leaves the interpolation transform behind on purpose: Bullet turns the gap into the velocity
  // with which the body pushes others in the step.
  b->rb->setWorldTransform(ToBt(pose) * b->com);
  b->movePosition.reset();
  b->moveRotation.reset();
  if (b->inWorld) w.world.updateSingleAabb(b->rb.get());
  w.SyncTriggers(*b);
}

// Stores the target without moving anything. A later call replaces it, and SetPose,
// SetKinematicTarget and SetKind discard it.
void PhysicsWorld::MovePosition(BodyId id, const Vec3& position) {
  BodyRec* b = impl_->Warned(id, "MovePosition");
  if (!b) return;
  if (!Finite(position)) {
    Log::Warning("physics: MovePosition target is not finite");
    return;
  }
  if (b->desc.kind == BodyKind::Static) {
    Log::Warning("physics: MovePosition on a static body; use SetPose");
    return;
  }
  b->movePosition = position;
}

void PhysicsWorld::MoveRotation(BodyId id, const Quat& rotation) {
  BodyRec* b = impl_->Warned(id, "MoveRotation");
  if (!b) return;
  if (b->desc.kind == BodyKind::Static) {
    Log::Warning("physics: MoveRotation on a static body; use SetPose");
    return;
  }
  if (!Finite(rotation)) {
    Log::Warning("physics: MoveRotation target is not finite");
    return;
  }
  b->moveRotation = ToQuat(ToBt(rotation));
}

// Blends from the previous pose to the current one: x from 0 to 4 at alpha 0.25 gives 1. Alpha is
// clamped, so the result does not run past the current pose.
Pose PhysicsWorld::InterpolatedPose(BodyId id, float alpha) const {
  BodyRec* b = impl_->Body(id);
  if (!b) return {};
  const Pose now = Impl::ObjectPose(*b);
  if (!b->desc.interpolate) return now;
  const float t = std::clamp(alpha, 0.0f, 1.0f);
  return Pose{glm::mix(b->prevPose.position, now.position, t), glm::slerp(b->prevPose.rotation, now.rotation, t)};
}

Vec3 PhysicsWorld::LinearVelocity(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->rb->getLinearVelocity()) : Vec3(0.0f);
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  return b ? ToVec(b->rb->getAngularVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const Vec3& v) {
  BodyRec* b = impl_->Warned(id, "SetLinearVelocity");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(v)) {
    Log::Warning("physics: velocity is not finite; unchanged");
    return;
  }
  // The factor zeroes frozen axes, which Bullet's setter does not do itself.
  b->rb->setLinearVelocity(ToBt(v) * b->rb->getLinearFactor());
  // A zero velocity does not wake a sleeping body.
  if (glm::dot(v, v) > 0.0f) b->rb->activate(true);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vec3& av) {
  BodyRec* b = impl_->Warned(id, "SetAngularVelocity");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(av)) {
    Log::Warning("physics: angular velocity is not finite; unchanged");
    return;
  }
  b->rb->setAngularVelocity(ToBt(av) * b->rb->getAngularFactor());
  if (glm::dot(av, av) > 0.0f) b->rb->activate(true);
}

// Linear velocity plus spin cross the offset from the centre of mass. A spin of (0, 0, 2) at
// offset (1, 0, 0) adds (0, 2, 0).
Vec3 PhysicsWorld::PointVelocity(BodyId id, const Vec3& worldPoint) const {
  BodyRec* b = impl_->Body(id);
  if (!b) return Vec3(0.0f);
  return ToVec(b->rb->getVelocityInLocalPoint(ToBt(worldPoint) - b->rb->getCenterOfMassPosition()));
}

// Force and Acceleration are summed by Bullet until the step, while the other two change the
// velocity at once. Multiplying by the mass cancels Bullet's division: 5 m/s2 on 3 kg is applied
// as 15 N.
void PhysicsWorld::AddForce(BodyId id, const Vec3& force, ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddForce");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(force)) {
    Log::Warning("physics: force is not finite; ignored");
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(f); break;
    case ForceMode::Acceleration: rb.applyCentralForce(f * b->desc.mass); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: rb.applyCentralImpulse(f * b->desc.mass); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, const Vec3& torque, ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddTorque");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(torque)) {
    Log::Warning("physics: torque is not finite; ignored");
    return;
  }
  btRigidBody& rb = *b->rb;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
      // Bypasses the inertia and adds one fixed step's worth of spin: 10 rad/s2 at a step of 0.02
      // s adds 0.2 rad/s. The factor is applied by hand because the setter ignores frozen axes.
      rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor() * impl_->settings.fixedStep);
      break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddForceAtPosition");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!Finite(force) || !Finite(worldPoint)) {
    Log::Warning("physics: force or point is not finite; ignored");
    return;
  }
  // A pending rebuild could move the centre of mass, from which the lever arm is measured.
  impl_->FlushDirty();
  btRigidBody& rb = *b->rb;
  const btVector3 rel = ToBt(worldPoint) - rb.getCenterOfMassPosition();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyForce(f, rel); break;
    // The inertia is the unit inertia times the mass, so scaling the force by the mass makes the
    // spin independent of the mass as well.
    case ForceMode::Acceleration: rb.applyForce(f * b->desc.mass, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * b->desc.mass, rel); break;
  }
  rb.activate(true);
}

// The strength falls in a straight line from the centre to zero at the radius: force 100, radius
// 10 and distance 4 give 60. At the radius or beyond nothing is applied.
void PhysicsWorld::AddExplosionForce(BodyId id, float force, const Vec3& center, float radius, float upwardsModifier,
                                     ForceMode mode) {
  BodyRec* b = impl_->Warned(id, "AddExplosionForce");
  if (!b || !impl_->IsDynamic(*b)) return;
  if (!(radius > 0.0f) || !std::isfinite(force) || !Finite(center) || !std::isfinite(upwardsModifier)) {
    Log::Warning("physics: explosion needs a positive radius and finite values (radius {})", radius);
    return;
  }
  const Vec3 com = WorldCenterOfMass(id);
  const float d = glm::length(com - center);
  if (d >= radius) return;
  // Only the direction uses this lowered point; the distance above is from the real centre. A body
  // 2 to the side with a modifier of 1 is pushed along (2, 1, 0).
  const Vec3 from = center - Vec3(0, upwardsModifier, 0);
  const Vec3 away = com - from;
  const float len = glm::length(away);
  // A body right at the lowered point has no direction of its own and goes straight up.
  const Vec3 dir = len > 1e-6f ? away / len : Vec3(0, 1, 0);
  AddForce(id, dir * (force * (1.0f - d / radius)), mode);
}

// Unknown, disabled and static bodies count as sleeping, and kinematic ones as awake, without
// asking Bullet.
bool PhysicsWorld::IsSleeping(BodyId id) const {
  BodyRec* b = impl_->Body(id);
  if (!b || !b->enabled) return true;
  if (b->desc.kind == BodyKind::Static) return true;
  if (b->desc.kind == BodyKind::Kinematic) return false;
  return b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
  BodyRec* b = impl_->Warned(id, "WakeUp");
  if (b && impl_->IsDynamic(*b)) b->rb->activate(true);
}

void PhysicsWorld::Sleep(BodyId id) {
  BodyRec* b = impl_->Warned(id, "Sleep");
  if (!b || !impl_->IsDynamic(*b)) return;
  // Cleared so that the body does not resume its old motion when it wakes.
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::SetSleepThresholds(BodyId id, float linearSpeed, float angularSpeed) {
  BodyRec* b = impl_->Warned(id, "SetSleepThresholds");
  if (!b) return;
  // Kept in the record because ApplyKind hands the thresholds to Bullet again.
  b->sleepLinear = std::max(0.0f, linearSpeed);
  b->sleepAngular = std::max(0.0f, angularSpeed);
  b->rb->setSleepingThresholds(b->sleepLinear, b->sleepAngular);
}

}  // namespace engine
