// The world: its Bullet objects and settings, and the fixed step.
//
// Determinism. The same calls in the same order give bit-identical results in a fresh world of
// the same build. That rests on these rules, which every file of the world keeps:
// - Records sit in slot lists and every walk over them runs in slot order; a freed slot is taken
//   again, last freed first (engine/core/slots.h), so slots depend only on the calls made.
// - Bodies whose colliders changed are rebuilt in index order (FlushDirty below), before the
//   step and before any call that reads or moves them, so Bullet's object and pair lists are
//   filled in an order that the calls alone decide.
// - Nothing is ordered by address: no container is keyed by pointer or hashed.
// - Contact pairs are sorted by collider pair (triggers first) before events are made, and the
//   enter/stay/exit walk runs over those sorted lists (physics_contacts.cpp), so events do not
//   follow Bullet's manifold order.
// - Queries read the world and never write it: they test every object against its box as it
//   is now, in the world's object order, and leave Bullet's broadphase (whose boxes and pair
//   list the next step's contacts and solver order follow) to the step. A query between steps,
//   such as the aim line cast every frame, therefore changes nothing the step does. Sphere
//   overlaps are sorted by collider slot; ray and box cast hits come in the world's object order
//   (physics_queries.cpp).
// - One stepSimulation per Step with no substeps and no interpolation of Bullet's own.
// - A step at rest (nothing in Bullet's world awake, no velocity changed) repeats the last step's
//   contacts instead of reading the manifolds again: Bullet leaves them untouched then, so the
//   events are the ones a reading would give.
// - Bullet keeps some settings process-wide: the sleep delay (gDeactivationTime) and the material
//   and contact hooks. Every world's constructor sets them, so all worlds of one process share
//   them and the last world made decides the sleep delay. The solver's order randomisation stays
//   off (Bullet's default).
// - The build uses no fast-math; results may still differ between compilers, Bullet packages
//   and build types, which is why the determinism tests pin their hashes per toolchain.
#include "engine/physics/physics_world_impl.h"

namespace engine {

PhysicsWorld::Impl::Impl(const PhysicsWorldSettings& s) : settings(s) {
  if (!(settings.fixedStep > 0.0f)) {
    Log::Error("physics: fixed step {} s is not positive; using 0.02 s", settings.fixedStep);
    settings.fixedStep = 0.02f;
  }
  settings.solverIterations = std::max(1, settings.solverIterations);
  world.setGravity(ToBt(settings.gravity));
  world.getSolverInfo().m_numIterations = settings.solverIterations;
  world.setForceUpdateAllAabbs(false);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  gDeactivationTime = settings.sleepTime;
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  gCalculateCombinedRestitutionCallback = &CombinedRestitution;
  gContactAddedCallback = &OnContactAdded;
}

PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints)
    if (j && j->inWorld) world.removeConstraint(j->constraint.get());
  for (auto& b : bodies)
    if (b && b->inWorld) world.removeRigidBody(b->rb.get());
  for (auto& c : colliders)
    if (c && c->alive && c->triggerInWorld) world.removeCollisionObject(c->triggerObject.get());
}

void PhysicsWorld::Impl::FlushDirty() {
  if (dirtyBodies.empty()) return;
  // Rebuilt in index order so the world's object order depends only on the calls made.
  std::vector<uint32_t> pending;
  pending.swap(dirtyBodies);
  std::sort(pending.begin(), pending.end());
  for (uint32_t index : pending)
    if (bodies[index] && bodies[index]->alive && bodies[index]->dirty) Rebuild(index);
}

void PhysicsWorld::Impl::FlushForQuery() { FlushDirty(); }

PhysicsWorld::PhysicsWorld(const PhysicsWorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

const PhysicsWorldSettings& PhysicsWorld::settings() const { return impl_->settings; }
Vec3 PhysicsWorld::gravity() const { return ToVec(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  if (!Finite(gravity)) {
    Log::Warning("physics: gravity must be finite");
    return;
  }
  impl_->world.setGravity(ToBt(gravity));
  for (auto& b : impl_->bodies)
    if (b && b->alive) impl_->ApplyGravity(*b);
}

LayerTable& PhysicsWorld::layers() { return impl_->layers; }
const LayerTable& PhysicsWorld::layers() const { return impl_->layers; }

void PhysicsWorld::ApplyLayerMatrix() {
  impl_->FlushDirty();
  for (auto& b : impl_->bodies)
    if (b && b->alive) impl_->RefilterBody(*b);
}

void PhysicsWorld::Step() {
  Impl& w = *impl_;
  w.FlushDirty();
  const float dt = w.settings.fixedStep;
  // At rest when nothing in Bullet's world can move (every body asleep or static, no trigger
  // object, which never sleeps): then Bullet touches no manifold this step.
  bool atRest = w.triggersInWorld == 0;
  for (auto& bp : w.bodies) {
    if (!bp || !bp->alive || !bp->inWorld) continue;
    atRest = atRest && !bp->rb->isActive();
    if (bp->desc.kind == BodyKind::Static) continue;
    BodyRec& b = *bp;
    if (b.desc.interpolate) b.prevPose = Impl::ObjectPose(b);
    if (b.movePosition || b.moveRotation) {
      atRest = false;
      btTransform target = Impl::ObjectTransform(b);
      if (b.movePosition) target.setOrigin(ToBt(*b.movePosition));
      if (b.moveRotation) target.setRotation(ToBt(*b.moveRotation));
      b.movePosition.reset();
      b.moveRotation.reset();
      if (b.desc.kind == BodyKind::Kinematic) {
        // Bullet derives the push velocity from the previous pose to this one.
        b.rb->setWorldTransform(target * b.com);
      } else {
        b.rb->setCenterOfMassTransform(target * b.com);
        b.rb->activate(true);
      }
    }
    if (b.desc.kind == BodyKind::Dynamic && b.rb->isActive()) {
      // Drag law: v *= 1 / (1 + step x drag), applied to the velocity the step starts with.
      if (b.desc.drag > 0) b.rb->setLinearVelocity(b.rb->getLinearVelocity() / (1.0f + dt * b.desc.drag));
      if (b.desc.angularDrag > 0)
        b.rb->setAngularVelocity(b.rb->getAngularVelocity() / (1.0f + dt * b.desc.angularDrag));
    }
    const btVector3 v = b.rb->getLinearVelocity();
    atRest = atRest && v == b.preStepVelocity;  // relative velocities of contacts stay too
    b.preStepVelocity = v;
  }
  w.stepAtRest = atRest;
  w.world.stepSimulation(w.settings.fixedStep, 0, w.settings.fixedStep);
  w.QueryBoxesChanged();
  ++w.steps;
  w.awakeBodies = 0;
  // At rest nothing woke: no trigger follows a moving body and every body still sleeps.
  for (auto& bp : w.bodies) {
    if (atRest) break;
    if (!bp || !bp->alive || bp->desc.kind == BodyKind::Static) continue;
    if (bp->inWorld && bp->rb->isActive()) w.SyncTriggers(*bp);
    // As IsSleeping reads it.
    if (bp->enabled && (bp->desc.kind == BodyKind::Kinematic || bp->rb->getActivationState() != ISLAND_SLEEPING))
      ++w.awakeBodies;
  }
  for (auto& jp : w.joints)
    if (jp && jp->alive && jp->inWorld && !jp->constraint->isEnabled()) {
      jp->broken = true;
      w.DetachJoint(*jp);
    }
  w.GatherContacts();
}

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }
bool PhysicsWorld::contactsRepeated() const { return impl_->contactsRepeated; }
size_t PhysicsWorld::awakeBodyCount() const { return impl_->awakeBodies; }

size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }
size_t PhysicsWorld::colliderCount() const { return impl_->liveColliders; }

}  // namespace engine
