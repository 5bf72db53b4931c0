// Joints: fixed, hinge, cone-twist and spring joints as Bullet constraints, their frames kept in
// the bodies' frames so that a moved centre of mass keeps the anchors, and attached while both
// bodies are in the world (the step detaches the joints that broke).
#include "engine/physics/physics_world_impl.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace engine {

namespace {

// An orthonormal frame whose columns are x, y, z.
btMatrix3x3 FrameFromColumns(const btVector3& x, const btVector3& y, const btVector3& z) {
  // btMatrix3x3 takes its elements row by row, so each group of three here gathers one component
  // of x, y and z to make them the columns.
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// Expects a unit vector. The helper is the x axis unless v lies close to it, then the y axis, so
// the cross product never shrinks towards zero before it is normalised. For v = (0, 0, 1) the
// helper is (1, 0, 0) and the result (0, 1, 0).
btVector3 AnyPerpendicular(const btVector3& v) {
  const btVector3 helper = std::fabs(v.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
  return v.cross(helper).normalized();
}

}  // namespace

// Can be called at any time: it does nothing for a joint that is already attached, has broken, or
// still waits for a body to enter the world. The frames are set again first, since a centre of
// mass may have moved while the joint was detached.
void PhysicsWorld::Impl::AttachJoint(JointRec& j) {
  if (j.inWorld || j.broken || !j.constraint) return;
  BodyRec* a = Body(j.desc.bodyA);
  BodyRec* b = j.desc.bodyB ? Body(j.desc.bodyB) : nullptr;
  // A joint without body B is tied to the world and needs only body A; a body B that is named but
  // absent holds the attachment back.
  if (!a || !a->inWorld || (j.desc.bodyB && (!b || !b->inWorld))) return;
  ApplyJointFrames(j);
  // Bullet's second argument disables collisions between the linked bodies, hence the negation.
  world.addConstraint(j.constraint.get(), !j.desc.enableCollision);
  j.inWorld = true;
}

// Takes the constraint out of the world but keeps the object, so AttachJoint can add it again
// later.
void PhysicsWorld::Impl::DetachJoint(JointRec& j) {
  if (!j.inWorld) return;
  world.removeConstraint(j.constraint.get());
  j.inWorld = false;
}

// Turns the stored frames, which are relative to the bodies' object transforms, into frames
// relative to their centres of mass, as Bullet wants them. With a centre of mass at (0, 1, 0) and
// an anchor at the object's origin, frame A gets the origin (0, -1, 0). Body A must exist, since
// it is dereferenced unchecked; without body B, frame B is already in world space and passes
// unchanged.
void PhysicsWorld::Impl::ApplyJointFrames(JointRec& j) {
  BodyRec& a = *Body(j.desc.bodyA);
  BodyRec* b = j.desc.bodyB ? Body(j.desc.bodyB) : nullptr;
  const btTransform fa = a.com.inverse() * j.frameA;
  const btTransform fb = b ? b->com.inverse() * j.frameB : j.frameB;
  // The casts must match the types CreateJoint builds. Fixed and Spring share a case because
  // btFixedConstraint derives from btGeneric6DofSpring2Constraint.
  switch (j.desc.kind) {
    case JointKind::Hinge: static_cast<btHingeConstraint*>(j.constraint.get())->setFrames(fa, fb); break;
    case JointKind::ConeTwist: static_cast<btConeTwistConstraint*>(j.constraint.get())->setFrames(fa, fb); break;
    case JointKind::Fixed:
    case JointKind::Spring: static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get())->setFrames(fa, fb); break;
  }
}

JointId PhysicsWorld::CreateJoint(const JointDesc& desc) {
  Impl& w = *impl_;
  w.FlushDirty();
  BodyRec* a = w.Body(desc.bodyA);
  BodyRec* b = desc.bodyB ? w.Body(desc.bodyB) : nullptr;
  if (!a || (desc.bodyB && !b) || desc.bodyA == desc.bodyB) {
    Log::Error("physics: a joint needs body A and, if given, a different body B that exist");
    return {};
  }
  if (!Finite(desc.anchor) || !Finite(desc.axis) || !Finite(desc.swingAxis)) {
    Log::Error("physics: joint anchor and axes must be finite");
    return {};
  }
  btVector3 axis = ToBt(desc.axis);
  if (axis.length2() < 1e-12f) axis = btVector3(1, 0, 0);
  axis.normalize();
  btMatrix3x3 basis;
  if (desc.kind == JointKind::Hinge) {
    // Bullet's hinge turns about the z axis of its frames, so the joint axis becomes the third
    // column; the other two only need to complete a right-handed frame.
    const btVector3 x = AnyPerpendicular(axis);
    basis = FrameFromColumns(x, axis.cross(x), axis);
  } else if (desc.kind == JointKind::ConeTwist) {
    btVector3 swing = ToBt(desc.swingAxis);
    // Removes the part of the swing axis that runs along the twist axis, so the frame stays
    // orthogonal: axis (1, 0, 0) and swing (1, 1, 0) leave (0, 1, 0). If nothing is left, the two
    // were parallel and any perpendicular serves.
    swing -= axis * axis.dot(swing);
    if (swing.length2() < 1e-12f) swing = AnyPerpendicular(axis);
    swing.normalize();
    basis = FrameFromColumns(axis, swing.cross(axis), swing);
  } else {
    basis.setIdentity();
  }
  const btTransform frameA(basis, ToBt(desc.anchor));
  // Frame B is worked out from the bodies' present poses, so both frames coincide in the world and
  // the joint starts without an error to correct.
  const btTransform worldFrame = Impl::ObjectTransform(*a) * frameA;
  btTransform frameB = b ? Impl::ObjectTransform(*b).inverse() * worldFrame : worldFrame;
  // Replaces only the position; the orientation still comes from the present poses. The anchor is
  // in body B's space, or in world space when there is no body B.
  if (desc.connectedAnchor) frameB.setOrigin(ToBt(*desc.connectedAnchor));

  const uint32_t index = TakeSlot(w.joints, w.freeJoints);
  JointRec& j = *w.joints[index];
  j.alive = true;
  j.desc = desc;
  j.frameA = frameA;
  j.frameB = frameB;
  btRigidBody& rbA = *a->rb;
  btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
  const btTransform fa = a->com.inverse() * frameA;
  const btTransform fb = b ? b->com.inverse() * frameB : frameB;
  switch (desc.kind) {
    case JointKind::Fixed: j.constraint = std::make_unique<btFixedConstraint>(rbA, rbB, fa, fb); break;
    case JointKind::Hinge: {
      auto hinge = std::make_unique<btHingeConstraint>(rbA, rbB, fa, fb, false);
      if (desc.useLimits)
        hinge->setLimit(desc.lowerLimit * math::kDeg2Rad, desc.upperLimit * math::kDeg2Rad);
      j.constraint = std::move(hinge);
      break;
    }
    case JointKind::ConeTwist: {
      auto cone = std::make_unique<btConeTwistConstraint>(rbA, rbB, fa, fb);
      // Bullet takes the two swing spans first and the twist last, in radians. Negative limits
      // become 0.
      cone->setLimit(std::max(0.0f, desc.swingLimit1) * math::kDeg2Rad, std::max(0.0f, desc.swingLimit2) * math::kDeg2Rad,
                     std::max(0.0f, desc.twistLimit) * math::kDeg2Rad);
      j.constraint = std::move(cone);
      break;
    }
    case JointKind::Spring: {
      auto spring = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, rbB, fa, fb);
      spring->setLinearLowerLimit(btVector3(1, 1, 1));  // lower above upper: free, the spring acts
      spring->setLinearUpperLimit(btVector3(0, 0, 0));
      spring->setAngularLowerLimit(btVector3(1, 1, 1));
      spring->setAngularUpperLimit(btVector3(0, 0, 0));
      // Indices 0 to 2 are the linear axes, so the spring pulls on position while rotation stays
      // free.
      for (int i = 0; i < 3; ++i) {
        spring->enableSpring(i, true);
        spring->setStiffness(i, std::max(0.0f, desc.spring));
        spring->setDamping(i, std::max(0.0f, desc.damper));
      }
      // Takes the present offset between the frames as the rest position, so it must come after
      // the frames are set.
      spring->setEquilibriumPoint();
      j.constraint = std::move(spring);
      break;
    }
  }
  // Bullet has a single threshold, an impulse, so the lower limit counts for both and is
  // multiplied by the step time: limits of 500 and 1000 with a step of 0.02 s give 500 * 0.02 =
  // 10. When the lower one is infinite, Bullet's default stays and the joint does not break.
  const float breakLimit = std::min(desc.breakForce, desc.breakTorque);
  if (std::isfinite(breakLimit)) j.constraint->setBreakingImpulseThreshold(std::max(0.0f, breakLimit) * w.settings.fixedStep);
  a->joints.push_back(index);
  if (b) b->joints.push_back(index);
  w.AttachJoint(j);
  // A sleeping body would not react to the new constraint until something else woke it.
  if (w.IsDynamic(*a)) a->rb->activate(true);
  if (b && w.IsDynamic(*b)) b->rb->activate(true);
  return JointId{index, j.generation};
}

// The constraint must leave the world before it is destroyed, because the world holds a plain
// pointer to it. The slot index is also erased from both bodies before it is freed, or a later
// joint in that slot would appear in their lists.
void PhysicsWorld::DestroyJoint(JointId id) {
  Impl& w = *impl_;
  JointRec* j = w.Joint(id);
  if (!j) return;
  w.DetachJoint(*j);
  if (BodyRec* a = w.Body(j->desc.bodyA)) std::erase(a->joints, id.index);
  if (BodyRec* b = w.Body(j->desc.bodyB)) std::erase(b->joints, id.index);
  j->constraint.reset();
  j->alive = false;
  w.freeJoints.push_back(id.index);
}

bool PhysicsWorld::IsValid(JointId id) const { return impl_->Joint(id) != nullptr; }

// The flag lives in the joint's record, so a broken joint stays a valid id until DestroyJoint; an
// unknown id gives false.
bool PhysicsWorld::IsBroken(JointId id) const {
  JointRec* j = impl_->Joint(id);
  return j && j->broken;
}

}  // namespace engine
