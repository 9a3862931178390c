// The places a run takes: no window, and a desktop window (on SDL's dummy video driver).
#include "platform/backend/Backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"

namespace {

/// Whether a line of the log says `part`.
bool logSays(const std::string& part) {
  // The match is a case-sensitive substring over the lines the log holds now, so a test must clear
  // the log first if earlier lines could match.
  for (const eng::LogLine& l : eng::log().lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

/// Frames until `limit` have run, counting what the backend asks of it.
struct CountingLoop : eng::FrameLoop {
  explicit CountingLoop(int l) : limit(l) {}
  // The count goes up before the comparison, so the refusing call counts too: with a limit of 3,
  // calls 1 to 3 return true, call 4 returns false and `frames` ends at 4.
  bool frame() override { return ++frames <= limit; }
  int frameRate() const override { return 1000; }
  int finish() override {
    ++finished;
    // Any value but 0 would do: it shows that `run` passes on this result and not a default of its
    // own.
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
  // SDL reads this when its video starts, so it must be set before the window opens; the 1
  // overwrites a value already in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto b = eng::Backend::openWindow("test", 54, 96, error);
  ASSERT_TRUE(b) << error;
  EXPECT_FALSE(b->device().headless());
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_SPACE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // SDL_Event is a union, so without clearing it the key's bytes would stay behind in the window
  // event's fields.
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<eng::InputEvent> events;
  b->pollEvents(events);
  // This has to stop the test when it fails, since the lines below index both events; their order
  // must be the order they were pushed in.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, eng::InputEvent::Kind::KeyDown);
  EXPECT_EQ(events[0].key, "Space");
  EXPECT_EQ(events[1].kind, eng::InputEvent::Kind::Quit);
  expectRunsToTheEnd(*b);
  b.reset();
  unsetenv("SDL_VIDEODRIVER");
}

// A window without a graphics driver draws in software as headless runs do, on a picture of its
// own that the window shows; a picture the window lost is shown again.
TEST(BackendTest, AWindowDrawnInSoftwareShowsWhatHeadlessDraws) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::string dir = ::testing::TempDir();
  std::string error;
  auto window = eng::Backend::openWindow("test", 54, 96, error);
  ASSERT_TRUE(window) << error;
  auto headless = eng::Backend::headless(54, 96, error);
  ASSERT_TRUE(headless) << error;
  // The square covers y 60 to 80, clear of the orange rectangle, which ends at y 50. The
  // rectangle's half-pixel edges and 0.6 alpha bring partial coverage and blending into the
  // comparison.
  auto drawFrame = [](eng::RenderDevice& d, float squareX = 20) {
    d.beginFrame({0.1f, 0.2f, 0.7f, 1});
    d.fillRect({5.5f, 10, 30, 40}, {1, 0.5f, 0, 0.6f});
    d.clearRect({squareX, 60, 20, 20}, {0, 1, 0, 1});
    d.endFrame();
  };
  // Returns the file's raw bytes, so comparing two results compares the encoded pictures byte for
  // byte.
  auto png = [&](eng::RenderDevice& d, const std::string& name) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(d.savePNG(path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  drawFrame(window->device());
  drawFrame(headless->device());
  EXPECT_EQ(png(window->device(), "window.png"), png(headless->device(), "headless.png"))
      << "the window's picture is the headless one";

  SDL_Window* w = nullptr;  // the one window open
  // The backend does not hand out its SDL window here, so ids are tried from 1 upwards until one
  // names a window.
  for (Uint32 id = 1; !w && id < 100; ++id) w = SDL_GetWindowFromID(id);
  // The surface belongs to the window: it must not be freed here, nor read once the window is
  // reset.
  SDL_Surface* shown = w ? SDL_GetWindowSurface(w) : nullptr;
  ASSERT_TRUE(shown) << SDL_GetError();
  auto shownAt = [&](int x, int y) {
    Uint8 r, g, b;
    // The pitch is a row's length in bytes and may exceed the width times 4, so the offset is
    // worked out in bytes before the cast. It takes four bytes a pixel.
    SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch + x * 4),
               shown->format, &r, &g, &b);
    return std::vector<int>{r, g, b};
  };
  EXPECT_EQ(shownAt(30, 70), (std::vector<int>{0, 255, 0})) << "the window shows the picture";
  // Blackens the window behind the device's back. The next frame is the same as the last, so
  // `pictureLost` has to tell the device that it must be shown again anyway.
  SDL_FillRect(shown, nullptr, 0);
  window->device().pictureLost();
  drawFrame(window->device());
  EXPECT_EQ(shownAt(30, 70), (std::vector<int>{0, 255, 0})) << "a lost picture is shown again";
  // The background 0.1, 0.2, 0.7 times 255 is 25.5, 51 and 178.5, rounded to 26, 51 and 179.
  EXPECT_EQ(shownAt(2, 2), (std::vector<int>{26, 51, 179}));
  // The square moves from x 20..40 to x 4..24: x = 10 is newly covered, and x = 36 must go back to
  // the background.
  drawFrame(window->device(), 4);  // only the square moves
  EXPECT_EQ(shownAt(10, 70), (std::vector<int>{0, 255, 0})) << "what changed is shown";
  EXPECT_EQ(shownAt(36, 70), (std::vector<int>{26, 51, 179})) << "and where it was";
  window.reset();
  unsetenv("SDL_VIDEODRIVER");
}

void pushWindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  // A failed ASSERT here leaves only this helper; the calling test is marked as failed but goes
  // on.
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushKey(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

/// A desktop window on SDL's dummy video driver, which draws nowhere and has one display.
class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  // Runs even when an ASSERT ends the test early, so the window closes and later tests do not
  // inherit the driver setting.
  void TearDown() override {
    window.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  void open(const eng::WindowSetup& setup = {}) {
    std::string error;
    window = eng::Backend::openWindow("test", 54, 96, error, setup);
    ASSERT_TRUE(window) << error;
  }
  std::vector<eng::InputEvent> poll() {
    std::vector<eng::InputEvent> out;
    window->pollEvents(out);
    return out;
  }
  std::unique_ptr<eng::Backend> window;
};

/// A frame loop that writes down what the backend asks of it, and acts as a window manager
/// would between: `away` on the frame it names, `meanwhile` as it is held, `onRedraw` when
/// asked to draw again.
struct ScriptedLoop : eng::FrameLoop {
  explicit ScriptedLoop(eng::Backend& b) : backend(b) {}
  bool frame() override {
    if (++frames > 4) return false;
    // Queued before the poll below, so the backend sees the lost focus within this same frame and
    // holds the loop after it.
    if (frames == away) pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<eng::InputEvent> events;
    backend.pollEvents(events);
    story += "frame" + std::to_string(frames) + " ";
    for (const auto& e : events)
      if (e.kind == eng::InputEvent::Kind::Quit) {
        story += "quit ";
        return false;
      }
    return true;
  }
  int frameRate() const override { return 1000; }
  int finish() override { return 0; }
  void hold(bool held) override {
    story += held ? "held " : "back ";
    // Called only on going away, not on coming back; it queues the event that the held run then
    // reacts to.
    if (held && meanwhile) meanwhile();
  }
  void redraw() override {
    story += "redraw ";
    if (onRedraw) onRedraw();
  }
  eng::Backend& backend;
  int frames = 0, away = 2;
  std::function<void()> meanwhile, onRedraw;
  std::string story;
};

// Each step queues the next: losing focus holds the loop, `meanwhile` uncovers the window, the
// redraw brings focus back, and frames 3 and 4 follow. The fifth call ends the run without writing
// to the story.
TEST_F(DesktopWindowTest, AWindowAwayRunsNoFramesDrawsAgainWhenUncoveredAndGoesOnWhenBack) {
  open();
  ScriptedLoop loop(*window);
  loop.meanwhile = [] { pushWindowEvent(SDL_WINDOWEVENT_EXPOSED); };
  loop.onRedraw = [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); };
  EXPECT_EQ(window->run(loop), 0);
  EXPECT_EQ(loop.story, "frame1 frame2 held redraw back frame3 frame4 ");
}

TEST_F(DesktopWindowTest, AWindowClosedWhileAwayEndsTheRun) {
  open();
  ScriptedLoop loop(*window);
  loop.meanwhile = [] { pushWindowEvent(SDL_WINDOWEVENT_CLOSE); };
  EXPECT_EQ(window->run(loop), 0);
  // The close ends the hold but is not used up by it: frame 3 still polls it as Quit.
  EXPECT_EQ(loop.story, "frame1 frame2 held back frame3 quit ");
}

TEST_F(DesktopWindowTest, F11AndAltEnterTurnFullScreenOnAndOffAndAreNotTheGamesKeys) {
  open();
  ASSERT_FALSE(window->fullscreen());
  pushKey(SDL_KEYDOWN, SDLK_F11);
  // The release must be swallowed as well, or the game would see a key come up that never went
  // down.
  pushKey(SDL_KEYUP, SDLK_F11);
  EXPECT_TRUE(poll().empty());
  EXPECT_TRUE(window->fullscreen());
  pushKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(poll().empty());
  EXPECT_FALSE(window->fullscreen());
  pushKey(SDL_KEYDOWN, SDLK_RETURN);
  const auto plain = poll();
  ASSERT_EQ(plain.size(), 1u) << "Return alone is the game's";
  EXPECT_EQ(plain[0].key, "Return");
  EXPECT_FALSE(window->fullscreen());
}

TEST_F(DesktopWindowTest, OpensWhereItWasLeftWithItsIconAndComesForwardWhenCalledFromAnotherThread) {
  eng::WindowSetup setup;
  setup.iconSvg = std::string(MIMICAT_ASSET_DIR) + "/sprites/window_icon.svg";
  setup.last.place = eng::ScreenRect{50, 60, 300, 500};
  eng::log().clear();
  open(setup);
  EXPECT_FALSE(logSays("no icon"));
  auto state = window->windowState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->rect, (eng::ScreenRect{50, 60, 300, 500}));
  EXPECT_FALSE(state->fullscreen || state->maximized || state->minimized);

  // Joined before the poll, so the request has certainly been made by the time this thread handles
  // events.
  std::thread([&] { window->requestRaise(); }).join();
  EXPECT_TRUE(poll().empty()) << "the call is no input for the game";
  EXPECT_TRUE(logSays("this window comes forward"));
  window.reset();

  // Stored full screen, on a display that has gone, and an icon that cannot be read: it opens
  // full screen, its place on the display there is, and says the icon is missing.
  setup.iconSvg = "/nonexistent/icon.svg";
  setup.last.place = eng::ScreenRect{5000, 5000, 300, 500};
  setup.last.fullscreen = true;
  open(setup);
  // The log was not cleared again, but the check after the first opening showed no such line, so
  // this one comes from the second.
  EXPECT_TRUE(logSays("The window has no icon"));
  EXPECT_TRUE(window->fullscreen());
}

}  // namespace
