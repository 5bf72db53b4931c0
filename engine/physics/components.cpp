// Rigidbody, colliders and joints: fields, reflection and the calls that reach the world.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Null when the scene has no engine or the engine has no physics system; the callers then skip the
// physics work.
PhysicsSystem* SystemOf(const Component& c) {
  Engine* engine = c.sceneObject().scene().engine();
  return engine ? engine->GetSystem<PhysicsSystem>() : nullptr;
}
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
}  // namespace

Transform* Collision::transform() const { return sceneObject ? &sceneObject->transform() : nullptr; }
// Uses the collider's own object, whereas a Collision uses the body's. For a collider on a child
// of the body, the two give different transforms.
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// --- Rigidbody ---

Rigidbody::~Rigidbody() = default;

void Rigidbody::Reflect(FieldVisitor& v) {
  v.Field("mass", mass_);
  v.Field("drag", drag_);
  v.Field("angularDrag", angularDrag_);
  v.Field("useGravity", useGravity_);
  v.Field("isKinematic", isKinematic_);
  v.Field("interpolate", interpolate_);
  v.Field("collisionDetection", collisionDetection_);
  // The flags are unsigned but pass through the visitor as an int. The mask on the way back drops
  // bits outside kFreezeAll that a file may hold.
  constraintsField_ = int(constraints_);
  v.Field("constraints", constraintsField_);
  constraints_ = uint32_t(constraintsField_) & kFreezeAll;
  // The negated test also catches NaN, which a plain "mass_ <= 0" would let through. Loading has
  // to end with a usable mass, so 0 or -5 becomes 1.
  if (v.IsLoading() && !(mass_ > 0.0f)) {
    Log::Warning("Rigidbody on {}: mass {} is not positive; using 1 kg", name(), mass_);
    mass_ = 1.0f;
  }
  if (v.IsLoading() && body_ && system_) system_->ApplySettings(*this);
}

// Falls back to the lookup through the scene for calls made while system_ is not set.
PhysicsSystem* Rigidbody::System() const { return system_ ? system_ : SystemOf(*this); }

void Rigidbody::OnEnable() {
  if (PhysicsSystem* s = SystemOf(*this)) s->Register(*this);
}
void Rigidbody::OnDisable() {
  if (system_) system_->Unregister(*this, false);
}
void Rigidbody::OnDestroy() {
  if (system_) system_->Unregister(*this, true);
}

// Makes the body on demand, so a velocity or force given right after enabling is not lost. An
// inactive component without a body gets an empty id, which turns the calls below into no-ops or
// fallbacks. Callers use System() unchecked once they hold a valid id, so body_ must never outlast
// the link to its system.
BodyId Rigidbody::Body() const {
  if (body_ || !isActiveAndEnabled()) return body_;
  PhysicsSystem* s = System();
  return s ? s->EnsureBody(const_cast<Rigidbody&>(*this)) : BodyId{};
}

// The field is stored before ApplySettings, which is given the whole component rather than the new
// value. Without a body the value is just kept in the field.
#define RIGIDBODY_SETTER(Name, field, Type)    \
  void Rigidbody::Name(Type value) {           \
    field = value;                             \
    if (body_ && system_) system_->ApplySettings(*this); \
  }
RIGIDBODY_SETTER(SetUseGravity, useGravity_, bool)
RIGIDBODY_SETTER(SetKinematic, isKinematic_, bool)
RIGIDBODY_SETTER(SetInterpolate, interpolate_, bool)
RIGIDBODY_SETTER(SetCollisionDetection, collisionDetection_, CollisionDetection)
#undef RIGIDBODY_SETTER

void Rigidbody::SetMass(float kg) {
  // NaN fails the comparison and infinity fails isfinite. Unlike loading, a bad value keeps the
  // old mass: after SetMass(2), SetMass(0) leaves 2.
  if (!(kg > 0.0f) || !std::isfinite(kg)) {
    Log::Warning("Rigidbody on {}: mass {} is not positive; unchanged", name(), kg);
    return;
  }
  mass_ = kg;
  if (body_ && system_) system_->ApplySettings(*this);
}
void Rigidbody::SetDrag(float perSecond) {
  // Negative drag becomes 0. The argument order matters: with 0 first, NaN also gives 0, because
  // std::max returns its first argument when the comparison fails.
  drag_ = std::max(0.0f, perSecond);
  if (body_ && system_) system_->ApplySettings(*this);
}
void Rigidbody::SetAngularDrag(float perSecond) {
  angularDrag_ = std::max(0.0f, perSecond);
  if (body_ && system_) system_->ApplySettings(*this);
}
void Rigidbody::SetConstraints(uint32_t freezeFlags) {
  constraints_ = freezeFlags & kFreezeAll;
  if (body_ && system_) system_->ApplySettings(*this);
}

Vec3 Rigidbody::velocity() const {
  const BodyId b = Body();
  return b ? System()->world().LinearVelocity(b) : Vec3(0.0f);
}
void Rigidbody::SetVelocity(const Vec3& v) {
  if (const BodyId b = Body()) System()->world().SetLinearVelocity(b, v);
}
Vec3 Rigidbody::angularVelocity() const {
  const BodyId b = Body();
  return b ? System()->world().AngularVelocity(b) : Vec3(0.0f);
}
void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (const BodyId b = Body()) System()->world().SetAngularVelocity(b, w);
}
Vec3 Rigidbody::position() const {
  const BodyId b = Body();
  // With a body, the simulated pose is the answer, not the transform, which is used only when
  // there is no body.
  return b ? System()->world().GetPose(b).position : transform().position();
}
Quat Rigidbody::rotation() const {
  const BodyId b = Body();
  return b ? System()->world().GetPose(b).rotation : transform().rotation();
}
void Rigidbody::SetPosition(const Vec3& p) {
  transform().SetPosition(p);
  if (const BodyId b = Body()) {
    System()->world().SetPose(b, Pose{p, transform().rotation()});
    // Read after SetPosition so that it covers the version of this very move. The world already
    // has the new pose, and the change counts as seen.
    seenVersion_ = transform().version();
  }
}
void Rigidbody::SetRotation(const Quat& q) {
  transform().SetRotation(q);
  if (const BodyId b = Body()) {
    System()->world().SetPose(b, Pose{transform().position(), q});
    seenVersion_ = transform().version();
  }
}
// Leaves the transform alone, unlike SetPosition: the target goes to the world and the flag
// records the request. Without a body the call has no effect.
void Rigidbody::MovePosition(const Vec3& p) {
  if (const BodyId b = Body()) {
    System()->world().MovePosition(b, p);
    moveRequested_ = true;
  }
}
void Rigidbody::MoveRotation(const Quat& q) {
  if (const BodyId b = Body()) {
    System()->world().MoveRotation(b, q);
    moveRequested_ = true;
  }
}
Vec3 Rigidbody::centerOfMass() const {
  const BodyId b = Body();
  return b ? System()->world().LocalCenterOfMass(b) : centerOfMass_.value_or(Vec3(0.0f));
}
void Rigidbody::SetCenterOfMass(const Vec3& local) {
  // Stored even when there is no body, so that centerOfMass() can still return it.
  centerOfMass_ = local;
  if (const BodyId b = Body()) System()->world().SetCenterOfMass(b, local);
}
void Rigidbody::ResetCenterOfMass() {
  centerOfMass_.reset();
  // The empty optional is not the same as a zero vector, which would set an explicit centre at the
  // object's origin.
  if (const BodyId b = Body()) System()->world().SetCenterOfMass(b, std::nullopt);
}
Vec3 Rigidbody::worldCenterOfMass() const {
  const BodyId b = Body();
  return b ? System()->world().WorldCenterOfMass(b) : transform().position();
}
void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  if (const BodyId b = Body()) System()->world().AddForce(b, force, mode);
}
void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (const BodyId b = Body()) System()->world().AddTorque(b, torque, mode);
}
void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  if (const BodyId b = Body()) System()->world().AddForceAtPosition(b, force, worldPoint, mode);
}
void Rigidbody::AddExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (const BodyId b = Body()) System()->world().AddExplosionForce(b, force, center, radius, upwardsModifier, mode);
}
bool Rigidbody::IsSleeping() const {
  // Tested first because Body() returns an existing body even for an inactive component, and the
  // world would then be asked about it.
  if (!isActiveAndEnabled()) return true;
  const BodyId b = Body();
  return !b || System()->world().IsSleeping(b);
}
void Rigidbody::WakeUp() {
  if (const BodyId b = Body()) System()->world().WakeUp(b);
}
void Rigidbody::Sleep() {
  if (const BodyId b = Body()) System()->world().Sleep(b);
}

// --- Collider ---

Collider::~Collider() = default;

void Collider::Reflect(FieldVisitor& v) {
  v.Field("isTrigger", isTrigger_);
  v.Field("center", center_);
  v.Field("material", material_);
  // Derived classes call this before reading their own fields, so Changed() runs while a box still
  // has its old size. It must therefore only mark the shape, never build it on the spot.
  if (v.IsLoading()) Changed();
}

PhysicsSystem* Collider::System() const { return system_ ? system_ : SystemOf(*this); }

void Collider::OnEnable() {
  if (PhysicsSystem* s = SystemOf(*this)) s->Register(*this);
}
void Collider::OnDisable() {
  if (system_) system_->Unregister(*this);
}
void Collider::OnDestroy() {
  if (system_) system_->Unregister(*this);
}

void Collider::Changed() {
  shapeDirty_ = true;
  if (system_) system_->ColliderChanged();
}

void Collider::SetTrigger(bool on) {
  isTrigger_ = on;
  // The flag goes straight to the world collider without marking the shape dirty, as the geometry
  // stays the same.
  if (collider_ && system_) system_->world().SetColliderTrigger(collider_, on);
}
void Collider::SetCenter(const Vec3& local) {
  center_ = local;
  Changed();
}
void Collider::SetSharedMaterial(AssetPtr<PhysicsMaterial> material) {
  material_ = std::move(material);
  // Makes the next material() call copy again; otherwise it would hand out the shared material for
  // writing.
  ownMaterial_ = false;
  Changed();
}
// The first call replaces material_ with a private copy, or with a default one when there was
// none; later calls return the same object. A material with path "Ice" gives a copy named "Ice
// (Instance)". Don't keep the reference past SetSharedMaterial, which lets go of the copy.
PhysicsMaterial& Collider::material() {
  if (!ownMaterial_) {
    auto copy = std::make_shared<PhysicsMaterial>();
    if (material_) {
      *copy = *material_;
      copy->SetPath(material_->path() + " (Instance)");
    }
    material_ = std::move(copy);
    ownMaterial_ = true;
    Changed();
  }
  return *material_;
}

Rigidbody* Collider::attachedRigidbody() const {
  // Syncing comes first because it can change which body owns the collider. owner_ counts only
  // while the collider has an id in the world.
  if (PhysicsSystem* s = System()) s->SyncTransforms();
  return collider_ ? owner_ : nullptr;
}

std::pair<Vec3, Vec3> Collider::bounds() const {
  PhysicsSystem* s = System();
  if (!s) return {Vec3(0.0f), Vec3(0.0f)};
  // Brings the world up to date with transforms moved since the last step, so the bounds match the
  // object's present place.
  s->SyncTransforms();
  auto b = s->world().ColliderBounds(collider_);
  return b ? *b : std::pair<Vec3, Vec3>{Vec3(0.0f), Vec3(0.0f)};
}

Vec3 Collider::ClosestPoint(const Vec3& point) const {
  PhysicsSystem* s = System();
  if (!s) return point;
  s->SyncTransforms();
  return collider_ ? s->world().ClosestPoint(collider_, point) : point;
}

void BoxCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("size", size_);
}
void BoxCollider::SetSize(const Vec3& size) {
  size_ = size;
  Changed();
}
bool BoxCollider::BuildShape(const Vec3& s, ShapeDesc& out) const {
  out.kind = ShapeKind::Box;
  // The absolute value keeps extents positive under a mirrored scale: size (2, 1, 1) with scale
  // (-3, 1, 1) gives half extents (3, 0.5, 0.5).
  out.halfExtents = glm::abs(size_ * s) * 0.5f;
  return true;
}

void SphereCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("radius", radius_);
}
void SphereCollider::SetRadius(float r) {
  radius_ = r;
  Changed();
}
bool SphereCollider::BuildShape(const Vec3& s, ShapeDesc& out) const {
  out.kind = ShapeKind::Sphere;
  // A sphere cannot be stretched per axis, so the largest scale wins: radius 0.5 with scale (1, 2,
  // 4) gives 2.
  out.radius = std::fabs(radius_) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  return true;
}

void CapsuleCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("radius", radius_);
  v.Field("height", height_);
  v.Field("direction", direction_);
  // BuildShape indexes the scale vector with direction_, so a value outside 0 to 2 must not
  // survive loading.
  if (v.IsLoading() && (direction_ < 0 || direction_ > 2)) {
    Log::Warning("CapsuleCollider on {}: direction {} is not 0, 1 or 2; using 1", name(), direction_);
    direction_ = 1;
  }
}
void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  Changed();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  Changed();
}
void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Warning("CapsuleCollider on {}: direction {} is not 0, 1 or 2", name(), axis);
    return;
  }
  direction_ = axis;
  Changed();
}
// Height follows the scale along the capsule's axis, radius the larger of the other two. The
// height is never less than the two caps: radius 0.5, height 2, direction 1 and scale (3, 1, 1)
// give radius 1.5 and height max(2, 3) = 3, in effect a sphere.
bool CapsuleCollider::BuildShape(const Vec3& s, ShapeDesc& out) const {
  out.kind = ShapeKind::Capsule;
  out.axis = direction_;
  const float along = std::fabs(s[direction_]);
  const float across = direction_ == 0 ? MaxAbs(s.y, s.z) : (direction_ == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y));
  out.radius = std::fabs(radius_) * across;
  out.height = std::max(std::fabs(height_) * along, 2.0f * out.radius);
  return true;
}

void MeshCollider::Reflect(FieldVisitor& v) {
  Collider::Reflect(v);
  v.Field("convex", convex_);
  v.Field("vertices", vertices_);
  v.Field("indices", indices_);
}
void MeshCollider::SetConvex(bool on) {
  convex_ = on;
  Changed();
}
void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  Changed();
}
// Bakes the scale into a copy of the vertices, leaving the stored mesh in local units. On false,
// `out` may be partly filled and must not be used.
bool MeshCollider::BuildShape(const Vec3& s, ShapeDesc& out) const {
  if (vertices_.empty()) {
    Log::Warning("MeshCollider on {} has no mesh", name());
    return false;
  }
  out.kind = convex_ ? ShapeKind::ConvexMesh : ShapeKind::TriangleMesh;
  // `out` may come in holding an earlier mesh, so both arrays are emptied before filling.
  out.vertices.clear();
  out.vertices.reserve(vertices_.size());
  for (const Vec3& p : vertices_) out.vertices.push_back(p * s);
  out.indices.clear();
  for (int i : indices_) {
    // Checked before the cast, since -1 would turn into 4294967295 as an unsigned index.
    if (i < 0) {
      Log::Warning("MeshCollider on {}: negative index {}", name(), i);
      return false;
    }
    out.indices.push_back(uint32_t(i));
  }
  return true;
}

// --- joints ---

Joint::~Joint() = default;

void Joint::Reflect(FieldVisitor& v) {
  v.Field("connectedBody", connectedBody);
  v.Field("anchor", anchor);
  v.Field("axis", axis);
  v.Field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
  v.Field("connectedAnchor", connectedAnchor);
  v.Field("enableCollision", enableCollision);
  v.Field("breakForce", breakForce);
  v.Field("breakTorque", breakTorque);
}
void Joint::OnEnable() {
  if (PhysicsSystem* s = SystemOf(*this)) s->Register(*this);
}
void Joint::OnDisable() {
  if (system_) system_->Unregister(*this);
}
void Joint::OnDestroy() {
  if (system_) system_->Unregister(*this);
}
// False as well for a joint that has not been built in the world yet, so it does not tell "intact"
// from "not there".
bool Joint::broken() const { return system_ && joint_ && system_->world().IsBroken(joint_); }
// Drops the world joint and clears its id, so broken() is false again. pending_ is set even if no
// joint existed, leaving the new one to be made later.
void Joint::Rebuild() {
  if (system_ && joint_) system_->world().DestroyJoint(joint_);
  joint_ = {};
  pending_ = true;
}

void HingeJoint::Reflect(FieldVisitor& v) {
  Joint::Reflect(v);
  v.Field("useLimits", useLimits);
  v.Field("minLimit", minLimit);
  v.Field("maxLimit", maxLimit);
}
// Fills in only what is particular to a hinge; the anchors, axis and break limits of Joint are not
// written here. The limits are copied even when useLimits is false, so a reader of the description
// has to check that flag.
void HingeJoint::Describe(JointDesc& d) const {
  d.kind = JointKind::Hinge;
  d.useLimits = useLimits;
  d.lowerLimit = minLimit;
  d.upperLimit = maxLimit;
}

void CharacterJoint::Reflect(FieldVisitor& v) {
  Joint::Reflect(v);
  v.Field("swingAxis", swingAxis);
  v.Field("swing1Limit", swing1Limit);
  v.Field("swing2Limit", swing2Limit);
  v.Field("twistLimit", twistLimit);
}
// Both swing limits and the twist limit are passed on unchanged, with no clamping or unit
// conversion.
void CharacterJoint::Describe(JointDesc& d) const {
  d.kind = JointKind::ConeTwist;
  d.swingAxis = swingAxis;
  d.swingLimit1 = swing1Limit;
  d.swingLimit2 = swing2Limit;
  d.twistLimit = twistLimit;
}

void SpringJoint::Reflect(FieldVisitor& v) {
  Joint::Reflect(v);
  v.Field("spring", spring);
  v.Field("damper", damper);
}
// Like the other Describe methods, sets the kind along with its own fields, as the kind tells
// which fields of the description count.
void SpringJoint::Describe(JointDesc& d) const {
  d.kind = JointKind::Spring;
  d.spring = spring;
  d.damper = damper;
}

}  // namespace engine
