// The desktop window's comings and goings, where it opens, and how its place is kept.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Placement.h"
#include "platform/core/Log.h"
#include "platform/input/WindowActivity.h"
#include "platform/prefs/WindowKeeper.h"
#include "platform/storage/Settings.h"

namespace {

/// Whether a line of the log says `part`.
bool logSays(const std::string& part) {
  for (const eng::LogLine& l : eng::log().lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

namespace fs = std::filesystem;
using eng::ScreenRect;

SDL_Event windowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  return e;
}

TEST(WindowActivityTest, HeldWhileMinimisedHiddenOrWithoutFocusAndBackOnlyWhenNoneHolds) {
  struct Step {
    Uint32 type;
    SDL_WindowEventID id;
    bool held, changed;
  };
  const Step steps[] = {
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED, false, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, true, true},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, true, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, true, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, true,
       false},  // back on screen, still behind another
      {SDL_KEYDOWN, SDL_WINDOWEVENT_FOCUS_GAINED, true,
       false},  // the same number in no window event
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false, true},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true, true},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MAXIMIZED, false, true},  // a maximised window is no icon
  };
  eng::WindowActivity activity;
  EXPECT_FALSE(activity.held()) << "a new window is taken to be in front";
  int n = 0;
  for (const Step& s : steps) {
    SDL_Event e = windowEvent(s.id);
    e.type = s.type;
    EXPECT_EQ(activity.onEvent(e), s.changed) << "step " << n;
    EXPECT_EQ(activity.held(), s.held) << "step " << n;
    ++n;
  }
}

TEST(PlaceWindowTest, KeepsAStoredPlaceOnADisplayThereIsAndMakesANewWindowFit) {
  const std::vector<ScreenRect> one = {{0, 0, 1920, 1080}};
  const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    std::optional<ScreenRect> stored;
    std::vector<ScreenRect> displays;
    ScreenRect want;
  };
  // The title bar's room is a sixteenth of the display's height (67 of 1080, 64 of 1024).
  const Case cases[] = {
      {"kept where it was", ScreenRect{100, 80, 540, 960}, one, {100, 80, 540, 960}},
      {"kept on the second display", ScreenRect{2000, 20, 540, 960}, two, {2000, 20, 540, 960}},
      {"over the right edge: moved in",
       ScreenRect{1700, 100, 540, 900},
       one,
       {1380, 100, 540, 900}},
      {"above the top: moved down below the title bar's room",
       ScreenRect{300, -200, 540, 900},
       one,
       {300, 67, 540, 900}},
      {"taller than the display: shrunk, its shape kept",
       ScreenRect{10, 10, 600, 2026},
       one,
       {10, 67, 300, 1013}},
      {"on a display gone: centred on the primary",
       ScreenRect{2500, 100, 540, 900},
       one,
       {690, 123, 540, 900}},
      {"across two displays: onto the one it is most on",
       ScreenRect{1800, 100, 540, 900},
       two,
       {1920, 100, 540, 900}},
      {"none stored: centred, shrunk to fit",
       std::nullopt,
       {{0, 0, 1366, 768}},
       {480, 48, 405, 720}},
      {"none stored, room enough: as asked", std::nullopt, one, {690, 93, 540, 960}},
  };
  for (const Case& c : cases) {
    const ScreenRect got = eng::placeWindow(c.stored, 540, 960, c.displays);
    EXPECT_EQ(got, c.want) << c.what << ": got " << got.x << "," << got.y << " " << got.w << "x"
                           << got.h;
  }
}

class WindowKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mimicat-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    settings = eng::Settings::open(dir, error);
    ASSERT_TRUE(settings) << error;
  }
  void TearDown() override {
    settings.reset();
    fs::remove_all(dir);
  }
  /// The place as stored, or none.
  std::optional<ScreenRect> storedPlace() const {
    return eng::WindowKeeper::stored(*settings).place;
  }
  fs::path dir;
  std::unique_ptr<eng::Settings> settings;
};

TEST_F(WindowKeeperTest, APlaceIsStoredOnceItHoldsStillAndFullScreenAndMaximisedAtOnce) {
  eng::WindowKeeper keeper;
  eng::WindowState now;
  // A drag: a new place every frame, stored only once it has stopped.
  for (int x = 0; x < 100; ++x) {
    now.rect = {x, 50, 540, 960};
    keeper.frame(*settings, now);
  }
  EXPECT_FALSE(storedPlace()) << "nothing while it moves";
  for (int i = 1; i < eng::WindowKeeper::kStillFrames; ++i) keeper.frame(*settings, now);
  EXPECT_EQ(storedPlace(), (ScreenRect{99, 50, 540, 960}));

  // Full screen and maximised are stored as they change, and leave the place the window had.
  now.fullscreen = true;
  now.rect = {0, 0, 1920, 1080};
  keeper.frame(*settings, now);
  EXPECT_TRUE(eng::WindowKeeper::stored(*settings).fullscreen);
  for (int i = 0; i < 2 * eng::WindowKeeper::kStillFrames; ++i) keeper.frame(*settings, now);
  EXPECT_EQ(storedPlace(), (ScreenRect{99, 50, 540, 960}));
  now.fullscreen = false;
  now.maximized = true;
  keeper.frame(*settings, now);
  EXPECT_FALSE(eng::WindowKeeper::stored(*settings).fullscreen);
  EXPECT_TRUE(eng::WindowKeeper::stored(*settings).maximized);

  // A minimised window says nothing of how it stands.
  eng::WindowState icon;
  icon.minimized = true;
  keeper.frame(*settings, icon);
  EXPECT_TRUE(eng::WindowKeeper::stored(*settings).maximized);

  // A move cut short by the end of the run is stored when the keeper is flushed.
  now.maximized = false;
  now.rect = {300, 200, 400, 600};
  keeper.frame(*settings, now);
  EXPECT_EQ(storedPlace(), (ScreenRect{99, 50, 540, 960}));
  keeper.flush(*settings);
  EXPECT_EQ(storedPlace(), (ScreenRect{300, 200, 400, 600}));
  EXPECT_FALSE(eng::WindowKeeper::stored(*settings).maximized);
}

TEST_F(WindowKeeperTest, AStoredPlaceIsReadWholeOrNotAtAll) {
  EXPECT_FALSE(storedPlace()) << "never stored";
  settings->setInt(eng::WindowKeeper::kX, -1200);  // left of the primary display: a place like any
  settings->setInt(eng::WindowKeeper::kY, 40);
  settings->setInt(eng::WindowKeeper::kWidth, 500);
  EXPECT_FALSE(storedPlace()) << "without its height";
  settings->setInt(eng::WindowKeeper::kHeight, 800);
  EXPECT_EQ(storedPlace(), (ScreenRect{-1200, 40, 500, 800}));
  for (const int bad : {0, 31, 16385, -5}) {
    eng::log().clear();
    settings->setInt(eng::WindowKeeper::kHeight, bad);
    EXPECT_FALSE(storedPlace()) << bad;
    EXPECT_TRUE(logSays("is not a window's")) << bad;
  }
}

}  // namespace
