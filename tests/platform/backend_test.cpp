// The places a run takes: no window, and a desktop window (on SDL's dummy video driver).
#include "platform/backend/Backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Frames until `limit` have run, counting what the backend asks of it.
struct CountingLoop : eng::FrameLoop {
  explicit CountingLoop(int l) : limit(l) {}
  bool frame() override { return ++frames <= limit; }
  int frameRate() const override { return 1000; }
  int finish() override {
    ++finished;
    return 7;
  }
  int limit, frames = 0, finished = 0;
};

void expectRunsToTheEnd(eng::Backend& b) {
  CountingLoop loop(3);
  EXPECT_EQ(b.run(loop), 7) << "the run's exit code is its finish's";
  EXPECT_EQ(loop.frames, 4) << "three frames, then the one that said it was over";
  EXPECT_EQ(loop.finished, 1);
}

TEST(BackendTest, HeadlessDrawsInMemoryAndRunsItsFramesToTheEnd) {
  std::string error;
  auto b = eng::Backend::headless(30, 40, error);
  ASSERT_TRUE(b) << error;
  EXPECT_TRUE(b->device().headless());
  EXPECT_EQ(b->device().width(), 30);
  std::vector<eng::InputEvent> events;
  b->pollEvents(events);
  EXPECT_TRUE(events.empty());
  expectRunsToTheEnd(*b);
  EXPECT_FALSE(eng::Backend::headless(0, 40, error)) << "a picture of no size";
}

TEST(BackendTest, AWindowHandsOnItsInputAndItsCloseAndRunsItsFramesToTheEnd) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto b = eng::Backend::openWindow("test", 54, 96, error);
  ASSERT_TRUE(b) << error;
  EXPECT_FALSE(b->device().headless());
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_SPACE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<eng::InputEvent> events;
  b->pollEvents(events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, eng::InputEvent::Kind::KeyDown);
  EXPECT_EQ(events[0].key, "Space");
  EXPECT_EQ(events[1].kind, eng::InputEvent::Kind::Quit);
  expectRunsToTheEnd(*b);
  b.reset();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
