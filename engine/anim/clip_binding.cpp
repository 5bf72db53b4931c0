/*
 * Blends sampled clip curves into weighted sums per channel, then writes them to the transforms
 * and components under a root object. MapFor resolves a clip's paths and property names into
 * indices into two target lists shared by all clips, so clips that animate the same channel add
 * into the same sums. Apply runs Accumulate for the weighted motions, then Write, which mixes in
 * current values where weight is left over and zeroes the sums for the next call. SampleRoot uses
 * the same bindings but leaves the sums alone.
 */
#include "engine/anim/clip_binding.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
// Index of a one-character suffix in `axes`: "z" in "xyz" gives 2. Empty or longer suffixes and
// unknown letters give -1, which makes MapFor reject the curve.
int AxisIndex(std::string_view suffix, std::string_view axes) {
  if (suffix.size() != 1) return -1;
  size_t at = axes.find(suffix[0]);
  return at == std::string_view::npos ? -1 : int(at);
}

float Sample(const AnimationClip& clip, int curve, float time) {
  return clip.curves[size_t(curve)].curve.Evaluate(time);
}

float& Channel(Color& c, int channel) {
  switch (channel) {
    case 0: return c.r;
    case 1: return c.g;
    case 2: return c.b;
    default: return c.a;
  }
}
}  // namespace

void ClipBinding::SetRoot(SceneObject* root) {
  root_ = root;
  Rebind();
}

// The maps hold indices into both target lists, so all three must be cleared together.
void ClipBinding::Rebind() {
  transforms_.clear();
  properties_.clear();
  maps_.clear();
}

// An object already bound keeps its one entry, since clips must share its sums to blend. The
// result is an index because a later push_back may move the elements.
int ClipBinding::TransformTargetFor(SceneObject& object) {
  for (size_t i = 0; i < transforms_.size(); ++i)
    if (transforms_[i].object.get() == &object) return int(i);
  TransformTarget t;
  t.object = &object;
  t.isRoot = &object == root_.get();
  transforms_.push_back(t);
  return int(transforms_.size() - 1);
}

// The channel is part of the key, so the r and g curves of one colour get separate sums and
// weights.
int ClipBinding::PropertyTargetFor(Component& component, const FloatPropertyAccess* f, const ColorPropertyAccess* c,
                                   int channel) {
  for (size_t i = 0; i < properties_.size(); ++i) {
    const PropertyTarget& p = properties_[i];
    if (p.component.get() == &component && p.floatAccess == f && p.colorAccess == c && p.channel == channel)
      return int(i);
  }
  PropertyTarget p;
  p.component = &component;
  p.floatAccess = f;
  p.colorAccess = c;
  p.channel = channel;
  properties_.push_back(p);
  return int(properties_.size() - 1);
}

const ClipBinding::ClipMap& ClipBinding::MapFor(const AnimationClip& clip) {
  auto found = maps_.find(&clip);
  if (found != maps_.end()) return found->second;
  // The entry is stored before binding, so a curve that fails to bind is warned about once, not on
  // every sample. Without a root the empty map is cached too, until Rebind clears it.
  ClipMap& map = maps_[&clip];
  SceneObject* root = root_.get();
  if (!root) return map;
  for (size_t i = 0; i < clip.curves.size(); ++i) {
    const ClipCurve& c = clip.curves[i];
    Transform* at = c.path.empty() ? &root->transform() : root->transform().Find(c.path);
    if (!at) {
      Log::Warning("Animator on {}: clip '{}' animates '{}', which does not exist", root->name(), clip.name, c.path);
      continue;
    }
    SceneObject& object = at->sceneObject();
    // Splits at the last dot: "localPosition.x" gives base "localPosition" and suffix "x". Without
    // a dot the whole name is the base and the suffix is empty.
    size_t dot = c.property.rfind('.');
    std::string_view base = std::string_view(c.property).substr(0, dot == std::string::npos ? c.property.size() : dot);
    std::string_view suffix = dot == std::string::npos ? std::string_view() : std::string_view(c.property).substr(dot + 1);

    if (c.type == kTransformTypeName) {
      int target = TransformTargetFor(object);
      auto entry = std::find_if(map.transforms.begin(), map.transforms.end(), [&](auto& t) { return t.target == target; });
      if (entry == map.transforms.end()) {
        map.transforms.push_back({});
        entry = map.transforms.end() - 1;
        entry->target = target;
      }
      int* slots = nullptr;
      int axis = -1;
      if (base == "localPosition") slots = entry->position, axis = AxisIndex(suffix, "xyz");
      else if (base == "localEulerAngles") slots = entry->euler, axis = AxisIndex(suffix, "xyz");
      else if (base == "localRotation") slots = entry->rotation, axis = AxisIndex(suffix, "xyzw");
      else if (base == "localScale") slots = entry->scale, axis = AxisIndex(suffix, "xyz");
      if (!slots || axis < 0) {
        Log::Warning("Animator on {}: clip '{}' animates unknown transform property '{}'", root->name(), clip.name,
                     c.property);
        continue;
      }
      // If the clip has two curves for the same channel, the later one wins.
      slots[axis] = int(i);
      continue;
    }

    Component* component = nullptr;
    for (const auto& owned : object.components()) {
      if (!owned->IsDestroyed() && c.type == owned->TypeName()) {
        component = owned.get();
        break;
      }
    }
    if (!component) {
      Log::Warning("Animator on {}: clip '{}' animates a {} on '{}', which has none", root->name(), clip.name, c.type,
                   object.name());
      continue;
    }
    // The full name is tried as a float property first, so a float whose name contains a dot takes
    // precedence over a colour channel.
    const FloatPropertyAccess* f = PropertyBindings::FindFloat(c.type, c.property);
    const ColorPropertyAccess* col = nullptr;
    int channel = 0;
    if (!f && !suffix.empty()) {
      col = PropertyBindings::FindColor(c.type, base);
      channel = AxisIndex(suffix, "rgba");
      if (channel < 0) col = nullptr;
    }
    if (!f && !col) {
      Log::Warning("Animator on {}: clip '{}' animates {}.{}, which is not a registered property", root->name(),
                   clip.name, c.type, c.property);
      continue;
    }
    map.properties.push_back({PropertyTargetFor(*component, f, col, channel), int(i)});
  }
  return map;
}

// One quaternion curve is enough to make Euler curves ignored. Components without a curve come
// from `current`, so a clip with just an Euler y curve keeps the x and z angles. Separately
// interpolated quaternion components need not have unit length, hence the normalising; a near-zero
// result falls back to `current`.
Quat ClipBinding::SampleRotation(const AnimationClip& clip, const TransformCurves& t, float time,
                                 const Quat& current) const {
  if (t.rotation[0] >= 0 || t.rotation[1] >= 0 || t.rotation[2] >= 0 || t.rotation[3] >= 0) {
    float q[4] = {current.x, current.y, current.z, current.w};
    for (int k = 0; k < 4; ++k)
      if (t.rotation[k] >= 0) q[k] = Sample(clip, t.rotation[k], time);
    Quat r(q[3], q[0], q[1], q[2]);
    float len = glm::length(r);
    return len > math::kEpsilon ? r / len : current;
  }
  Vec3 euler = math::EulerAngles(current);
  for (int k = 0; k < 3; ++k)
    if (t.euler[k] >= 0) euler[k] = Sample(clip, t.euler[k], time);
  return math::Euler(euler);
}

void ClipBinding::Accumulate(const AnimationClip& clip, float time, float weight) {
  // This may append targets, so it has to run before references into transforms_ or properties_
  // are taken.
  const ClipMap& map = MapFor(clip);
  for (const TransformCurves& t : map.transforms) {
    TransformTarget& target = transforms_[size_t(t.target)];
    SceneObject* object = target.object.get();
    if (!object) continue;
    for (int k = 0; k < 3; ++k) {
      if (t.position[k] >= 0) {
        target.position[k] += weight * Sample(clip, t.position[k], time);
        target.positionWeight[k] += weight;
      }
      if (t.scale[k] >= 0) {
        target.scale[k] += weight * Sample(clip, t.scale[k], time);
        target.scaleWeight[k] += weight;
      }
    }
    bool rotates = false;
    for (int k = 0; k < 4; ++k) rotates |= t.rotation[k] >= 0 || (k < 3 && t.euler[k] >= 0);
    if (rotates) {
      Quat q = SampleRotation(clip, t, time, object->transform().localRotation());
      Vec4 v(q.x, q.y, q.z, q.w);
      // q and -q are the same rotation, but summing them would cancel out, so v is flipped to the
      // side of the sum so far.
      if (target.rotationWeight > 0 && glm::dot(v, target.rotation) < 0) v = -v;  // same hemisphere
      target.rotation += weight * v;
      target.rotationWeight += weight;
    }
  }
  for (const PropertyCurve& p : map.properties) {
    PropertyTarget& target = properties_[size_t(p.target)];
    target.sum += weight * Sample(clip, p.curve, time);
    target.weight += weight;
  }
}

void ClipBinding::Write(bool skipRootMotion) {
  // Leftover weight (below 1) keeps the current value; more than 1 is normalised.
  auto blend = [](float sum, float weight, float current) {
    // With weight 0.25, a sample of 8 and a current value of 4, the sum is 2 and the result 2 +
    // 0.75 * 4 = 5. Samples 2 and 4 at weight 1 each sum to 6, and 6 / 2 gives 3.
    return (sum + std::max(0.0f, 1 - weight) * current) / std::max(weight, 1.0f);
  };
  for (TransformTarget& t : transforms_) {
    SceneObject* object = t.object.get();
    // Root motion means position and rotation here; the root's scale is still written.
    bool skip = skipRootMotion && t.isRoot;
    if (object) {
      Transform& tr = object->transform();
      if (!skip && (t.positionWeight.x > 0 || t.positionWeight.y > 0 || t.positionWeight.z > 0)) {
        Vec3 p = tr.localPosition();
        for (int k = 0; k < 3; ++k)
          if (t.positionWeight[k] > 0) p[k] = blend(t.position[k], t.positionWeight[k], p[k]);
        tr.SetLocalPosition(p);
      }
      if (!skip && t.rotationWeight > 0) {
        Quat c = tr.localRotation();
        Vec4 cv(c.x, c.y, c.z, c.w);
        if (glm::dot(cv, t.rotation) < 0) cv = -cv;
        // Weights above 1 need no division, because normalising removes the scale. If the sum
        // nearly cancels out, the object keeps its rotation.
        Vec4 r = t.rotation + std::max(0.0f, 1 - t.rotationWeight) * cv;
        float len = glm::length(r);
        if (len > math::kEpsilon) tr.SetLocalRotation(Quat(r.w / len, r.x / len, r.y / len, r.z / len));
      }
      if (t.scaleWeight.x > 0 || t.scaleWeight.y > 0 || t.scaleWeight.z > 0) {
        Vec3 s = tr.localScale();
        for (int k = 0; k < 3; ++k)
          if (t.scaleWeight[k] > 0) s[k] = blend(t.scale[k], t.scaleWeight[k], s[k]);
        tr.SetLocalScale(s);
      }
    }
    // Cleared even when the object is gone or its root motion was skipped; otherwise these sums
    // would leak into the next Apply.
    t.position = t.positionWeight = t.scale = t.scaleWeight = Vec3(0);
    t.rotation = Vec4(0);
    t.rotationWeight = 0;
  }
  for (PropertyTarget& p : properties_) {
    Component* c = p.component.get();
    if (c && p.weight > 0) {
      if (p.floatAccess) {
        p.floatAccess->set(*c, blend(p.sum, p.weight, p.floatAccess->get(*c)));
      } else if (p.colorAccess) {
        // The whole colour is read and set back with one channel changed, so the other channels
        // are passed through as read.
        Color color = p.colorAccess->get(*c);
        float& channel = Channel(color, p.channel);
        channel = blend(p.sum, p.weight, channel);
        p.colorAccess->set(*c, color);
      }
    }
    p.sum = p.weight = 0;
  }
}

void ClipBinding::Apply(const std::vector<MotionSample>& motions, bool skipRootMotion) {
  if (!root_) return;
  for (const MotionSample& m : motions)
    if (m.clip && m.weight > 0) Accumulate(*m.clip, m.time, m.weight);
  Write(skipRootMotion);
}

// Missing rotation components are filled from identity, not from the object's present rotation, so
// its pose does not affect the result. Without an entry for the root the outputs stay untouched; a
// root with scale curves alone sets them to 0 and identity but still returns false.
bool ClipBinding::SampleRoot(const AnimationClip& clip, float time, Vec3& position, Quat& rotation) {
  const ClipMap& map = MapFor(clip);
  for (const TransformCurves& t : map.transforms) {
    if (!transforms_[size_t(t.target)].isRoot) continue;
    bool any = false;
    position = Vec3(0);
    for (int k = 0; k < 3; ++k) {
      if (t.position[k] >= 0) {
        position[k] = Sample(clip, t.position[k], time);
        any = true;
      }
    }
    bool rotates = false;
    for (int k = 0; k < 4; ++k) rotates |= t.rotation[k] >= 0 || (k < 3 && t.euler[k] >= 0);
    rotation = rotates ? SampleRotation(clip, t, time, Quat(1, 0, 0, 0)) : Quat(1, 0, 0, 0);
    return any || rotates;
  }
  return false;
}

}  // namespace engine
