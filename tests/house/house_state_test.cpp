// The house's state: one per engine, its balance the stored one whichever comes first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "house/HouseState.h"
#include "platform/core/Engine.h"
#include "platform/storage/Settings.h"

namespace fs = std::filesystem;

TEST(HouseState, TheBalanceIsTheStoredOneWhicheverComesFirstAndANewEngineStartsAfresh) {
  const fs::path dir = fs::temp_directory_path() / ("mimicat-house-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string error;
  auto settings = eng::Settings::open(*eng::prepareDataDir(dir.string(), error), error);
  ASSERT_NE(settings, nullptr) << error;
  settings->setInt("money", 70);
  {
    eng::Engine first;
    house::HouseState& h = house::state(first);
    EXPECT_EQ(h.money(), 0) << "no store yet";
    first.setSettings(settings.get());
    EXPECT_EQ(h.money(), 70) << "loaded as the settings arrive";
    h.AddCoins(5);
    EXPECT_EQ(settings->getInt("money"), 75);
    h.sleeping = h.readytohear = true;
    h.meters.food = 0.5f;
    first.setSettings(nullptr);
    EXPECT_EQ(h.money(), 75) << "a run that drops its store keeps what it holds";
  }
  eng::Engine second;
  second.setSettings(settings.get());
  const house::HouseState& h = house::state(second);
  EXPECT_EQ(h.money(), 75) << "made after the settings, it loads them at once";
  EXPECT_FALSE(h.sleeping);
  EXPECT_FALSE(h.readytohear);
  EXPECT_EQ(h.meters.food, 0.f);
  fs::remove_all(dir);
}
