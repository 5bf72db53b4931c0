// Rigidbody2D and the 2D colliders: fields, reflection and the calls that reach the world.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/rigidbody2d.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Reaches the 2D system through the component's scene and engine. Null when the scene has no
// engine, so callers test the result.
Physics2DSystem* SystemOf(const Component& c) {
  Engine* engine = c.sceneObject().scene().engine();
  return engine ? engine->GetSystem<Physics2DSystem>() : nullptr;
}
bool Finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// GetPath returns a reference, so an out-of-range index needs an empty path that outlives the
// call.
const std::vector<Vec2> kNoPath;
}  // namespace

Transform* Collision2D::transform() const { return sceneObject ? &sceneObject->transform() : nullptr; }
Transform* RaycastHit2D::transform() const { return collider ? &collider->transform() : nullptr; }

// --- Rigidbody2D ---

Rigidbody2D::~Rigidbody2D() = default;

// Loaded values bypass the setters and their checks, so they are repaired here. Apply then pushes
// them to a body that already exists; without one the fields wait until SyncBody creates it.
void Rigidbody2D::Reflect(FieldVisitor& v) {
  v.Field("bodyType", bodyType_);
  v.Field("useAutoMass", useAutoMass_);
  v.Field("mass", mass_);
  v.Field("gravityScale", gravityScale_);
  v.Field("drag", drag_);
  v.Field("angularDrag", angularDrag_);
  v.Field("freezeRotation", freezeRotation_);
  v.Field("interpolate", interpolate_);
  v.Field("collisionDetection", collisionDetection_);
  if (v.IsLoading()) {
    // Written as a negated test so that NaN fails too; mass_ <= 0 would let it through.
    if (!(mass_ > 0.0f) || !std::isfinite(mass_)) {
      Log::Warning("Rigidbody2D on {}: mass {} is not positive; using 1 kg", name(), mass_);
      mass_ = 1.0f;
    }
    if (!std::isfinite(gravityScale_)) {
      Log::Warning("Rigidbody2D on {}: gravity scale is not finite; using 1", name());
      gravityScale_ = 1.0f;
    }
    drag_ = std::isfinite(drag_) ? std::max(0.0f, drag_) : 0.0f;
    angularDrag_ = std::isfinite(angularDrag_) ? std::max(0.0f, angularDrag_) : 0.05f;
    Apply();
  }
}

Physics2DSystem* Rigidbody2D::System() const { return system_ ? system_ : SystemOf(*this); }

void Rigidbody2D::OnEnable() {
  if (Physics2DSystem* s = SystemOf(*this)) s->Register(*this);
}
// Passing false keeps the world body, only disabled, so that enabling again reuses it. OnDestroy
// passes true and the body goes.
void Rigidbody2D::OnDisable() {
  if (system_) system_->Unregister(*this, false);
}
void Rigidbody2D::OnDestroy() {
  if (system_) system_->Unregister(*this, true);
}

// Creates the body on first use: an enabled component without one goes through EnsureBody, which
// may run a full sync, hence the const_cast in a const getter. A disabled component gets whatever
// id it has, possibly an empty one, so callers test it.
Body2DId Rigidbody2D::Body() const {
  if (body_ || !isActiveAndEnabled()) return body_;
  Physics2DSystem* s = System();
  return s ? s->EnsureBody(const_cast<Rigidbody2D&>(*this)) : Body2DId{};
}

// Does nothing before the body exists, since SyncBody reads the same fields on creation. A change
// to or from Static destroys the body here, so an id fetched before the call must not be used
// after it.
void Rigidbody2D::Apply() {
  if (body_ && system_) system_->ApplySettings(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  bodyType_ = type;
  Apply();
}
void Rigidbody2D::SetKinematic(bool on) { SetBodyType(on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }
void Rigidbody2D::SetUseAutoMass(bool on) {
  useAutoMass_ = on;
  Apply();
}
float Rigidbody2D::mass() const {
  const Body2DId b = Body();
  return b && bodyType_ == RigidbodyType2D::Dynamic ? System()->world().Mass(b) : mass_;
}
void Rigidbody2D::SetMass(float kg) {
  if (!(kg > 0.0f) || !std::isfinite(kg)) {
    Log::Warning("Rigidbody2D on {}: mass {} is not positive; unchanged", name(), kg);
    return;
  }
  // Stored even while auto mass is on; ApplySettings starts to use it once auto mass is switched
  // off.
  mass_ = kg;
  Apply();
}
void Rigidbody2D::SetGravityScale(float scale) {
  if (!std::isfinite(scale)) {
    Log::Warning("Rigidbody2D on {}: gravity scale is not finite; unchanged", name());
    return;
  }
  gravityScale_ = scale;
  Apply();
}
void Rigidbody2D::SetDrag(float perSecond) {
  if (!std::isfinite(perSecond)) return;
  drag_ = std::max(0.0f, perSecond);
  Apply();
}
void Rigidbody2D::SetAngularDrag(float perSecond) {
  if (!std::isfinite(perSecond)) return;
  angularDrag_ = std::max(0.0f, perSecond);
  Apply();
}
void Rigidbody2D::SetFreezeRotation(bool on) {
  freezeRotation_ = on;
  Apply();
}
void Rigidbody2D::SetInterpolate(bool on) {
  interpolate_ = on;
  // PhysicsStep refreshes the previous pose only for interpolating bodies, so switching on without
  // this reset would blend from an old pose.
  if (body_ && system_) system_->ResetInterpolation(*this);
}
void Rigidbody2D::SetCollisionDetection(CollisionDetection2D mode) {
  collisionDetection_ = mode;
  Apply();
}

Vec2 Rigidbody2D::velocity() const {
  const Body2DId b = Body();
  return b ? System()->world().Velocity(b) : Vec2(0.0f);
}
// Without a body the value is dropped, not kept for later. The same goes for the calls below that
// only forward to the world.
void Rigidbody2D::SetVelocity(const Vec2& v) {
  if (const Body2DId b = Body()) System()->world().SetVelocity(b, v);
}
float Rigidbody2D::angularVelocity() const {
  const Body2DId b = Body();
  return b ? System()->world().AngularVelocity(b) : 0.0f;
}
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (const Body2DId b = Body()) System()->world().SetAngularVelocity(b, degreesPerSecond);
}
// Prefers the world's pose to the transform's, since PreRender may have left a blended pose in the
// transform.
Vec2 Rigidbody2D::position() const {
  const Body2DId b = Body();
  if (b) return System()->world().Position(b);
  if (Physics2DSystem* s = System()) return s->FlatPosition(transform());
  const Vec3 p = transform().position();
  return {p.x, p.y};
}
float Rigidbody2D::rotation() const {
  const Body2DId b = Body();
  if (b) return System()->world().Angle(b);
  if (Physics2DSystem* s = System()) return s->FlatAngle(transform());
  return transform().eulerAngles().z;
}
void Rigidbody2D::SetPosition(const Vec2& p) {
  if (!Finite(p)) {
    Log::Warning("Rigidbody2D on {}: position is not finite; unchanged", name());
    return;
  }
  Physics2DSystem* s = System();
  if (!s) {
    const Vec3 now = transform().position();
    transform().SetPosition({p.x, p.y, now.z});
    return;
  }
  // Works in plane space: x and y are replaced, while the depth z is read from the current
  // transform and kept.
  transform().SetPosition(s->FromPlane({p.x, p.y, s->ToPlane(transform().position()).z}));
  // The transform is written first because Body() may create the body right here, and SyncBody
  // places it from the transform.
  if (const Body2DId b = Body()) {
    s->world().SetPose(b, p, s->world().Angle(b));
    // Marks the new transform as already seen. Otherwise the next SyncBody would take it for a
    // move by game code and, for a kinematic body, push towards it.
    seenVersion_ = transform().version();
    s->ResetInterpolation(*this);
  }
}
void Rigidbody2D::SetRotation(float degrees) {
  if (!std::isfinite(degrees)) {
    Log::Warning("Rigidbody2D on {}: rotation is not finite; unchanged", name());
    return;
  }
  Physics2DSystem* s = System();
  if (!s) {
    const Vec3 e = transform().eulerAngles();
    transform().SetRotation(math::Euler(e.x, e.y, degrees));
    return;
  }
  const Vec3 e = math::EulerAngles(s->ToPlane(transform().rotation()));
  transform().SetRotation(s->FromPlane(math::Euler(e.x, e.y, degrees)));
  if (const Body2DId b = Body()) {
    s->world().SetPose(b, s->world().Position(b), degrees);
    seenVersion_ = transform().version();
    s->ResetInterpolation(*this);
  }
}
// Hands the target to the world and leaves the transform alone; the result arrives there with
// WriteBack after a step.
void Rigidbody2D::MovePosition(const Vec2& p) {
  if (const Body2DId b = Body()) System()->world().MovePosition(b, p);
}
void Rigidbody2D::MoveRotation(float degrees) {
  if (const Body2DId b = Body()) System()->world().MoveRotation(b, degrees);
}
void Rigidbody2D::AddForce(const Vec2& force, ForceMode mode) {
  if (const Body2DId b = Body()) System()->world().AddForce(b, force, mode);
}
void Rigidbody2D::AddTorque(float torque, ForceMode mode) {
  if (const Body2DId b = Body()) System()->world().AddTorque(b, torque, mode);
}
bool Rigidbody2D::IsSleeping() const {
  if (!isActiveAndEnabled()) return true;
  const Body2DId b = Body();
  return !b || System()->world().IsSleeping(b);
}
void Rigidbody2D::WakeUp() {
  if (const Body2DId b = Body()) System()->world().WakeUp(b);
}
void Rigidbody2D::Sleep() {
  if (const Body2DId b = Body()) System()->world().Sleep(b);
}

// --- BodyFrame2D ---

Vec2 BodyFrame2D::ToBody(const Vec2& local) const {
  // Goes from local to world, then to the plane, then relative to the body and turned back by its
  // angle. With the body at (2, 0) and 90 degrees, a plane point (2, 3) gives d = (0, 3) and the
  // result (3, 0).
  const Vec3 w = planeInverse * object->TransformPoint({local.x, local.y, 0.0f});
  const Vec2 d = Vec2(w.x, w.y) - bodyPosition;
  const float a = -bodyAngle * math::kDeg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  return {c * d.x - s * d.y, s * d.x + c * d.y};
}
float BodyFrame2D::AngleToBody() const {
  return math::EulerAngles(planeInverse * object->rotation()).z - bodyAngle;
}
Vec2 BodyFrame2D::Scale() const {
  const Vec3 s = object->lossyScale();
  return {s.x, s.y};
}

// --- Collider2D ---

Collider2D::~Collider2D() = default;

void Collider2D::Reflect(FieldVisitor& v) {
  v.Field("isTrigger", isTrigger_);
  v.Field("offset", offset_);
  v.Field("density", density_);
  v.Field("friction", friction_);
  v.Field("bounciness", bounciness_);
  if (v.IsLoading()) {
    if (!Finite(offset_)) {
      Log::Warning("{} on {}: offset is not finite; using (0, 0)", TypeName(), name());
      offset_ = Vec2(0.0f);
    }
    density_ = std::isfinite(density_) ? std::max(0.0f, density_) : 1.0f;
    friction_ = std::isfinite(friction_) ? std::max(0.0f, friction_) : 0.4f;
    bounciness_ = std::isfinite(bounciness_) ? std::clamp(bounciness_, 0.0f, 1.0f) : 0.0f;
    Changed();
  }
}

Physics2DSystem* Collider2D::System() const { return system_ ? system_ : SystemOf(*this); }

void Collider2D::OnEnable() {
  if (Physics2DSystem* s = SystemOf(*this)) s->Register(*this);
}
void Collider2D::OnDisable() {
  if (system_) system_->Unregister(*this);
}
void Collider2D::OnDestroy() {
  if (system_) system_->Unregister(*this);
}

// Only sets flags. SyncCollider rebuilds the shape at the next sync, so several setters in a row
// cost one rebuild. Clearing shapeFailed_ drops the verdict on the old shape.
void Collider2D::Changed() {
  shapeDirty_ = true;
  shapeFailed_ = false;
}

void Collider2D::SetTrigger(bool on) {
  isTrigger_ = on;
  Changed();
}
void Collider2D::SetOffset(const Vec2& local) {
  if (!Finite(local)) {
    Log::Warning("{} on {}: offset is not finite; unchanged", TypeName(), name());
    return;
  }
  offset_ = local;
  Changed();
}
void Collider2D::SetDensity(float kgPerSquareMetre) {
  if (!std::isfinite(kgPerSquareMetre)) return;
  density_ = std::max(0.0f, kgPerSquareMetre);
  Changed();
}
void Collider2D::SetFriction(float coefficient) {
  if (!std::isfinite(coefficient)) return;
  friction_ = std::max(0.0f, coefficient);
  Changed();
}
void Collider2D::SetBounciness(float restitution) {
  if (!std::isfinite(restitution)) return;
  bounciness_ = std::clamp(restitution, 0.0f, 1.0f);
  Changed();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // owner_ depends on the hierarchy, so it is brought up to date first. A refused shape keeps its
  // owner_ but has no collider_, and reports null.
  if (Physics2DSystem* s = System()) s->SyncTransforms();
  return collider_ ? owner_ : nullptr;
}

bool Collider2D::OverlapPoint(const Vec2& point) const {
  Physics2DSystem* s = System();
  if (!s) return false;
  s->SyncTransforms();
  return collider_ && s->world().ColliderContains(collider_, point);
}

void BoxCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v.Field("size", size_);
}
void BoxCollider2D::SetSize(const Vec2& size) {
  size_ = size;
  Changed();
}
bool BoxCollider2D::BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const {
  out.kind = Shape2DKind::Box;
  // Size (2, 1) at scale (-3, 2) becomes (6, 2): mirroring must not give a negative size.
  out.size = glm::abs(size_ * frame.Scale());
  out.offset = frame.ToBody(offset());
  out.angle = frame.AngleToBody();
  return true;
}

void CircleCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v.Field("radius", radius_);
}
void CircleCollider2D::SetRadius(float r) {
  radius_ = r;
  Changed();
}
bool CircleCollider2D::BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const {
  const Vec2 s = glm::abs(frame.Scale());
  out.kind = Shape2DKind::Circle;
  // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale (-3, 2) gives
  // 1.5.
  out.radius = std::fabs(radius_) * std::max(s.x, s.y);
  out.offset = frame.ToBody(offset());
  return true;
}

void PolygonCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v.Field("paths", paths_);
  if (v.IsLoading()) Changed();
}
const std::vector<Vec2>& PolygonCollider2D::points() const { return GetPath(0); }
void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
  if (paths_.empty()) paths_.emplace_back();
  paths_[0] = std::move(points);
  Changed();
}
void PolygonCollider2D::SetPathCount(int count) {
  if (count < 0) {
    Log::Warning("PolygonCollider2D on {}: path count {} is negative", name(), count);
    return;
  }
  // Growing adds empty paths, which BuildShape skips; shrinking drops the last ones. At 0 there is
  // nothing to build and the next sync takes the collider out of the world.
  paths_.resize(size_t(count));
  Changed();
}
const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
  return index >= 0 && index < pathCount() ? paths_[size_t(index)] : kNoPath;
}
bool PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
  // The list does not grow here: SetPathCount has to make room first.
  if (index < 0 || index >= pathCount()) {
    Log::Warning("PolygonCollider2D on {}: path {} is out of range (count {})", name(), index, pathCount());
    return false;
  }
  paths_[size_t(index)] = std::move(points);
  Changed();
  return true;
}
void PolygonCollider2D::CreatePrimitive(int sides, const Vec2& scale, const Vec2& center) {
  if (sides < 3) {
    Log::Warning("PolygonCollider2D on {}: a primitive needs 3 or more sides, got {}", name(), sides);
    return;
  }
  std::vector<Vec2> ring;
  // For a positive scale the corners run counterclockwise from the top, and scale is the full
  // width and height of the ellipse they lie on. Four sides at scale (1, 1) around (0, 0) give (0,
  // 0.5), (-0.5, 0), (0, -0.5) and (0.5, 0).
  for (int i = 0; i < sides; ++i) {
    const float a = (360.0f * float(i) / float(sides) + 90.0f) * math::kDeg2Rad;  // a corner at the top
    ring.push_back(center + 0.5f * scale * Vec2(std::cos(a), std::sin(a)));
  }
  paths_ = {std::move(ring)};
  Changed();
}
bool PolygonCollider2D::BuildShape(const BodyFrame2D& frame, Collider2DDesc& out) const {
  out.kind = Shape2DKind::Polygon;
  out.paths.clear();
  for (const std::vector<Vec2>& path : paths_) {
    if (path.empty()) continue;  // an empty path adds nothing
    std::vector<Vec2>& mapped = out.paths.emplace_back();
    // The offset is added in collider space and mapped with the point, so the paths end up in body
    // space and out.offset and out.angle are not set.
    for (const Vec2& p : path) mapped.push_back(frame.ToBody(p + offset()));
  }
  if (out.paths.empty()) {
    Log::Warning("PolygonCollider2D on {} has no points", name());
    // SyncCollider then detaches the collider and waits for a change before asking again, so the
    // warning is not repeated each step.
    return false;
  }
  return true;
}

}  // namespace engine
