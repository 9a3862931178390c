// Code notifications: a small list of callbacks that an owner raises and others join or leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Brackwell::Plugins::Core {

/// A list of callbacks taking `Args...`. Subscribing returns a handle; unsubscribing takes that
/// handle (std::function has no identity to compare, so the handle is the identity). Callbacks
/// may subscribe or unsubscribe while it is raised: one added during a raise first hears the
/// next raise, one removed during a raise is not called again, not even later in that raise.
template <class... Args>
class Notification {
 public:
  using Handle = std::uint64_t;
  using Callback = std::function<void(Args...)>;

  /// Adds `fn` at the end of the list; the handle removes it again. An empty `fn` gets handle 0.
  Handle Subscribe(Callback fn) {
    if (!fn) return 0;
    const Handle h = ++lastHandle_;
    (raising_ ? added_ : entries_).push_back({h, std::move(fn)});
    return h;
  }
  /// Removes the callback subscribed under `h`; unknown handles (and 0) are ignored.
  void Unsubscribe(Handle h) {
    if (h == 0) return;
    for (auto* list : {&entries_, &added_})
      for (auto& e : *list)
        if (e.handle == h) {
          e.fn = nullptr;
          e.handle = 0;
          compact();
          return;
        }
  }
  /// Calls every callback in subscription order; with none it does nothing.
  void Raise(const Args&... args) {
    ++raising_;
    // By index: a callback may append to added_, never to entries_, so this list stays put.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].fn) entries_[i].fn(args...);
    --raising_;
    if (raising_ == 0 && !added_.empty()) {
      for (auto& e : added_)
        if (e.fn) entries_.push_back(std::move(e));
      added_.clear();
    }
    compact();
  }
  /// How many callbacks are subscribed.
  std::size_t size() const {
    std::size_t n = 0;
    for (auto* list : {&entries_, &added_})
      for (const auto& e : *list) n += e.fn ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    Handle handle = 0;
    Callback fn;
  };
  void compact() {
    if (raising_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
  }
  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  Handle lastHandle_ = 0;
  int raising_ = 0;
};

}  // namespace Brackwell::Plugins::Core
