// Arrow: one of the six arrows of a moving prop, on one face of the prop's bounds. A face along
// which the prop moves shows a one-way or two-way arrow pointing along the offset (turned back
// while the prop moves down); a face about whose axis the prop turns shows the curved arrow,
// turning with it; any other face shows nothing. The arrows sit under the prop's
// "ArrowTransform" holder, which has unit world scale, and are placed again every frame.
#pragma once

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "src/meshes/mesh_object.h"

namespace trickshot {

class ObjectMovementController3D;

// A face of a moving prop's bounds.
enum class FaceSide : int { Up = 0, Down = 1, Forward = 2, Backward = 3, Right = 4, Left = 5 };
inline constexpr int kFaceSideCount = 6;

class Arrow : public engine::Behaviour {
  TRICKSHOT_TYPE(Arrow)
 public:
  engine::Handle<ObjectMovementController3D> omc;
  FaceSide faceSide = FaceSide::Up;
  engine::Vec3 upPosition{0}, downPosition{0};  // taken when attached; not read afterwards
  engine::Handle<MeshObject> meshObject;
  engine::Vec3 arrowSide{0};  // the side's world axis
  float angle = 90;           // degrees, the running angle of a rotation arrow

  void Reflect(engine::FieldVisitor& v) override;

  // The side's world axis: Up (0, 1, 0), Down, Forward (0, 0, 1), Backward, Right (1, 0, 0), Left.
  static engine::Vec3 WorldAxis(FaceSide side);

  void SetObjectMovementController(ObjectMovementController3D* controller, FaceSide side);
  // Chooses the mesh: one-way or two-way arrow for movement, the curved one for turning, or none.
  void SetMesh();
  void UpdateMesh() { SetMesh(); }
  bool HasMovement() const;
  bool HasRotation() const;
  // The side's axis on the prop's node (its up, -up, forward, -forward, right, -right).
  engine::Vec3 GetSurfaceNormal() const;
  engine::Vec3 GetRotationAxis() const;
  // The offset the arrow points along: reversed while a looping prop moves down.
  engine::Vec3 GetTargetPosition() const;
  engine::Vec3 GetRotation() const;
  engine::Vec3 GetTargetRotation() const;
  float GetMinimumScale() const;
  float GetScale() const;
  float GetExtent() const;
  // Places, orients and scales the arrow on its face.
  void UpdateArrow();
  // The material, or the theme's objects material for none.
  void SetMaterial(const engine::MaterialPtr& material);

  void Update() override { UpdateArrow(); }

 private:
  MeshObject* Mesh();
  // The look rotation along `along` projected on the face plane, with the face normal `n` as up.
  static engine::Quat FaceRotation(const engine::Vec3& along, const engine::Vec3& n);
};

}  // namespace trickshot

TRICKSHOT_ENUM_NAMES(trickshot::FaceSide, "Up", "Down", "Forward", "Backward", "Right", "Left")
