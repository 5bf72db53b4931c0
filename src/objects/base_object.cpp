#include "src/objects/base_object.h"

namespace trickshot {

void BaseObject::Reflect(engine::FieldVisitor& v) {
  v.Field("objectType", objectType);
  v.Field("meshName", meshName);
  v.Field("startMovementOnBulletHit", startMovementOnBulletHit);
  v.Field("startMovementOnDynamicHit", startMovementOnDynamicHit);
  v.Field("killBulletOnHit", killBulletOnHit);
  v.Field("selectedColorIndex", selectedColorIndex);
  v.Field("useDefaultColor", useDefaultColor);
  v.Field("disableColliders", disableColliders);
}

}  // namespace trickshot
