// Routines: C++20 coroutines that run over several frames, owned by a behaviour.
//
//   Routine Blink() {
//     co_await WaitSeconds{0.5f};     // scaled time
//     co_await WaitRealSeconds{1};    // real time, runs on while paused
//     co_await NextFrame{};           // the next frame's routine phase
//     co_await NextPhysicsStep{};     // after the FixedUpdate of a later physics step
//     co_await EndOfFrame{};          // after rendering of this frame
//     co_await WaitUntil{[&] { return ready; }};
//     co_await Other();               // runs another routine to its end
//   }
//   StartRoutine(Blink());
//
// A started routine runs at once until its first wait. It stops when its owner's object is
// deactivated or destroyed, or when it is stopped by handle.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// A standard library from before C++20's coroutine header (the browser build's Emscripten ships
// libc++ 13) has the same types under experimental/; the compiler looks them up in std.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

enum class WaitKind : uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, PhysicsStep, EndOfFrame, Until };

struct RoutineState;  // the scheduler's record of one started routine

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  std::function<bool()> until;
};

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state;  // shared by a routine and the routines it awaits
    std::coroutine_handle<> continuation;  // the routine that awaits this one
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return bool(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it inside the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> awaiting) noexcept;
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// --- the waits ---
namespace detail {
void SuspendOn(std::coroutine_handle<Routine::promise_type> h, WaitRequest request);
}

template <WaitKind Kind>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    detail::SuspendOn(h, WaitRequest{Kind, 0, {}});
  }
  void await_resume() const noexcept {}
};

struct NextFrame : SimpleWait<WaitKind::NextFrame> {};
struct NextPhysicsStep : SimpleWait<WaitKind::PhysicsStep> {};
struct EndOfFrame : SimpleWait<WaitKind::EndOfFrame> {};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    detail::SuspendOn(h, WaitRequest{WaitKind::ScaledSeconds, seconds, {}});
  }
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    detail::SuspendOn(h, WaitRequest{WaitKind::RealSeconds, seconds, {}});
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    detail::SuspendOn(h, WaitRequest{WaitKind::Until, 0, predicate});
  }
  void await_resume() const noexcept {}
};

// A started routine, for stopping it or asking whether it still runs.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  void Reset() { state_.reset(); }
  std::shared_ptr<RoutineState> lock() const { return state_.lock(); }

 private:
  std::weak_ptr<RoutineState> state_;
};

}  // namespace engine
