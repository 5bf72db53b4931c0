// Animation clips: curves that animate the local position, rotation and scale of the animated
// object and its named descendants, and named float or colour properties of their components,
// plus events that call a behaviour method by name at a time.
#pragma once

#include "engine/anim/curve.h"
#include "engine/core/asset.h"
#include "engine/core/component.h"

#include <string>
#include <vector>

namespace engine {

// The type name clip curves use for the transform.
inline constexpr const char* kTransformTypeName = "Transform";

// One animated number. `path` names a descendant of the animated object ("Arm/Hand"; empty: the
// object itself). `type` is "Transform" or a component type name; `property` is one of the
// transform's "localPosition.x|y|z", "localEulerAngles.x|y|z" (degrees), "localRotation.x|y|z|w"
// (a quaternion, normalised after sampling), "localScale.x|y|z", or a property registered with
// PropertyBindings ("alpha", or a colour channel "color.r|g|b|a").
struct ClipCurve {
  std::string path;
  std::string type = kTransformTypeName;
  std::string property;
  AnimationCurve curve;
  void Reflect(FieldVisitor& v);
};

// Calls `function` on every behaviour of the animated object that declares it, when playback
// passes `time` (seconds into the clip). An event at the clip's end fires when a one-shot state
// reaches its end.
struct AnimationEvent {
  float time = 0;
  std::string function;
  void Reflect(FieldVisitor& v);
};

class AnimationClip : public Asset {
  TRICKSHOT_TYPE(AnimationClip)

 public:
  AnimationClip() = default;
  explicit AnimationClip(std::string clipName) : name(std::move(clipName)) {}

  // Seconds: `length` when set above zero, else the last key time of all curves (0 when none).
  float Length() const;
  // Adds or replaces the curve for (path, type, property).
  void SetCurve(std::string path, std::string type, std::string property, AnimationCurve curve);
  void AddEvent(float time, std::string function);

  std::string name;               // looked up by the animator's clip-length queries
  float length = 0;               // seconds; 0: from the curves
  std::vector<ClipCurve> curves;
  std::vector<AnimationEvent> events;  // kept sorted by time on load and AddEvent

  void Reflect(FieldVisitor& v) override;
};

}  // namespace engine
