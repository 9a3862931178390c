// Signals: order, joining and leaving during an emit, connections that outlive their signal,
// and callbacks that leave with their owner.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/standard/Standard.h"
#include "platform/ui/Ui.h"

using namespace eng;

namespace {

/// Three callbacks a, b, c; the first emit runs `during` inside a, before it notes itself.
struct Fixture {
  Signal<int> sig;
  std::vector<std::string> calls;
  Connection a, b, c, d;
  // Empty after its first run, so the second emit shows only the lasting effect of the change.
  std::function<void(Fixture&)> during;
  Fixture() {
    // The closures capture `this`, so a Fixture must stay where it was built; copying or moving it
    // would leave them pointing at the old one.
    a = sig.connect([this](int n) {
      // The exchange clears `during` before running it. A nested emit calls this callback again,
      // and would otherwise run the change again and never end.
      if (auto f = std::exchange(during, nullptr)) f(*this);
      calls.push_back("a" + std::to_string(n));
    });
    b = sig.connect([this](int n) { calls.push_back("b" + std::to_string(n)); });
    c = sig.connect([this](int n) { calls.push_back("c" + std::to_string(n)); });
  }
  void connectD() {
    d = sig.connect([this](int n) { calls.push_back("d" + std::to_string(n)); });
  }
  std::vector<std::string> emit(int n) {
    // Clears only here. A nested emit goes straight to `sig`, so its calls join the same list.
    calls.clear();
    sig.emit(n);
    return calls;
  }
};

using Calls = std::vector<std::string>;

// `first` is what emit(1) records while the change is made, `second` what emit(2) records
// afterwards.
struct Case {
  const char* name;
  std::function<void(Fixture&)> during;
  Calls first, second;
};

}  // namespace

TEST(SignalTest, JoiningAndLeavingDuringAnEmit) {
  const std::vector<Case> cases = {
      {"nothing", [](Fixture&) {}, {"a1", "b1", "c1"}, {"a2", "b2", "c2"}},
      {"a removes b", [](Fixture& f) { f.b.disconnect(); }, {"a1", "c1"}, {"a2", "c2"}},
      {"a removes itself", [](Fixture& f) { f.a.disconnect(); }, {"a1", "b1", "c1"}, {"b2", "c2"}},
      {"a removes b through the signal", [](Fixture& f) { f.sig.disconnect(f.b); }, {"a1", "c1"}, {"a2", "c2"}},
      {"a adds d", [](Fixture& f) { f.connectD(); }, {"a1", "b1", "c1"}, {"a2", "b2", "c2", "d2"}},
      {"a adds d and removes it",
       [](Fixture& f) {
         f.connectD();
         f.d.disconnect();
       },
       {"a1", "b1", "c1"},
       {"a2", "b2", "c2"}},
      {"a removes all", [](Fixture& f) { f.sig.disconnectAll(); }, {"a1"}, {}},
      {"a adds d, then emits again: d waits for the outer emit to end",
       [](Fixture& f) {
         f.connectD();
         // Runs inside a's first call, before a1 is noted, so a9, b9 and c9 come first. d joins
         // only once the outer emit has ended.
         f.sig.emit(9);
       },
       {"a9", "b9", "c9", "a1", "b1", "c1"},
       {"a2", "b2", "c2", "d2"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fixture f;
    f.during = k.during;
    EXPECT_EQ(f.emit(1), k.first);
    EXPECT_EQ(f.emit(2), k.second);
    // Each connected callback notes one entry per emit, so the second list's length is the number
    // still connected.
    EXPECT_EQ(f.sig.size(), k.second.size());
  }
}

TEST(SignalTest, ACallbackThatRemovesItselfKeepsWhatItHoldsUntilItReturns) {
  Signal<> sig;
  auto held = std::make_shared<std::string>("still here");
  std::string seen;
  Connection self;
  // `self` is captured by reference because it gets its value only after the closure has been
  // made.
  self = sig.connect([&self, &seen, held] {
    self.disconnect();
    seen = *held;  // the closure must not be gone yet
  });
  // The closure now holds the only reference to the string, so destroying it inside disconnect()
  // would leave `*held` reading freed memory.
  held.reset();
  sig.emit();
  EXPECT_EQ(seen, "still here");
  EXPECT_FALSE(self.connected());
  EXPECT_TRUE(sig.empty());
}

TEST(SignalTest, AThrowingCallbackLeavesTheSignalWorking) {
  Signal<> sig;
  int later = 0;
  sig.connect([&] {
    // Joins during an emit that ends in an exception. disconnectAll() below removes it, so it
    // never adds to `later`.
    sig.connect([&] { ++later; });
    throw std::runtime_error("boom");
  });
  EXPECT_THROW(sig.emit(), std::runtime_error);
  sig.disconnectAll();
  sig.connect([&] { ++later; });  // not held back as if an emit were still under way
  sig.emit();
  EXPECT_EQ(later, 1);
}

TEST(SignalTest, ScopedConnectionsLeaveWhenTheyGoAndConnectionsOutliveTheirSignal) {
  auto sig = std::make_unique<Signal<>>();
  int calls = 0;
  {
    ScopedConnection kept = sig->connect([&] { ++calls; });
    // Moving hands over the duty to disconnect and leaves `kept` empty, so the callback leaves
    // once, at the end of the scope.
    ScopedConnection moved = std::move(kept);
    EXPECT_FALSE(kept.connected());
    EXPECT_TRUE(moved.connected());
    sig->emit();
  }
  sig->emit();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(sig->empty());

  ScopedConnection replaced = sig->connect([&] { calls += 10; });
  replaced = sig->connect([&] { calls += 100; });  // the first one leaves
  // release() gives up that duty, so the end of the temporary does not disconnect the callback.
  Connection released = ScopedConnection(sig->connect([&] { calls += 1000; })).release();
  sig->emit();
  // 1 from the first scope, then 100 and 1000; the replaced callback's 10 is missing.
  EXPECT_EQ(calls, 1101);

  Connection plain = sig->connect([] {});
  Signal<> other;
  other.disconnect(plain);  // not one of its own
  EXPECT_TRUE(plain.connected());
  EXPECT_FALSE(sig->connect(nullptr).connected());

  sig.reset();
  // A connection notices that its signal is gone, and disconnecting it afterwards does nothing.
  EXPECT_FALSE(plain.connected());
  plain.disconnect();
  released.disconnect();
  // `replaced` goes after its signal: harmless.
}

TEST(SignalTest, CallbacksTiedToAnOwnerLeaveWhenTheEngineDestroysIt) {
  registerEngineComponents();
  Engine engine;
  GameObject* panel = engine.CreateObject("Panel");
  GameObject* host = engine.CreateObject("Host");
  // The owner sits on another object than the button, so the button survives and can be pressed
  // after the owner is destroyed.
  auto* owner = panel->AddComponent<Image>();
  auto* button = host->AddComponent<Button>();
  Signal<int> sig;
  std::vector<std::string> calls;
  const Connection tied = sig.connect(owner, [&](int n) { calls.push_back("tied" + std::to_string(n)); });
  sig.connect([&](int n) { calls.push_back("free" + std::to_string(n)); });
  button->onClick.AddListener(owner, [&] { calls.push_back("click"); });
  Connection leaves = button->onClick.AddListener([&] { calls.push_back("left"); });
  leaves.disconnect();

  engine.Destroy(panel);
  sig.emit(1);  // destruction waits for the end of the frame
  button->Press();
  EXPECT_EQ(calls, (std::vector<std::string>{"tied1", "free1", "click"}));
  EXPECT_TRUE(tied.connected());

  // The frame carries out the pending destruction, and the callbacks tied to the owner leave with
  // it.
  engine.frame(1.f / 60);
  calls.clear();
  sig.emit(2);
  button->Press();
  EXPECT_EQ(calls, (std::vector<std::string>{"free2"}));
  EXPECT_FALSE(tied.connected());
  EXPECT_EQ(sig.size(), 1u);
  // A null owner gives no connection at all, rather than a callback that is tied to nothing.
  EXPECT_FALSE(sig.connect(nullptr, [](int) {}).connected());
}
