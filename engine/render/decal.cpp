/*
 * Builds a decal as a plain scene object: one quad mesh shared by the decals, turned to face out
 * of the surface, with the caller's material and no shadow of its own.
 */
#include "engine/render/decal.h"

#include "engine/core/scene_object.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/renderer.h"

namespace engine {

const MeshPtr& DecalQuad() {
  // Built on the first call and kept by this static pointer until the program ends.
  static const MeshPtr quad = meshes::Quad();
  return quad;
}

SceneObject* CreateDecal(Scene& scene, const Vec3& point, const Vec3& normal, float size, MaterialPtr material,
                         Transform* parent, float spin) {
  const Vec3 n = math::SafeNormalize(normal);
  SceneObject* object = scene.CreateObject("Decal", parent);
  // Facing -normal: the quad's visible side (-Z) then faces out of the surface.
  const Vec3 up = std::abs(n.y) > 0.99f ? math::Forward() : math::Up();
  // The up vector must not run parallel to the view direction, hence the switch to Forward for
  // floors and ceilings. A zero normal falls back to facing Forward.
  Quat rotation = math::LookRotation(n == Vec3(0) ? math::Forward() : -n, up);
  // Multiplying on the right spins the quad about its own forward axis, so it stays flat on the
  // surface.
  rotation = rotation * math::AngleAxis(spin, math::Forward());
  // The 0.002 unit lift along the normal separates the quad from the surface it marks.
  object->transform().SetPositionAndRotation(point + n * 0.002f, rotation);
  object->transform().SetLocalScale(Vec3(size, size, 1));
  object->AddComponent<MeshFilter>()->SetSharedMesh(DecalQuad());
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->SetSharedMaterial(std::move(material));
  renderer->shadowCasting = ShadowCasting::Off;
  return object;
}

}  // namespace engine
