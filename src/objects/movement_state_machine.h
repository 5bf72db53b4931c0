// The up/down state machine of the moving props, apart from what it moves: every fixed step the
// time in the state grows, the progress through the state is that time over the state's length,
// and a state whose progress passes 1 (exceeds, not reaches) ends in that step and hands over to
// the next: MoveUp -> MoveDownWait -> MoveDown -> MoveUpWait -> MoveUp ... A wait shorter than
// 0.0001 s ends in its first step.
#pragma once

#include "src/objects/movement_types.h"

namespace trickshot {

// The lengths of the four states, in seconds; the down-way values are the ones in use (the way
// back's own, or the way up's when the mover has no separate way back).
struct MovementTimes {
  float upDuration = 0.5f;
  float upWait = 0;
  float downDuration = 0.5f;
  float downWait = 0;
};

// What one step of the state machine did.
struct MovementStep {
  MovementState state = MovementState::None;  // the state the step ran in
  float progress = 0;                          // through that state; above 1 when it ended
  bool finished = false;                       // the state ended in this step
};

// Advances `state` and `stateTime` by one step of `step` seconds.
inline MovementStep AdvanceMovementState(MovementState& state, float& stateTime, float step, const MovementTimes& times) {
  constexpr float kNoWait = 0.0001f;
  // A way of no length is over at once.
  auto over = [](float time, float length) { return length > 0.0f ? time / length : 2.0f; };
  stateTime += step;
  const float t = stateTime;
  MovementStep out;
  out.state = state;
  MovementState next = state;
  switch (state) {
    case MovementState::MoveUp:
      out.progress = over(t, times.upDuration);
      next = MovementState::MoveDownWait;
      break;
    case MovementState::MoveUpWait:
      out.progress = times.upWait < kNoWait ? 2.0f : over(t, times.upWait);
      next = MovementState::MoveUp;
      break;
    case MovementState::MoveDown:
      out.progress = over(t, times.downDuration);
      next = MovementState::MoveUpWait;
      break;
    case MovementState::MoveDownWait:
      out.progress = times.downWait < kNoWait ? 2.0f : over(t, times.downWait);
      next = MovementState::MoveDown;
      break;
    case MovementState::None:
      out.progress = t;
      return out;
  }
  if (out.progress > 1.0f) {
    state = next;
    stateTime = 0;
    out.finished = true;
  }
  return out;
}

}  // namespace trickshot
