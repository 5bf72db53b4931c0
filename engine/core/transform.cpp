/*
 * Keeps local placement as the stored truth and derives world matrices and rotations lazily
 * through the parents. Writes end in MarkDirty, which invalidates the whole subtree and gives it
 * new versions; reads go through UpdateWorld, which recomputes only what is dirty. World setters
 * convert into the parent's space and store local values. Changing the parent also updates the
 * sibling lists, the persistent mark and the active state, in that order.
 */
#include "engine/core/transform.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
// Shared by all transforms, so a version number is handed out only once; it starts at the value
// each new transform carries.
uint64_t g_versionCounter = 1;
uint64_t NextVersion() { return ++g_versionCounter; }

// Scaling the rotation's columns in place equals translation * rotation * scale, so scale applies
// first, along the object's own axes.
Mat4 Compose(const Vec3& p, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(p, 1);
  return m;
}
}  // namespace

uint64_t Transform::latestVersion() { return g_versionCounter; }

static uint64_t g_hierarchyChanges = 0;
uint64_t Transform::hierarchyChanges() { return g_hierarchyChanges; }

void Transform::MarkDirty() {
  version_ = NextVersion();
  if (dirty_) {
    // Already dirty: descendants were marked when it became dirty, but their versions must still
    // move so that observers see this second change.
    for (Transform* c : children_) c->MarkDirty();
    return;
  }
  dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Mat4 local = Compose(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // Asking the parent brings every ancestor up to date first, so a clean transform never sits
    // below a dirty one.
    world_ = parent_->localToWorldMatrix() * local;
    // Rotation is cached apart from the matrix, whose columns also carry scale; normalizing stops
    // rounding errors from building up down the chain.
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }

Quat Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  // Multiplies per axis and ignores rotation: a local scale of (3, 1, 1) under a parent of (2, 1,
  // 1) gives (6, 1, 1).
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetPosition(const Vec3& p) {
  localPosition_ = parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1)) : p;
  MarkDirty();
}

void Transform::SetRotation(const Quat& q) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  MarkDirty();
}

// Both setters convert against the parent alone, so neither disturbs the other's result; the
// version moves twice.
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1)); }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
// A w of 0 leaves out the translation but keeps scale, which TransformDirection ignores.
Vec3 Transform::TransformVector(const Vec3& v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0)); }
Vec3 Transform::InverseTransformVector(const Vec3& v) const { return Vec3(worldToLocalMatrix() * Vec4(v, 0)); }

void Transform::Translate(const Vec3& delta, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
  Quat q = math::Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
  Quat q = math::AngleAxis(degrees, axis);
  if (space == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& worldUp) {
  Vec3 d = worldTarget - position();
  // A target at the object's own position gives no direction to face, so the rotation is kept.
  if (glm::length(d) < math::kEpsilon) return;
  SetRotation(math::LookRotation(d, worldUp));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return children_[size_t(index)];
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>& list = parent_ ? parent_->children_ : owner_->scene().roots();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : int(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The index counts positions with this transform already taken out: moving A to 1 in [A, B, C]
    // leaves [B, C], then gives [B, A, C]. SetAsLastSibling passes the full count, one too many by
    // now, and is clamped here.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
  } else {
    Scene& scene = owner_->scene();
    scene.RemoveRoot(this);
    scene.AddRoot(this, index);
  }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() : int(owner_->scene().roots().size())); }

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty() && current) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // The first live child with the name is taken without backtracking, so a later sibling of the
    // same name is not tried if the rest of the path fails.
    for (Transform* c : current->children_)
      if (c->owner_->name() == part && !c->owner_->IsDestroyed()) {
        next = c;
        break;
      }
    current = next;
    // For "Arm/Hand" the first pass matches "Arm" and leaves "Hand"; without a slash the path
    // becomes empty and the loop ends.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path never leaves this transform and yields null rather than the transform itself.
  return const_cast<Transform*>(current == this ? nullptr : current);
}

// Must run while parent_ still names the old parent, since that decides which list is searched.
void Transform::RemoveFromParentList() {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  } else {
    owner_->scene().RemoveRoot(this);
  }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf counts the transform itself, so parenting an object to itself is refused here as
  // well.
  if (parent && parent->IsChildOf(this)) {
    Log::Warning("Cannot parent {} under its own descendant {}", owner_->name(), parent->owner_->name());
    return;
  }
  if (parent && &parent->owner_->scene() != &owner_->scene()) {
    Log::Warning("Cannot parent {} under an object of another scene", owner_->name());
    return;
  }
  // The world pose is read before the links change, because afterwards it would be derived through
  // the new parent.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();

  RemoveFromParentList();
  parent_ = parent;
  ++g_hierarchyChanges;
  if (parent_) parent_->children_.push_back(this);
  else owner_->scene().AddRoot(this);

  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(worldPos, 1));
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
      Vec3 ps = parent_->lossyScale();
      // A world scale of 6 under a parent scale of 2 becomes 3; an axis where the parent's scale
      // is 0 gets 0 instead of a division by zero.
      localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                         ps.z != 0 ? worldScale.z / ps.z : 0);
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local values stay, as the world pose now follows another parent; the
  // writes above bypass the setters.
  MarkDirty();
  if (owner_->persistent_ && parent_) owner_->persistent_ = false;  // only top-level objects persist
  // Comes last because it may run hooks, which then see the finished links and pose. An object
  // moved under an inactive parent is switched off here.
  owner_->RefreshActive(parent_ ? parent_->owner_->activeInHierarchy() : true);
}

void Transform::DetachChildren() {
  // SetParent removes each child from children_, so the loop needs its own copy.
  std::vector<Transform*> copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

}  // namespace engine
