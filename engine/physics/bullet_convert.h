// Conversions between the engine's math types and Bullet's (internal to engine/physics).
// Both use the same numbers for the same rotation, so values pass straight through.
#pragma once

#include "engine/physics/physics_types.h"

#include <btBulletDynamicsCommon.h>

namespace engine::bt {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Unit quaternion; a zero or non-finite one becomes the identity.
inline btQuaternion ToBt(const Quat& q) {
  const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!(len2 > 1e-12f) || !std::isfinite(len2)) return btQuaternion::getIdentity();
  const float inv = 1.0f / std::sqrt(len2);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose ToPose(const btTransform& t) { return Pose{ToVec(t.getOrigin()), ToQuat(t.getRotation())}; }

}  // namespace engine::bt
