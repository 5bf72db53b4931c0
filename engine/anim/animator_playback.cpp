/*
 * Runs the state machine without touching the scene: it keeps a current slot, a next slot while a
 * cross-fade runs, and the parameter values, and tells a listener what happened. Update moves the
 * slots on, finishes a due cross-fade, takes at most one transition and only then delivers the
 * queued notices, so handlers see settled slots. CollectMotions afterwards turns the slots into
 * weighted clip samples. SetController has to come first, since it fills the parameter values and
 * enters the default state. generation_ goes up when a state is started or playback is stopped,
 * which lets Update drop stale events.
 */
#include "engine/anim/animator_playback.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine {

namespace {
const std::string kNoState;
// Most events one slot may fire in one update (guards huge steps through tiny looping clips).
constexpr int kMaxLoopsPerUpdate = 64;

float Fraction(float x) { return x - std::floor(x); }
}  // namespace

void AnimatorPlayback::SetController(AssetPtr<AnimatorController> controller) {
  // Exits are announced while the old controller is still held, so listeners can look up the
  // state's name and hooks.
  if (current_.state >= 0 && controller_) Notify({Notice::Exit, current_.state});
  if (next_.state >= 0 && controller_) Notify({Notice::Exit, next_.state});
  controller_ = std::move(controller);
  values_.clear();
  warned_.clear();
  current_ = Slot{};
  next_ = Slot{};
  stopped_ = false;
  ++generation_;
  if (!controller_) return;
  // values_ runs parallel to the controller's parameters and is filled only here, so parameters
  // must not be added or reordered while the controller is in use.
  for (const AnimatorParameter& p : controller_->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  int start = controller_->DefaultStateIndex();
  if (start >= 0) Enter(start, 0);
}

// --- parameters ---

void AnimatorPlayback::WarnOnce(std::string_view name, const char* what) {
  // The key is the name alone: a missing and a mistyped use of one name log once between them,
  // until SetController clears the set.
  if (warned_.insert(std::string(name)).second) {
    Log::Warning("Animator{}: {} '{}'", controller_ && !controller_->path().empty() ? " " + controller_->path() : "",
                 what, name);
  }
}

const AnimatorParameter* AnimatorPlayback::Parameter(std::string_view name, AnimatorParameterType type, Value** value,
                                                     const char* /*action*/) {
  int index = controller_ ? controller_->FindParameter(name) : -1;
  if (index < 0) {
    WarnOnce(name, "no parameter named");
    return nullptr;
  }
  const AnimatorParameter& p = controller_->parameters[size_t(index)];
  if (p.type != type) {
    WarnOnce(name, "parameter has another type");
    return nullptr;
  }
  *value = &values_[size_t(index)];
  return &p;
}

// Getters come through here without a type check. Reading as another type does not convert:
// GetFloat on an int parameter gives its defaultFloat, while GetBool on a trigger tells whether it
// is set.
const AnimatorPlayback::Value* AnimatorPlayback::ParameterValue(std::string_view name) const {
  int index = controller_ ? controller_->FindParameter(name) : -1;
  return index < 0 ? nullptr : &values_[size_t(index)];
}

bool AnimatorPlayback::SetFloat(std::string_view name, float value) {
  Value* v = nullptr;
  if (!Parameter(name, AnimatorParameterType::Float, &v, "set")) return false;
  v->f = value;
  return true;
}

bool AnimatorPlayback::SetInt(std::string_view name, int value) {
  Value* v = nullptr;
  if (!Parameter(name, AnimatorParameterType::Int, &v, "set")) return false;
  v->i = value;
  return true;
}

bool AnimatorPlayback::SetBool(std::string_view name, bool value) {
  Value* v = nullptr;
  if (!Parameter(name, AnimatorParameterType::Bool, &v, "set")) return false;
  v->b = value;
  return true;
}

bool AnimatorPlayback::SetTrigger(std::string_view name) {
  Value* v = nullptr;
  if (!Parameter(name, AnimatorParameterType::Trigger, &v, "set")) return false;
  v->b = true;
  return true;
}

bool AnimatorPlayback::ResetTrigger(std::string_view name) {
  Value* v = nullptr;
  if (!Parameter(name, AnimatorParameterType::Trigger, &v, "reset")) return false;
  v->b = false;
  return true;
}

float AnimatorPlayback::GetFloat(std::string_view name) const {
  const Value* v = ParameterValue(name);
  return v ? v->f : 0;
}
int AnimatorPlayback::GetInt(std::string_view name) const {
  const Value* v = ParameterValue(name);
  return v ? v->i : 0;
}
bool AnimatorPlayback::GetBool(std::string_view name) const {
  const Value* v = ParameterValue(name);
  return v ? v->b : false;
}
bool AnimatorPlayback::HasParameter(std::string_view name) const { return ParameterValue(name) != nullptr; }

// --- states ---

float AnimatorPlayback::StateLength(int state) const {
  if (!controller_ || state < 0 || state >= int(controller_->states.size())) return 1;
  const AnimatorState& s = controller_->states[size_t(state)];
  float length = 0;
  if (!s.motions.empty()) {
    std::vector<MotionSample> motions;
    CollectSlotMotions(state, 0, 1, motions);
    // The length is the weighted mean of the clips in use: clips of 1 s and 2 s at thresholds 0
    // and 1, with the parameter at 0.25, give 0.75 + 0.5 = 1.25 s.
    for (const MotionSample& m : motions) length += m.clip->Length() * m.weight;
  } else if (s.clip) {
    length = s.clip->Length();
  }
  // Advance divides by this, so it has to stay above zero.
  return length > 0 ? length : 1;
}

bool AnimatorPlayback::StateLoops(int state) const {
  if (!controller_ || state < 0 || state >= int(controller_->states.size())) return false;
  return controller_->states[size_t(state)].loop;
}

const std::string& AnimatorPlayback::StateName(int state) const {
  if (!controller_ || state < 0 || state >= int(controller_->states.size())) return kNoState;
  return controller_->states[size_t(state)].name;
}

float AnimatorPlayback::ClipTime(const AnimationClip& clip, float normalizedTime, bool loop) {
  float length = clip.Length();
  if (length <= 0) return 0;
  // A looping clip at normalised time 2.25 is a quarter through, and at -0.25 three quarters
  // through, as floor rounds down.
  if (loop) return Fraction(normalizedTime) * length;
  return std::clamp(normalizedTime, 0.0f, 1.0f) * length;
}

void AnimatorPlayback::CollectSlotMotions(int state, float normalizedTime, float weight,
                                          std::vector<MotionSample>& out) const {
  if (!controller_ || state < 0 || state >= int(controller_->states.size()) || weight <= 0) return;
  const AnimatorState& s = controller_->states[size_t(state)];
  if (s.motions.empty()) {
    if (s.clip) out.push_back({s.clip.get(), ClipTime(*s.clip, normalizedTime, s.loop), weight});
    return;
  }
  // 1-D blend: the two motions around the parameter value share the weight linearly.
  std::vector<size_t> order;
  // Motions without a clip are left out, so their neighbours blend directly across the gap.
  for (size_t i = 0; i < s.motions.size(); ++i)
    if (s.motions[i].clip) order.push_back(i);
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return s.motions[a].threshold < s.motions[b].threshold; });
  float p = GetFloat(s.blendParameter);
  auto add = [&](size_t index, float share) {
    if (share <= 0) return;
    const AnimationClip& clip = *s.motions[index].clip;
    out.push_back({&clip, ClipTime(clip, normalizedTime, s.loop), weight * share});
  };
  if (p <= s.motions[order.front()].threshold) return add(order.front(), 1);
  if (p >= s.motions[order.back()].threshold) return add(order.back(), 1);
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    float a = s.motions[order[k]].threshold;
    float b = s.motions[order[k + 1]].threshold;
    if (p >= a && p <= b) {
      // With thresholds 1 and 3 and p = 1.5, t is 0.25 and the shares are 0.75 and 0.25. Equal
      // thresholds would divide by zero, so the earlier motion then takes the full share.
      float t = b > a ? (p - a) / (b - a) : 0;
      add(order[k], 1 - t);
      add(order[k + 1], t);
      return;
    }
  }
}

void AnimatorPlayback::CollectMotions(std::vector<MotionSample>& out) const {
  if (!playing()) return;
  float w = TransitionWeight();
  CollectSlotMotions(current_.state, current_.normalizedTime, 1 - w, out);
  if (next_.state >= 0) CollectSlotMotions(next_.state, next_.normalizedTime, w, out);
}

float AnimatorPlayback::TransitionWeight() const {
  if (next_.state < 0) return 0;
  if (fadeSeconds_ <= 0) return 1;
  return std::clamp(fadeElapsed_ / fadeSeconds_, 0.0f, 1.0f);
}

void AnimatorPlayback::Notify(const Notice& notice) {
  // During Update notices are held back, so a listener cannot change the slots while Update is
  // still working on them.
  if (updating_) {
    queue_.push_back(notice);
    return;
  }
  if (!listener_) return;
  switch (notice.kind) {
    case Notice::Enter: listener_->OnStateEnter(notice.state); break;
    case Notice::Update: listener_->OnStateUpdate(notice.state); break;
    case Notice::Exit: listener_->OnStateExit(notice.state); break;
    case Notice::Event: listener_->OnAnimationEvent(*notice.clip, *notice.event); break;
  }
}

bool AnimatorPlayback::Enter(int state, float normalizedTime) {
  if (current_.state >= 0) Notify({Notice::Exit, current_.state});
  if (next_.state >= 0) Notify({Notice::Exit, next_.state});
  next_ = Slot{};
  // Previous and current time start equal, so the new slot has covered no time yet. The last value
  // marks it fresh, which makes its first Advance include events lying exactly on the start time.
  current_ = Slot{state, normalizedTime, normalizedTime, true};
  fadeSeconds_ = fadeElapsed_ = 0;
  stopped_ = false;
  ++generation_;
  // Announced last, so the handler finds the new state already current.
  Notify({Notice::Enter, state});
  return true;
}

bool AnimatorPlayback::StartFade(int state, float seconds, float normalizedOffset) {
  if (current_.state < 0 || stopped_ || seconds <= 0) return Enter(state, normalizedOffset);
  if (next_.state >= 0) {
    // Interrupting a fade: whichever side weighs more carries on as the source.
    if (TransitionWeight() >= 0.5f) {
      // At 0.06 s of a 0.1 s fade the weight is 0.6, so the old target becomes the source and
      // keeps its play time.
      Notify({Notice::Exit, current_.state});
      current_ = next_;
    } else {
      Notify({Notice::Exit, next_.state});
    }
    next_ = Slot{};
  }
  next_ = Slot{state, normalizedOffset, normalizedOffset, true};
  fadeSeconds_ = seconds;
  fadeElapsed_ = 0;
  ++generation_;
  Notify({Notice::Enter, state});
  return true;
}

bool AnimatorPlayback::Play(std::string_view state, float normalizedTime) {
  int index = controller_ ? controller_->FindState(state) : -1;
  if (index < 0) {
    Log::Warning("Animator: no state named '{}'", state);
    return false;
  }
  return Enter(index, std::isfinite(normalizedTime) ? normalizedTime : 0);
}

bool AnimatorPlayback::CrossFade(std::string_view state, float normalizedDuration, float normalizedOffset) {
  int index = controller_ ? controller_->FindState(state) : -1;
  if (index < 0) {
    Log::Warning("Animator: no state named '{}'", state);
    return false;
  }
  // The duration is a share of the current state's length: 0.25 of a 2 s state is 0.5 s. With no
  // current state 0 is passed, which makes StartFade enter directly.
  float seconds = current_.state >= 0 ? normalizedDuration * StateLength(current_.state) : 0;
  return StartFade(index, seconds, normalizedOffset);
}

bool AnimatorPlayback::CrossFadeInFixedTime(std::string_view state, float seconds, float normalizedOffset) {
  int index = controller_ ? controller_->FindState(state) : -1;
  if (index < 0) {
    Log::Warning("Animator: no state named '{}'", state);
    return false;
  }
  return StartFade(index, seconds, normalizedOffset);
}

void AnimatorPlayback::Stop() {
  // The slots stay as they are and no exit is announced until another state is entered or a
  // controller is set.
  stopped_ = true;
  ++generation_;
}

// --- the update ---

void AnimatorPlayback::Advance(Slot& slot, float deltaSeconds) {
  const AnimatorState& s = controller_->states[size_t(slot.state)];
  slot.previousNormalizedTime = slot.normalizedTime;
  // Time is counted in state lengths: 0.5 s at speed 2 in a 4 s state adds 0.25. In a cross-fade
  // each slot uses its own speed and length.
  slot.normalizedTime += deltaSeconds * s.speed / StateLength(slot.state);
  QueueEvents(slot);
  // Cleared only after QueueEvents, which reads it.
  slot.fresh = false;
}

void AnimatorPlayback::QueueEvents(const Slot& slot) {
  float from = slot.previousNormalizedTime;
  float to = slot.normalizedTime;
  if (to < from) return;  // played backwards: events are for forward play only
  bool loop = StateLoops(slot.state);
  std::vector<MotionSample> motions;
  CollectSlotMotions(slot.state, to, 1, motions);
  for (const MotionSample& m : motions) {
    const AnimationClip& clip = *m.clip;
    if (clip.events.empty()) continue;
    float length = clip.Length();
    // Fires the events in (a, b] of the clip's own seconds, or [a, b] when `inclusive`.
    auto fire = [&](float a, float b, bool inclusive) {
      for (const AnimationEvent& e : clip.events) {
        // Event times beyond the clip's end are pulled back to it, so those events can still fire.
        float t = std::clamp(e.time, 0.0f, length);
        if ((inclusive ? t >= a : t > a) && t <= b) queue_.push_back({Notice::Event, slot.state, &clip, &e});
      }
    };
    if (!loop || length <= 0) {
      // Once a one-shot state is past its end, a and b both equal the clip length, so its end
      // event does not fire again.
      float a = std::clamp(from, 0.0f, 1.0f) * length;
      float b = std::clamp(to, 0.0f, 1.0f) * length;
      if (b > a || slot.fresh) fire(a, b, slot.fresh);
      continue;
    }
    float firstLoop = std::floor(from);
    float lastLoop = std::floor(to);
    // Bounds the work of a huge step by skipping the oldest loops: from 0.5 to 100.2 the start
    // moves from loop 0 to loop 36, which then runs from its beginning.
    if (lastLoop - firstLoop > kMaxLoopsPerUpdate) firstLoop = lastLoop - kMaxLoopsPerUpdate;
    for (float k = firstLoop; k <= lastLoop; k += 1) {
      bool first = k == std::floor(from);
      float a = first ? Fraction(from) * length : 0;
      float b = k == lastLoop ? Fraction(to) * length : length;
      // A step from 0.9 to 1.2 in a 2 s clip fires (1.8, 2] and then [0, 0.4]. Loops after the
      // first include their start, or an event at time 0 would be missed at each wrap.
      fire(a, b, !first || slot.fresh);
    }
  }
}

bool AnimatorPlayback::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    int index = controller_->FindParameter(c.parameter);
    // A condition on a missing parameter counts as false and so blocks the whole transition.
    if (index < 0) return false;
    const AnimatorParameter& p = controller_->parameters[size_t(index)];
    const Value& v = values_[size_t(index)];
    float number = p.type == AnimatorParameterType::Int ? float(v.i) : v.f;
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::If: holds = v.b; break;
      case ConditionMode::IfNot: holds = !v.b; break;
      case ConditionMode::Greater: holds = number > c.threshold; break;
      case ConditionMode::Less: holds = number < c.threshold; break;
      case ConditionMode::Equals: holds = number == c.threshold; break;
      case ConditionMode::NotEqual: holds = number != c.threshold; break;
    }
    if (!holds) return false;
  }
  return true;
}

bool AnimatorPlayback::ExitTimeReached(const AnimatorTransition& t) const {
  if (!t.hasExitTime) return !t.conditions.empty();
  float now = current_.normalizedTime;
  float before = current_.previousNormalizedTime;
  if (!StateLoops(current_.state)) return now >= t.exitTime;
  // Looping source: the exit point recurs every loop; reached when passed in this update or when
  // the current loop is past it.
  float e = t.exitTime;
  // Subtracting e puts the exit points on whole numbers: with e = 0.75, going from 0.7 to 0.8
  // moves the floor from -1 to 0.
  if (std::floor(now - e) > std::floor(before - e) && now >= e) return true;
  // Covers conditions that come true late in a loop: with e = 0.75, a time of 1.9 passes, while
  // 2.1 waits for 2.75. For e of 1 or more only the crossing itself counts.
  return e < 1 && now >= e && Fraction(now) >= Fraction(e);
}

void AnimatorPlayback::TakeTransition(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions) {
    int index = controller_->FindParameter(c.parameter);
    if (index >= 0 && controller_->parameters[size_t(index)].type == AnimatorParameterType::Trigger)
      values_[size_t(index)].b = false;  // the firing transition consumes its triggers
  }
  // Update passes only transitions whose target exists, so this index is not -1.
  int to = controller_->FindState(t.to);
  float seconds = t.fixedDuration ? t.duration : t.duration * StateLength(current_.state);
  StartFade(to, seconds, t.offset);
}

void AnimatorPlayback::Update(float deltaSeconds) {
  if (!playing() || !controller_) return;
  queue_.clear();
  updating_ = true;

  Advance(current_, deltaSeconds);
  if (next_.state >= 0) {
    Advance(next_, deltaSeconds);
    fadeElapsed_ += deltaSeconds;
  }
  // Queued before the fade is closed, so the source still gets an update ahead of its exit.
  queue_.push_back({Notice::Update, current_.state});
  if (next_.state >= 0) queue_.push_back({Notice::Update, next_.state});
  if (next_.state >= 0 && fadeElapsed_ >= fadeSeconds_) {
    queue_.push_back({Notice::Exit, current_.state});
    // The target keeps its time and gets no second Enter, as that was announced when the fade
    // began.
    current_ = next_;
    next_ = Slot{};
    fadeSeconds_ = fadeElapsed_ = 0;
  }

  // Any-state transitions first (they may interrupt a cross-fade), then the current state's.
  const AnimatorTransition* chosen = nullptr;
  for (const AnimatorTransition& t : controller_->transitions) {
    if (t.from != kAnyState) continue;
    int to = controller_->FindState(t.to);
    if (to < 0 || (to == FadeTarget() && !t.canTransitionToSelf)) continue;
    if (ExitTimeReached(t) && ConditionsHold(t)) {
      chosen = &t;
      break;
    }
  }
  // A state's own transitions wait until a running cross-fade is over. If it ended in this update,
  // current_ is already its target. The first match in list order wins.
  if (!chosen && next_.state < 0) {
    const std::string& currentName = StateName(current_.state);
    for (const AnimatorTransition& t : controller_->transitions) {
      if (t.from != currentName || controller_->FindState(t.to) < 0) continue;
      if (ExitTimeReached(t) && ConditionsHold(t)) {
        chosen = &t;
        break;
      }
    }
  }
  if (chosen) TakeTransition(*chosen);

  updating_ = false;
  // Read after TakeTransition, which raises generation_ itself; from here on only changes made by
  // handlers count.
  uint64_t settled = generation_;
  std::vector<Notice> notices;
  // Swapped into a local list, so a handler that calls Update can refill queue_ without breaking
  // this loop.
  notices.swap(queue_);
  for (const Notice& n : notices) {
    // A handler that starts another state makes the rest of this update's events stale.
    if (n.kind == Notice::Event && generation_ != settled) continue;
    Notify(n);
  }
}

}  // namespace engine
