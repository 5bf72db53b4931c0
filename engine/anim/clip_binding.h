// Binds clip curves to the scene under an animated object and writes blended samples to it.
// Each clip is bound the first time it is sampled; Rebind drops the bindings after the object
// tree changed. Channels a clip does not animate keep the values code gave them.
#pragma once

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_playback.h"
#include "engine/anim/property_binding.h"
#include "engine/core/scene_object.h"

#include <unordered_map>
#include <vector>

namespace engine {

class ClipBinding {
 public:
  // Sets the animated object (drops every binding).
  void SetRoot(SceneObject* root);
  void Rebind();

  // Samples every motion, blends by weight and writes the animated channels. With
  // `skipRootMotion` the root object's own position and rotation curves are not written.
  void Apply(const std::vector<MotionSample>& motions, bool skipRootMotion);

  // The root object's position and rotation in `clip` at `time` (channels without curves give 0
  // and identity); false when the clip has no root position or rotation curves.
  bool SampleRoot(const AnimationClip& clip, float time, Vec3& position, Quat& rotation);

 private:
  enum class TransformPart { Position, Euler, Rotation, Scale };
  struct TransformTarget {
    Handle<SceneObject> object;
    bool isRoot = false;
    Vec3 position{0}, positionWeight{0};
    Vec4 rotation{0};
    float rotationWeight = 0;
    Vec3 scale{0}, scaleWeight{0};
  };
  struct PropertyTarget {
    Handle<Component> component;
    const FloatPropertyAccess* floatAccess = nullptr;
    const ColorPropertyAccess* colorAccess = nullptr;
    int channel = 0;  // r, g, b, a for colours
    float sum = 0, weight = 0;
  };
  // Curve indices (into the clip's curves, -1 when absent) for one transform target.
  struct TransformCurves {
    int target = -1;
    int position[3] = {-1, -1, -1};
    int euler[3] = {-1, -1, -1};
    int rotation[4] = {-1, -1, -1, -1};
    int scale[3] = {-1, -1, -1};
  };
  struct PropertyCurve {
    int target = -1;
    int curve = -1;
  };
  struct ClipMap {
    std::vector<TransformCurves> transforms;
    std::vector<PropertyCurve> properties;
  };

  const ClipMap& MapFor(const AnimationClip& clip);
  int TransformTargetFor(SceneObject& object);
  int PropertyTargetFor(Component& component, const FloatPropertyAccess* f, const ColorPropertyAccess* c, int channel);
  void Accumulate(const AnimationClip& clip, float time, float weight);
  Quat SampleRotation(const AnimationClip& clip, const TransformCurves& t, float time, const Quat& current) const;
  void Write(bool skipRootMotion);

  Handle<SceneObject> root_;
  std::vector<TransformTarget> transforms_;
  std::vector<PropertyTarget> properties_;
  std::unordered_map<const AnimationClip*, ClipMap> maps_;
};

}  // namespace engine
