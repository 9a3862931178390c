// Code notifications: the engine's signal under the names the voice code uses.
#pragma once

#include <functional>
#include <utility>

#include "platform/core/Signal.h"

namespace Brackwell::Plugins::Core {

/// A list of callbacks taking `Args...`, with the reentrancy rules of `eng::Signal`: one
/// subscribed during a raise first hears the next raise, one unsubscribed during a raise is
/// not called again, not even later in that raise.
template <class... Args>
class Notification : public eng::Signal<Args...> {
 public:
  /// Names a subscription; `Unsubscribe` takes it, or keep it in an `eng::ScopedConnection`.
  using Handle = eng::Connection;
  using Callback = std::function<void(Args...)>;

  /// Adds `fn` at the end of the list. An empty `fn` gets an empty handle.
  Handle Subscribe(Callback fn) { return this->connect(std::move(fn)); }
  /// Adds `fn` for as long as `owner` lives.
  Handle Subscribe(eng::Object* owner, Callback fn) { return this->connect(owner, std::move(fn)); }
  /// Removes the callback subscribed under `h`; handles of other lists (and empty ones) are ignored.
  void Unsubscribe(const Handle& h) { this->disconnect(h); }
  /// Calls every callback in subscription order; with none it does nothing.
  void Raise(const Args&... args) { this->emit(args...); }
};

}  // namespace Brackwell::Plugins::Core
