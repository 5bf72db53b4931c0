/*
 * Edits and loads clip data: SetCurve keeps one curve per path, type and property, and events are
 * put back in time order after a load or an AddEvent.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>

namespace engine {

void ClipCurve::Reflect(FieldVisitor& v) {
  v.Field("path", path);
  v.Field("type", type);
  v.Field("property", property);
  v.Field("curve", curve);
}

void AnimationEvent::Reflect(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("function", function);
}

float AnimationClip::Length() const {
  // An explicit length wins even when curves run longer: length 1 with a last key at 2 gives 1.
  if (length > 0) return length;
  float last = 0;
  for (const ClipCurve& c : curves) last = std::max(last, c.curve.lastTime());
  return last;
}

void AnimationClip::SetCurve(std::string path, std::string type, std::string property, AnimationCurve curve) {
  for (ClipCurve& c : curves) {
    if (c.path == path && c.type == type && c.property == property) {
      c.curve = std::move(curve);
      return;
    }
  }
  curves.push_back({std::move(path), std::move(type), std::move(property), std::move(curve)});
}

namespace {
void SortEvents(std::vector<AnimationEvent>& events) {
  // A stable sort keeps events with equal times in the order they were added or loaded.
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
}
}  // namespace

void AnimationClip::AddEvent(float time, std::string function) {
  events.push_back({time, std::move(function)});
  SortEvents(events);
}

void AnimationClip::Reflect(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("length", length);
  v.Field("curves", curves);
  v.Field("events", events);
  if (v.IsLoading()) SortEvents(events);
}

}  // namespace engine
