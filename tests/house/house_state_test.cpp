// The house's state: one per engine, its balance the stored one whichever comes first.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "house/HouseState.h"
#include "platform/core/AssetPath.h"
#include "platform/core/Calendar.h"
#include "platform/core/Engine.h"
#include "platform/storage/Settings.h"

namespace fs = std::filesystem;

// Two engines take turns with one settings store. The first gets it after its house state exists
// and the second before, which covers both orders. The stored 70 becomes 75 through AddCoins, and
// the second engine must begin with that 75.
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
    // These values are set only so that the second engine can show they did not carry over with
    // the coins.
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

TEST(Wardrobe, EveryItemHasItsPictureAndKeepsANumberAndANameOfItsOwn) {
  std::set<int> numbers;
  std::set<std::string> ids;
  int perSlot[house::kSlots] = {};
  for (const house::Item& i : house::catalogue()) {
    SCOPED_TRACE(i.id);
    std::string why;
    EXPECT_FALSE(eng::assetPath(fs::path(MIMICAT_ASSET_DIR) / "sprites", i.sprite, why).empty()) << why;
    EXPECT_TRUE(numbers.insert(i.number).second);
    EXPECT_TRUE(ids.insert(i.id).second);
    // Comparing addresses shows that the lookup returns the catalogue's own entry, so the
    // catalogue must give the same storage on each call.
    EXPECT_EQ(house::itemById(i.id), &i);
    EXPECT_EQ(house::itemByNumber(i.number), &i);
    EXPECT_GT(i.price, 0);
    EXPECT_GE(i.level, 1);
    // The slot serves as an array index, so its value must lie between 0 and kSlots - 1.
    ++perSlot[static_cast<int>(i.slot)];
  }
  for (int n : perSlot) EXPECT_GE(n, 4);
}

TEST(Calendar, DaysCountFromTheEpochAcrossLeapYearsAndBadDatesAreRefused) {
  EXPECT_EQ(eng::parseDay("1970-01-01"), 0);
  EXPECT_EQ(eng::parseDay("2000-03-01").value() - eng::parseDay("2000-02-28").value(), 2) << "2000 is a leap year";
  EXPECT_EQ(eng::parseDay("1900-03-01").value() - eng::parseDay("1900-02-28").value(), 1) << "1900 is not";
  // Day to text and back must give the same number, also before the epoch: -1 is 1969-12-31.
  for (long d : {-719162L, -1L, 0L, 19000L, 2932896L}) EXPECT_EQ(eng::parseDay(eng::dayText(d)), d) << d;
  // Digits alone are not enough: the day must exist in its month, and the month needs two digits.
  for (const char* bad : {"2023-02-29", "2026-04-31", "2026-00-10", "0000-01-01", "2026-1-01", "2026/01/01", ""})
    EXPECT_FALSE(eng::parseDay(bad)) << bad;
}
