// The humanoid rig every character and the player share: eleven rigid parts on a bone tree, and
// the poses and clips made on it. Bones are named so clip paths read "Hips/Chest/UpperArm.R".
// Characters face +z; their right is +x. A pose is Euler angles (degrees) per bone plus a hip
// offset; clips key poses over time with eased tangents.
#pragma once

#include "engine/anim/animation_clip.h"
#include "tools/models/kit_mesh.h"

#include <map>
#include <string>
#include <vector>

namespace trickshot::models {

struct Bone {
  const char* name;
  const char* parent;  // null for the hips
  Vec3 position;       // rest position in the parent's space
};

// The bones in tree order (parents before children).
const std::vector<Bone>& RigBones();
// The path of a bone from the animated object ("Hips/Chest/Head").
std::string BonePath(const std::string& bone);

struct Pose {
  std::map<std::string, Vec3> euler;  // bone -> degrees
  Vec3 hips{0};                       // offset from the hips' rest position
};

struct PoseKey {
  float time;
  Pose pose;
};

// A clip named `name` keying every bone any pose turns (missing bones hold zero).
std::shared_ptr<engine::AnimationClip> MakeClip(const std::string& name, const std::vector<PoseKey>& keys);

// The world rotation of a bone in a pose (rest rotations are identity).
Quat BoneRotation(const std::string& bone, const Pose& pose);

}  // namespace trickshot::models
