/*
 * Drives one arrow on a face of a moving prop: picks its mesh, then keeps it placed, turned and
 * scaled to that face. SetObjectMovementController must run first, since the prop's controller is
 * the source of offset, spin, scale and bounds; without one the getters return neutral values and
 * UpdateArrow does nothing. HasMovement and HasRotation decide what a face shows, and both SetMesh
 * and UpdateArrow ask about movement before rotation, so mesh and pose agree. UpdateArrow can
 * clear the mesh but does not choose one, so a change in the prop's motion needs SetMesh again.
 */
#include "src/objects/arrow.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "src/game/color_styles.h"
#include "src/objects/base_object.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/object_movement_controller_3d.h"

#include <algorithm>
#include <cmath>

namespace trickshot {

using engine::Quat;
using engine::Vec3;
using Trigger = ObjectMovementController3D::MovementTrigger;

void Arrow::Reflect(engine::FieldVisitor& v) {
  v.Field("omc", omc);
  v.Field("faceSide", faceSide);
  v.Field("upPosition", upPosition);
  v.Field("downPosition", downPosition);
  v.Field("meshObject", meshObject);
  v.Field("arrowSide", arrowSide);
  v.Field("angle", angle);
}

Vec3 Arrow::WorldAxis(FaceSide side) {
  switch (side) {
    case FaceSide::Up: return {0, 1, 0};
    case FaceSide::Down: return {0, -1, 0};
    case FaceSide::Forward: return {0, 0, 1};
    case FaceSide::Backward: return {0, 0, -1};
    case FaceSide::Right: return {1, 0, 0};
    case FaceSide::Left: return {-1, 0, 0};
  }
  // Reached only by a value outside the enum, which a cast or loaded number could give.
  return {0, 0, 1};
}

void Arrow::SetObjectMovementController(ObjectMovementController3D* controller, FaceSide side) {
  omc = controller;
  faceSide = side;
  // A null controller leaves both positions as they were, and SetMesh then returns before touching
  // the mesh.
  if (controller) {
    downPosition = controller->transform().position();
    upPosition = downPosition + controller->MoveToPosition();
  }
  arrowSide = WorldAxis(side);
  SetMesh();
}

// Looks in the remembered handle, then on the node, and adds a MeshObject as a last resort, so
// callers use the result without a null test.
MeshObject* Arrow::Mesh() {
  if (!meshObject) meshObject = GetComponent<MeshObject>();
  if (!meshObject) meshObject = sceneObject().AddComponent<MeshObject>();
  return meshObject.get();
}

void Arrow::SetMesh() {
  MeshObject* mesh = Mesh();
  const ObjectMovementController3D* c = omc.get();
  if (!c) return;
  if (c->movmentTrigger != Trigger::OnAction) SetMaterial(nullptr);  // an action arrow keeps its button's colour
  MeshAssets* library = MeshAssets::Instance();
  // Movement wins over turning, face by face. With offset (0, 3, 0) and a spin about y, the four
  // side faces get the straight arrow, while Up and Down, which have no movement to show, get the
  // curved one.
  if (c->enabledMovement() && HasMovement()) {
    switch (c->movmentTrigger) {
      case Trigger::OnAction:
        mesh->SetMesh(library ? (c->movementPlayMode == MovementPlayMode::PlayOnce ? library->arrowMesh : library->arrowMesh2Way)
                              : nullptr);
        break;
      case Trigger::Moving: mesh->SetMesh(library ? library->arrowMesh2Way : nullptr); break;
      case Trigger::CustomInput: break;  // the mesh stays as it is
    }
  } else if (c->useRotation && HasRotation()) {
    mesh->SetMesh(library ? library->arrowMeshRotation : nullptr);
  } else {
    mesh->SetMesh(nullptr);
  }
}

bool Arrow::HasMovement() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c || !c->enabledMovement()) return false;
  // A face shows movement when the offset has a part lying in its plane. Offset (2, 0, 0) counts
  // for Up, Down, Forward and Backward, but not for Right and Left, where the arrow would point
  // straight out of the face.
  const Vec3 n = engine::math::SafeNormalize(c->MoveToPosition());
  switch (faceSide) {
    case FaceSide::Up:
    case FaceSide::Down: return n.x != 0 || n.z != 0;
    case FaceSide::Forward:
    case FaceSide::Backward: return n.x != 0 || n.y != 0;
    case FaceSide::Right:
    case FaceSide::Left: return n.y != 0 || n.z != 0;
  }
  return true;
}

bool Arrow::HasRotation() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c || !c->useRotation) return false;
  // The opposite test to HasMovement: here the component along the face's own axis counts, so a
  // spin of (0, 90, 0) shows on Up and Down alone.
  const Vec3 r = GetRotation();
  switch (faceSide) {
    case FaceSide::Up:
    case FaceSide::Down: return r.y != 0;
    case FaceSide::Forward:
    case FaceSide::Backward: return r.z != 0;
    case FaceSide::Right:
    case FaceSide::Left: return r.x != 0;
  }
  return false;
}

Vec3 Arrow::GetSurfaceNormal() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return {0, 0, 1};
  const engine::Transform& t = c->transform();
  switch (faceSide) {
    case FaceSide::Up: return t.up();
    case FaceSide::Down: return -t.up();
    case FaceSide::Forward: return t.forward();
    case FaceSide::Backward: return -t.forward();
    case FaceSide::Right: return t.right();
    case FaceSide::Left: return -t.right();
  }
  return {0, 0, 1};
}

// For Up and Down this equals the surface normal; for the four side faces it is an axis lying in
// the face, such as right for Forward.
Vec3 Arrow::GetRotationAxis() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return {0, 0, 1};
  const engine::Transform& t = c->transform();
  switch (faceSide) {
    case FaceSide::Up: return t.up();
    case FaceSide::Down: return -t.up();
    case FaceSide::Forward: return t.right();
    case FaceSide::Backward: return -t.right();
    case FaceSide::Right: return -t.forward();
    case FaceSide::Left: return t.forward();
  }
  return {0, 0, 1};
}

Vec3 Arrow::GetTargetPosition() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return Vec3(0);
  switch (c->MovementPlayModeType()) {
    case MovementPlayMode::PlayOnce: return c->MoveToPosition();
    case MovementPlayMode::PlayLoopOnce:
    case MovementPlayMode::Loop:
      return c->CurrentState() == MovementState::MoveDown ? -c->MoveToPosition() : c->MoveToPosition();
  }
  return Vec3(0);
}

Vec3 Arrow::GetRotation() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return Vec3(0);
  return c->UseTargetRotation() ? c->TargetRotation() : c->RotationSpeedVector();
}

Vec3 Arrow::GetTargetRotation() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return Vec3(0);
  // A continuous spin comes back negated, unlike in GetRotation; a target rotation has the same
  // sign in both. The mirroring in UpdateArrow is built on this sign.
  return c->UseTargetRotation() ? c->TargetRotation() : -c->RotationSpeedVector();
}

// The smaller of the two scales that span the face, so a uniformly scaled arrow follows the narrow
// side. Scale (4, 1, 2) gives 2 on Up and 1 on Forward.
float Arrow::GetMinimumScale() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return 1;
  const Vec3 s = c->transform().lossyScale();
  switch (faceSide) {
    case FaceSide::Up:
    case FaceSide::Down: return std::min(s.x, s.z);
    case FaceSide::Forward:
    case FaceSide::Backward: return std::min(s.x, s.y);
    case FaceSide::Right:
    case FaceSide::Left: return std::min(s.y, s.z);
  }
  return 1;
}

float Arrow::GetScale() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return 1;
  const Vec3 s = c->transform().lossyScale();
  switch (faceSide) {
    case FaceSide::Up:
    case FaceSide::Down: return s.y;
    case FaceSide::Forward:
    case FaceSide::Backward: return s.z;
    case FaceSide::Right:
    case FaceSide::Left: return s.x;
  }
  return 1;
}

// Half the unscaled bounds along the face's axis; UpdateArrow multiplies it by GetScale. Without a
// combined mesh it is 1.
float Arrow::GetExtent() const {
  const ObjectMovementController3D* c = omc.get();
  if (!c || !c->CombinedMesh()) return 1;
  const Vec3 e = c->CombinedMesh()->bounds().extents;
  switch (faceSide) {
    case FaceSide::Up:
    case FaceSide::Down: return e.y;
    case FaceSide::Forward:
    case FaceSide::Backward: return e.z;
    case FaceSide::Right:
    case FaceSide::Left: return e.x;
  }
  return 1;
}

Quat Arrow::FaceRotation(const Vec3& along, const Vec3& n) {
  const Vec3 v = engine::math::ProjectOnPlane(along, n);
  // A direction nearly parallel to the normal leaves no usable projection, so world up, projected
  // on the face, stands in. On a horizontal face world up vanishes too, hence the identity
  // rotation there.
  if (glm::length(v) >= 0.001f) return engine::math::LookRotation(v, n);
  const Vec3 unit = engine::math::SafeNormalize(n);
  if (glm::length(unit - Vec3(0, 1, 0)) < 1e-5f || glm::length(unit + Vec3(0, 1, 0)) < 1e-5f) return Quat(1, 0, 0, 0);
  return engine::math::LookRotation(engine::math::ProjectOnPlane(Vec3(0, 1, 0), n), n);
}

void Arrow::UpdateArrow() {
  const ObjectMovementController3D* c = omc.get();
  if (!c) return;
  const bool movement = HasMovement();
  if (!movement && !HasRotation()) {
    Mesh()->SetMesh(nullptr);
    return;
  }
  const Vec3 n = GetSurfaceNormal();
  float sign = 1;
  if (movement) {
    // FaceRotation aims the look axis along the offset's part in the face; the further 90 degrees
    // about the normal bring another in-plane axis of the model onto that line.
    transform().SetRotation(engine::math::AngleAxis(90, n) * FaceRotation(GetTargetPosition(), n));
  } else {
    const Vec3 g = GetTargetRotation();
    // A target rotation adds no spin, so the angle then stays where it is.
    const Vec3 s = c->UseTargetRotation() ? Vec3(0) : c->RotationSpeedVector() * engine::Time::fixedDeltaTime();
    // The near face of each axis turns with the spin, the far one against it; a turn against
    // the arrow's own sense mirrors it.
    auto near = [&](float spin, float goal) {
      // With a spin of 90 about y, GetTargetRotation gives -90: Up adds to the angle and is
      // mirrored, while Down subtracts and is not.
      angle += spin;
      sign = goal < 0 ? -1.0f : 1.0f;
    };
    auto far = [&](float spin, float goal) {
      angle -= spin;
      sign = goal > 0 ? -1.0f : 1.0f;
    };
    switch (faceSide) {
      case FaceSide::Up: near(s.y, g.y); break;
      case FaceSide::Down: far(s.y, g.y); break;
      case FaceSide::Forward: near(s.z, g.z); break;
      case FaceSide::Backward: far(s.z, g.z); break;
      case FaceSide::Right: near(s.x, g.x); break;
      case FaceSide::Left: far(s.x, g.x); break;
    }
    // The angle above runs on regardless; just the node's rotation waits until movement is
    // activated.
    if (c->MovementActivated()) transform().SetRotation(engine::math::AngleAxis(angle, n) * FaceRotation(g, n));
  }
  const float m = GetMinimumScale();
  // The mirror is a negative x scale, so its size must stay equal to the other two axes.
  transform().SetLocalScale({sign * m, m, m});
  // On the face of the prop's bounds, measured from the bounds' centre: the models stand on
  // their base, so the centre is not the prop's origin.
  Vec3 centre(0);
  if (c->CombinedMesh()) centre = c->CombinedMesh()->bounds().center * c->transform().lossyScale();
  // For a model 1 high standing on its base, centre and extent are both 0.5 in y; at scale 4 the
  // Up arrow sits at 2 + 2 = 4 and the Down arrow at 2 - 2 = 0.
  transform().SetLocalPosition(centre + arrowSide * GetExtent() * GetScale());
}

void Arrow::SetMaterial(const engine::MaterialPtr& material) {
  MeshObject* mesh = Mesh();
  if (material) {
    mesh->SetMaterial(material);
    return;
  }
  // When the theme has no such material either, the mesh keeps the one it has.
  if (const engine::MaterialPtr& neutral = BaseObject::CurrentTheme().objectsMaterial) mesh->SetMaterial(neutral);
}

}  // namespace trickshot
