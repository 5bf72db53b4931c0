// BaseObject: the mesh-backed prop of a level. Its kind decides the behaviour it drives and the
// layer, material and tint it takes.
#pragma once

#include "src/foundation/small_components.h"
#include "src/meshes/object_type.h"

#include <string>

namespace trickshot {

class BaseObject : public CommonBehaviour {
  TRICKSHOT_TYPE(BaseObject)
 public:
  // The prop's kind (shared with the mesh library, which keeps one list of models per kind).
  using ObjectType = trickshot::ObjectType;

  ObjectType objectType = ObjectType::StaticObject;
  std::string meshName;
  bool startMovementOnBulletHit = false;
  bool startMovementOnDynamicHit = false;
  bool killBulletOnHit = false;
  int selectedColorIndex = -1;
  bool useDefaultColor = false;
  bool disableColliders = false;

  void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace trickshot

