// Signals: callbacks an owner emits and others join or leave through connections that may
// outlive the signal, the callback's owner, or both.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace eng {

namespace detail {
/// One callback's standing, shared by its signal and its connections.
struct SlotBase {
  bool live = true;
  bool tied = false;  // called only while `owner` lives
  Weak<Object> owner;
  bool active() const { return live && (!tied || owner); }
};
/// What a connection may ask of its signal, whatever the signal's arguments.
struct SlotList {
  virtual ~SlotList() = default;
  /// Drops the callbacks that are no longer called, unless an emit is under way.
  virtual void compact() noexcept = 0;
};
}  // namespace detail

/// A callback's place in a signal. Copies name the same place. Disconnecting is harmless
/// twice, during an emit, and once the signal is gone.
class Connection {
 public:
  Connection() = default;
  /// Removes the callback: it is not called again, not even later in an emit under way.
  void disconnect() noexcept {
    if (auto slot = slot_.lock()) slot->live = false;
    if (auto list = list_.lock()) list->compact();
    slot_.reset();
    list_.reset();
  }
  /// Whether the callback is still called (false once its signal or its owner is gone).
  bool connected() const {
    const auto slot = slot_.lock();
    return slot && slot->active();
  }

 private:
  template <class...>
  friend class Signal;
  Connection(std::weak_ptr<detail::SlotBase> slot, std::weak_ptr<detail::SlotList> list)
      : slot_(std::move(slot)), list_(std::move(list)) {}
  std::weak_ptr<detail::SlotBase> slot_;
  std::weak_ptr<detail::SlotList> list_;
};

/// A connection that disconnects when it goes away; as a member it ties a callback to the
/// lifetime of the object that holds it.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  // Implicit, so that `member = signal.connect(...)` reads plainly.
  ScopedConnection(Connection c) : c_(std::move(c)) {}
  ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& o) noexcept {
    if (this != &o) {
      c_.disconnect();
      c_ = std::exchange(o.c_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { c_.disconnect(); }

  void disconnect() noexcept { c_.disconnect(); }
  bool connected() const { return c_.connected(); }
  /// Gives up the duty to disconnect; the callback stays.
  Connection release() { return std::exchange(c_, {}); }

 private:
  Connection c_;
};

/// Callbacks taking `Args...`, called in the order they were connected. Callbacks may connect
/// and disconnect while it emits: one added during an emit is first called by the next emit
/// (not by a nested one), one removed during an emit is not called again, not even later in
/// that emit. A callback stays alive while it runs, even if it disconnects itself.
template <class... Args>
class Signal {
 public:
  using Callback = std::function<void(Args...)>;

  Signal() = default;
  Signal(Signal&&) noexcept = default;
  Signal& operator=(Signal&&) noexcept = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  /// Adds `fn` at the end; an empty `fn` is not added and gets an empty connection.
  Connection connect(Callback fn) { return add(std::move(fn), nullptr); }
  /// Adds `fn`, called only while `owner` lives: once the engine has destroyed it the callback
  /// is skipped and dropped. A null or destroyed owner adds nothing.
  Connection connect(Object* owner, Callback fn) {
    if (!owner || !owner->alive()) return {};
    return add(std::move(fn), owner);
  }
  /// Removes the callback behind `c` if it is one of this signal's; others are ignored.
  void disconnect(Connection c) {
    if (state_ && c.list_.lock() == state_) c.disconnect();
  }
  /// Removes every callback.
  void disconnectAll() {
    if (!state_) return;
    for (auto* list : {&state_->slots, &state_->added})
      for (auto& s : *list) s->live = false;
    state_->compact();
  }
  /// Calls every callback in order; with none it does nothing.
  void emit(const Args&... args) const {
    // A local share: a callback may destroy this signal while it emits.
    const std::shared_ptr<State> s = state_;
    if (!s) return;
    ++s->emitting;
    struct Settle {
      State& s;
      ~Settle() {
        if (--s.emitting == 0) s.settle();
      }
    } settle{*s};
    // By index: during an emit callbacks are only appended to `added` and only marked dead
    // here, so this list keeps its size and its slots.
    for (std::size_t i = 0; i < s->slots.size(); ++i) {
      Slot& slot = *s->slots[i];
      if (slot.active()) slot.fn(args...);
    }
  }
  /// How many callbacks would be called.
  std::size_t size() const {
    if (!state_) return 0;
    std::size_t n = 0;
    for (auto* list : {&state_->slots, &state_->added})
      for (const auto& s : *list) n += s->active() ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }

 private:
  struct Slot : detail::SlotBase {
    Callback fn;
  };
  struct State : detail::SlotList {
    std::vector<std::shared_ptr<Slot>> slots;
    std::vector<std::shared_ptr<Slot>> added;  // connected during an emit
    int emitting = 0;
    void compact() noexcept override {
      if (emitting > 0) return;
      std::erase_if(slots, [](const std::shared_ptr<Slot>& s) { return !s->active(); });
    }
    void settle() noexcept {
      for (auto& s : added)
        if (s->active()) slots.push_back(std::move(s));
      added.clear();
      compact();
    }
  };

  Connection add(Callback fn, Object* owner) {
    if (!fn) return {};
    if (!state_) state_ = std::make_shared<State>();
    auto slot = std::make_shared<Slot>();
    slot->fn = std::move(fn);
    if (owner) {
      slot->tied = true;
      slot->owner = owner;
    }
    (state_->emitting > 0 ? state_->added : state_->slots).push_back(slot);
    return Connection(slot, state_);
  }

  // Made on the first connect, so a signal nobody joins costs no allocation.
  std::shared_ptr<State> state_;
};

}  // namespace eng
