// Timed sequences: C++20 coroutines that pause on waits in scaled time, real time or frames.
#pragma once

#include <exception>
#include <utility>

#include "platform/core/Coroutine.h"

namespace eng {

/// What a suspended sequence is waiting for.
struct WaitState {
  enum class Kind { None, NextFrame, ScaledSeconds, RealSeconds, EndOfFrame, Done };
  Kind kind = Kind::None;
  double until = 0;     // game time or real time at which the wait ends
  long setOnTick = 0;  // frame*4+phase at which the wait began (a wait never ends in its own tick)
};

double currentGameTime();
double currentRealTime();
/// frame*4 + phase: 0 during the frame's updates, 2 in its end-of-frame pass.
long currentTick();

class Sequence {
 public:
  struct promise_type {
    WaitState wait;
    std::exception_ptr error;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() { wait.kind = WaitState::Kind::Done; }
    void unhandled_exception() {
      error = std::current_exception();
      wait.kind = WaitState::Kind::Done;
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
  }
  ~Sequence() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  WaitState& wait() { return handle_.promise().wait; }
  /// Runs until the next wait or the end.
  void resume() {
    if (!done()) handle_.resume();
  }
  std::exception_ptr error() const { return handle_ ? handle_.promise().error : nullptr; }
  Handle handle() const { return handle_; }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitState next;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept {
    next.setOnTick = currentTick();
    h.promise().wait = next;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of scaled game time (stands still while the time scale is 0).
inline detail::WaitAwaiter WaitForSeconds(double seconds) {
  return {{WaitState::Kind::ScaledSeconds, currentGameTime() + seconds, 0}};
}
/// Waits `seconds` of real time, whatever the time scale.
inline detail::WaitAwaiter WaitForSecondsRealtime(double seconds) {
  return {{WaitState::Kind::RealSeconds, currentRealTime() + seconds, 0}};
}
/// Waits until the next frame's updates.
inline detail::WaitAwaiter NextFrame() { return {{WaitState::Kind::NextFrame, 0, 0}}; }
/// Waits until the current frame has been drawn.
inline detail::WaitAwaiter WaitForEndOfFrame() { return {{WaitState::Kind::EndOfFrame, 0, 0}}; }

}  // namespace eng
