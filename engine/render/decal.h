// Decals: flat marks on surfaces (bullet holes). A decal is an ordinary object with a quad mesh
// and a "Decal" material, placed at the hit point with its forward axis along the surface's
// inward normal; the Decal shader draws it just above the surface so it never flickers.
#pragma once

#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

// The quad every decal shares (unit size, facing -Z).
const MeshPtr& DecalQuad();

// A new decal object of `size` units at `point` on a surface with outward `normal`, under
// `parent` (null: the scene's top level). `spin` turns it about the normal, in degrees.
SceneObject* CreateDecal(Scene& scene, const Vec3& point, const Vec3& normal, float size, MaterialPtr material,
                         Transform* parent = nullptr, float spin = 0);

}  // namespace engine
