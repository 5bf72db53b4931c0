#include "engine/core/routine.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

namespace {
// Frame times are floats: five frames of 0.02 s add up to a hair under 0.1 s. A wait that is due
// within this tolerance counts as due, so timed waits do not slip a frame on rounding.
constexpr double kDueTolerance = 1e-6;
}  // namespace

// --- Routine ---

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::promise_type::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log::Error("A routine threw: {}", e.what());
  } catch (...) {
    Log::Error("A routine threw an unknown exception");
  }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    // Back to the awaiting routine, which becomes the innermost one again.
    if (p.state) p.state->leaf = p.continuation;
    return p.continuation;
  }
  if (p.state) p.state->done = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept {
  promise_type& child = handle_.promise();
  child.continuation = awaiting;
  child.state = awaiting.promise().state;
  if (child.state) child.state->leaf = handle_;
  return handle_;  // run the awaited routine now
}

namespace detail {
void SuspendOn(std::coroutine_handle<Routine::promise_type> h, WaitRequest request) {
  RoutineState* state = h.promise().state.get();
  if (!state || !state->scheduler) return;  // a routine never started: it just stays suspended
  state->scheduler->Suspend(*state, h, std::move(request));
}
}  // namespace detail

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && !s->done;
}

// --- RoutineScheduler ---

RoutineState::~RoutineState() {
  if (root) root.destroy();
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : routines_) s->done = true;
  routines_.clear();
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
  if (!routine.valid()) return {};
  auto state = std::make_shared<RoutineState>();
  state->scheduler = this;
  state->owner = &owner;
  state->root = routine.release();
  state->root.promise().state = state;
  state->leaf = state->root;
  routines_.push_back(state);
  RoutineHandle handle(state);
  Resume(state);  // runs to its first wait
  return handle;
}

void RoutineScheduler::Suspend(RoutineState& state, std::coroutine_handle<> leaf, WaitRequest request) {
  state.leaf = leaf;
  state.wait = std::move(request);
  state.frameAtSuspend = clock_.frameCount;
  state.stepAtSuspend = clock_.physicsStepCount;
  if (state.wait.kind == WaitKind::ScaledSeconds) state.deadline = clock_.time + state.wait.seconds;
  if (state.wait.kind == WaitKind::RealSeconds) state.deadline = clock_.unscaledTime + state.wait.seconds;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
  if (state->done) return;
  std::shared_ptr<RoutineState> keep = state;  // the routine may stop itself while running
  state->wait = {};
  ++running_;
  state->leaf.resume();
  --running_;
  if (state->root.done()) state->done = true;
  if (state->done && running_ == 0) Compact();
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& state) {
  if (!state || state->done) return;
  state->done = true;
  if (running_ == 0) Compact();
}

void RoutineScheduler::StopAllOf(const Behaviour* owner) {
  bool any = false;
  for (auto& s : routines_)
    if (!s->done && s->owner.get() == owner) {
      s->done = true;
      any = true;
    }
  if (any && running_ == 0) Compact();
}

void RoutineScheduler::StopAllOnObject(const SceneObject* object) {
  bool any = false;
  for (auto& s : routines_) {
    Behaviour* b = s->owner.get();
    if (!s->done && (!b || &b->sceneObject() == object)) {
      s->done = true;
      any = true;
    }
  }
  if (any && running_ == 0) Compact();
}

void RoutineScheduler::Compact() {
  // Frames are destroyed only here, never while a routine runs (a running routine may stop itself).
  std::vector<std::shared_ptr<RoutineState>> dead;
  auto it = std::stable_partition(routines_.begin(), routines_.end(), [](auto& s) { return !s->done; });
  dead.assign(std::make_move_iterator(it), std::make_move_iterator(routines_.end()));
  routines_.erase(it, routines_.end());
  for (auto& s : dead) {
    if (s->root) {
      s->root.destroy();
      s->root = {};
    }
  }
}

bool RoutineScheduler::Due(const RoutineState& s, WaitKind phase) const {
  switch (s.wait.kind) {
    case WaitKind::NextFrame:
      return phase == WaitKind::NextFrame && clock_.frameCount > s.frameAtSuspend;
    case WaitKind::ScaledSeconds:
      return phase == WaitKind::NextFrame && clock_.frameCount > s.frameAtSuspend && clock_.time + kDueTolerance >= s.deadline;
    case WaitKind::RealSeconds:
      return phase == WaitKind::NextFrame && clock_.frameCount > s.frameAtSuspend &&
             clock_.unscaledTime + kDueTolerance >= s.deadline;
    case WaitKind::Until:
      return phase == WaitKind::NextFrame && (!s.wait.until || s.wait.until());
    case WaitKind::PhysicsStep:
      return phase == WaitKind::PhysicsStep && clock_.physicsStepCount > s.stepAtSuspend;
    case WaitKind::EndOfFrame:
      return phase == WaitKind::EndOfFrame;  // the end of the frame it was asked in
    case WaitKind::None:
      return false;
  }
  return false;
}

void RoutineScheduler::RunPhase(WaitKind phase) {
  // Only routines waiting when the phase began run in it; one that waits again waits for the next.
  std::vector<std::shared_ptr<RoutineState>> due;
  for (auto& s : routines_)
    if (!s->done && Due(*s, phase)) due.push_back(s);
  for (auto& s : due) {
    if (s->done) continue;
    Behaviour* owner = s->owner.get();
    if (!owner || owner->IsDestroyed() || !owner->sceneObject().activeInHierarchy()) {
      s->done = true;
      continue;
    }
    Resume(s);
  }
  Compact();
}

void RoutineScheduler::ResumePhysicsStepWaits() { RunPhase(WaitKind::PhysicsStep); }
void RoutineScheduler::ResumeFrameWaits() { RunPhase(WaitKind::NextFrame); }
void RoutineScheduler::ResumeEndOfFrameWaits() { RunPhase(WaitKind::EndOfFrame); }

size_t RoutineScheduler::runningCount() const {
  return size_t(std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->done; }));
}

// --- InvokeScheduler ---

void InvokeScheduler::Add(Behaviour& owner, std::string method, float delay, float repeat) {
  entries_.push_back({&owner, &owner, std::move(method), clock_.time + std::max(0.0f, delay), repeat,
                      nextOrder_++, true});
}

void InvokeScheduler::Cancel(const Behaviour* owner, std::string_view method) {
  for (auto& e : entries_)
    if (e.ownerKey == owner && (method.empty() || e.method == method)) e.live = false;
}

bool InvokeScheduler::IsPending(const Behaviour* owner, std::string_view method) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.live && e.ownerKey == owner && e.owner.get() && (method.empty() || e.method == method);
  });
}

void InvokeScheduler::RunDue() {
  // Due calls run in the order of their due time, then of scheduling.
  std::vector<size_t> due;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].live && entries_[i].due <= clock_.time + kDueTolerance) due.push_back(i);
  std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
    if (entries_[a].due != entries_[b].due) return entries_[a].due < entries_[b].due;
    return entries_[a].order < entries_[b].order;
  });
  for (size_t i : due) {
    // Indices stay valid: calls may only append entries. A call cancelled by an earlier one is skipped.
    if (!entries_[i].live) continue;
    Handle<Behaviour> owner = entries_[i].owner;
    std::string method = entries_[i].method;
    if (entries_[i].repeat > 0) entries_[i].due += entries_[i].repeat;
    else entries_[i].live = false;
    Behaviour* b = owner.get();
    if (b && !b->IsDestroyed()) b->CallMethod(method);
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return !e.live || !e.owner.get(); }),
                 entries_.end());
}

}  // namespace engine
