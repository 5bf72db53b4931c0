// Loaders for the generated content the engine's own store does not read by itself:
// animation clips, animator controllers, physics materials and materials as JSON documents
// {"type": "AnimationClip", ...fields}, and PNG textures. A document naming another type than
// the one asked for is reported and gives null.
//
// A material document: {"type": "Material", "shader": "Lit", "color": "#FFFFFF",
//   "emissionColor": "#000000", "emission": false, "mainTexture": "Textures/BulletHole",
//   "renderQueue": -1, "keywords": []}.
#pragma once

namespace trickshot {

// Registers the loaders and every component type the generated templates use (render, physics,
// animation, mesh and pool components) and the MeshAssets data asset. Safe to call more than once.
void RegisterContentLoaders();

}  // namespace trickshot
