/*
 * Turns poses, given as Euler angles per bone name, into animation curves over a fixed skeleton.
 * The parent names in the bone table drive both recursive walks, one building a bone's path and
 * one its accumulated rotation. Clip curves are keyed by those paths, so renaming or reparenting a
 * bone changes its curve targets too.
 */
#include "tools/models/rig.h"

#include <set>

namespace trickshot::models {

// Hips must stay first, because MakeClip reads the front entry as the hips' rest position. Parent
// links must not form a loop, or the recursive walks never end.
const std::vector<Bone>& RigBones() {
  static const std::vector<Bone> bones = {
      {"Hips", nullptr, {0, 0.9f, 0}},
      {"Chest", "Hips", {0, 0.1f, 0}},
      {"Head", "Chest", {0, 0.47f, 0}},
      {"UpperArm.L", "Chest", {-0.25f, 0.42f, 0}},
      {"LowerArm.L", "UpperArm.L", {0, -0.3f, 0}},
      {"UpperArm.R", "Chest", {0.25f, 0.42f, 0}},
      {"LowerArm.R", "UpperArm.R", {0, -0.3f, 0}},
      {"UpperLeg.L", "Hips", {-0.1f, -0.05f, 0}},
      {"LowerLeg.L", "UpperLeg.L", {0, -0.42f, 0}},
      {"UpperLeg.R", "Hips", {0.1f, -0.05f, 0}},
      {"LowerLeg.R", "UpperLeg.R", {0, -0.42f, 0}},
  };
  return bones;
}

namespace {
const Bone* FindBone(const std::string& name) {
  for (const Bone& b : RigBones())
    if (name == b.name) return &b;
  return nullptr;
}
}  // namespace

std::string BonePath(const std::string& bone) {
  const Bone* b = FindBone(bone);
  if (!b) return bone;
  // "LowerArm.L" gives "Hips/Chest/UpperArm.L/LowerArm.L".
  return b->parent ? BonePath(b->parent) + "/" + b->name : std::string(b->name);
}

Quat BoneRotation(const std::string& bone, const Pose& pose) {
  const Bone* b = FindBone(bone);
  if (!b) return Quat(1, 0, 0, 0);
  auto it = pose.euler.find(bone);
  const Quat local = it == pose.euler.end() ? Quat(1, 0, 0, 0) : engine::math::Euler(it->second);
  // The parent's rotation goes on the left, so the local one applies within the parent's frame.
  return b->parent ? BoneRotation(b->parent, pose) * local : local;
}

std::shared_ptr<engine::AnimationClip> MakeClip(const std::string& name, const std::vector<PoseKey>& keys) {
  auto clip = std::make_shared<engine::AnimationClip>(name);
  std::set<std::string> bones;
  bool hipsMove = false;
  for (const PoseKey& k : keys) {
    for (const auto& [bone, angles] : k.pose.euler) bones.insert(bone);
    hipsMove = hipsMove || k.pose.hips != Vec3(0);
  }
  static const char* axes[] = {"x", "y", "z"};
  for (const Bone& bone : RigBones()) {
    if (!bones.count(bone.name)) continue;
    for (int axis = 0; axis < 3; ++axis) {
      engine::AnimationCurve curve;
      for (const PoseKey& k : keys) {
        auto it = k.pose.euler.find(bone.name);
        // A bone posed in some keys gets zero in the others: 30 degrees in only the middle of
        // three keys yields 0, 30, 0.
        curve.AddKey(k.time, it == k.pose.euler.end() ? 0.0f : it->second[axis]);
      }
      clip->SetCurve(BonePath(bone.name), engine::kTransformTypeName, std::string("localEulerAngles.") + axes[axis], curve);
    }
  }
  if (hipsMove) {
    const Vec3 rest = RigBones().front().position;
    for (int axis = 0; axis < 3; ++axis) {
      engine::AnimationCurve curve;
      // Pose offsets are relative to rest: y of -0.1 keys 0.8.
      for (const PoseKey& k : keys) curve.AddKey(k.time, rest[axis] + k.pose.hips[axis]);
      clip->SetCurve("Hips", engine::kTransformTypeName, std::string("localPosition.") + axes[axis], curve);
    }
  }
  // Keys must be in ascending time, as the last one sets the length.
  clip->length = keys.empty() ? 0 : keys.back().time;
  return clip;
}

}  // namespace trickshot::models
