// The engine's schedulers for routines and for calls scheduled by name. Behaviours reach them
// through their own functions (StartRoutine, Invoke); the frame loop drives them.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Behaviour;
class SceneObject;
class RoutineScheduler;
struct Clock;

struct RoutineState {
  RoutineScheduler* scheduler = nullptr;
  Handle<Behaviour> owner;
  Routine::Handle root;                 // owned: destroying it ends the whole chain
  std::coroutine_handle<> leaf;         // the innermost routine, resumed on the wait
  WaitRequest wait;
  double deadline = 0;                  // for timed waits
  int64_t frameAtSuspend = 0;
  int64_t stepAtSuspend = 0;
  bool done = false;
  ~RoutineState();
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();

  RoutineHandle Start(Behaviour& owner, Routine routine);
  void Stop(const std::shared_ptr<RoutineState>& state);
  void StopAllOf(const Behaviour* owner);
  // Stops the routines of every behaviour on `object` (its deactivation or destruction).
  void StopAllOnObject(const SceneObject* object);

  void ResumePhysicsStepWaits();
  void ResumeFrameWaits();  // next frame, scaled and real seconds, until
  void ResumeEndOfFrameWaits();
  size_t runningCount() const;

  // Called from the waits inside a routine.
  void Suspend(RoutineState& state, std::coroutine_handle<> leaf, WaitRequest request);

 private:
  void Resume(const std::shared_ptr<RoutineState>& state);
  bool Due(const RoutineState& s, WaitKind phase) const;
  void RunPhase(WaitKind phase);
  void Compact();

  const Clock& clock_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  int running_ = 0;
};

class InvokeScheduler {
 public:
  explicit InvokeScheduler(const Clock& clock) : clock_(clock) {}
  void Add(Behaviour& owner, std::string method, float delay, float repeat);
  void Cancel(const Behaviour* owner, std::string_view method);  // empty name: all of the owner
  bool IsPending(const Behaviour* owner, std::string_view method) const;  // empty name: any
  void RunDue();

 private:
  struct Entry {
    Handle<Behaviour> owner;
    const Behaviour* ownerKey;
    std::string method;
    double due;
    float repeat;  // <= 0: once
    uint64_t order;
    bool live;
  };
  const Clock& clock_;
  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 0;
};

}  // namespace engine
